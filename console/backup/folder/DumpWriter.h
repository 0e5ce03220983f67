#pragma once

#include "backup/folder/Compressor.h"
#include "core/Compression.h"
#include "core/Digest.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <memory>
#include <optional>

namespace sc {

// Whether the end of a dump holds the line the dump tool writes last. It alone proves nothing
// (the tool writes it after some failures too), nor does the tool's exit status alone: a
// whole dump needs both.
bool endsWithCompletionLine(const QByteArray &tail);

// The dump while the tool writes it: a hidden file next to its final name (taking that name
// is one rename within one file system), created with the backup's file mode whatever the
// umask, and locked so that a clean-up of leftovers leaves it alone while its run is alive.
// A dump to be compressed passes through the console, compressed as it comes and hashed as it
// is stored. An uncompressed one the tool writes into the file itself (fileForTool()), and the
// console reads it as it grows, from the page cache (catchUp()), and the rest at the end: that
// costs a fraction of taking every byte through a pipe while the tool, the server and the
// console share the processors.
// Removed unless it became the backup.
class DumpWriter {
public:
    DumpWriter(QString path, Compression compression, int fileMode);
    ~DumpWriter();
    DumpWriter(const DumpWriter &) = delete;
    DumpWriter &operator=(const DumpWriter &) = delete;

    bool create(QString *error);
    // The open file the tool writes into itself, or -1 when its output must pass through
    // write().
    int fileForTool() const;
    // The tool's next output; false when it cannot be stored (the write error is the reason).
    bool write(const QByteArray &data, QString *error);
    // Ends the stream (or reads what the tool wrote into the file), checks that the dump ends
    // with its completion line and puts the file on disk.
    bool finish(QString *error);
    // Called now and then during the dump: reads what the tool wrote into the file since the
    // last call, and starts writing the file so far to disk without waiting, so that the final
    // sync is short and the disk is not flooded at once (the server's own commits wait for that
    // disk too). False when the file cannot be read (the reason in error).
    bool catchUp(QString *error);
    // Gives the file the name target, which must not exist yet.
    bool keepAs(const QString &target, QString *error);
    void discard();

    qint64 size() const { return size_; }
    // Known after finish().
    const QString &sha256() const { return sha256_; }
    // The tool's line about itself at the top of the dump ("MariaDB dump 10.19  Distrib ..."),
    // empty when there is none.
    QString toolVersion() const;

    // The binary-log position the tool wrote as comments (--master-data=2 --gtid): its file
    // and position from the first CHANGE MASTER line, which comes before anything of the
    // database, and the GTID state from the last gtid_slave_pos line, which follows all of it
    // (so that a routine's body cannot stand in for either). Empty and -1 when there is none.
    const QString &binaryLogFile() const { return logFile_; }
    qint64 binaryLogPosition() const { return logPosition_; }
    const std::optional<QString> &gtidState() const { return gtid_; }

private:
    bool store(const QByteArray &data, QString *error);
    bool readWhatTheToolWrote(QString *error);
    // Keeps the start and the end of the plain dump and reads its comment lines.
    void observe(const QByteArray &data);
    // Reads the comment lines among data for the binary-log position.
    void scanLines(const QByteArray &data);
    void readLine(const QByteArray &line);

    QString path_;
    int fileMode_;
    bool direct_; // the tool writes into the file itself
    std::unique_ptr<Compressor> compressor_;
    QFile file_;
    Digest hash_;
    QString sha256_;
    QByteArray head_; // the start and the end of what the tool wrote, before compression
    QByteArray tail_;
    qint64 size_ = 0;
    QByteArray line_; // the start of the line under way
    QString logFile_;
    qint64 logPosition_ = -1;
    std::optional<QString> gtid_;
    bool created_ = false;
    bool kept_ = false;
};

} // namespace sc
