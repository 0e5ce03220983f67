#pragma once

#include "backup/folder/Compressor.h"
#include "core/Compression.h"
#include "core/Digest.h"
#include "core/OwnedFd.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace sc {

// Whether the end of a dump holds the line the dump tool writes last. It alone proves nothing
// (the tool writes it after some failures too), nor does the tool's exit status alone: a
// whole dump needs both.
bool endsWithCompletionLine(const QByteArray &tail);

// The dump while the tool writes it: a hidden file next to its final name (taking that name
// is one rename within one file system), created with the backup's file mode whatever the
// umask, and locked so that a clean-up of leftovers leaves it alone while its run is alive.
// The tool writes into outputForTool(). An uncompressed dump it writes into the file itself,
// and the console reads it as it grows, from the page cache (catchUp()), and the rest at the
// end: that costs a fraction of taking every byte through a pipe while the tool, the server
// and the console share the processors. A dump to be compressed it writes into a pipe, which a
// thread of the writer's own (the pump) reads, compresses and hashes as it stores it. The pump
// runs at a lower priority: when the processors are busy, the tool and the server, which hold
// the snapshot open while they run, go first, and the pump compresses in the time they leave
// while the pipe holds 1 MB. At the same priority the console's wake-ups took the processor
// from the tool, and a compressed dump took 1.4 times as long as the tool alone on two cores.
// Removed unless it became the backup.
class DumpWriter {
public:
    DumpWriter(QString path, Compression compression, int fileMode);
    ~DumpWriter();
    DumpWriter(const DumpWriter &) = delete;
    DumpWriter &operator=(const DumpWriter &) = delete;

    // Creates the file and, for a compressed dump, the pipe and its pump.
    bool create(QString *error);
    // The descriptor the tool's standard output becomes: the file, or the pipe to the pump. It
    // stays open until finish() or discard(), however many tools are started meanwhile.
    int outputForTool() const;
    // After the tool has ended: the rest of its output (read from the file, or the pump's to
    // the end of the pipe), checks that the dump ends with its completion line and puts the
    // file on disk.
    bool finish(QString *error);
    // Called now and then during the dump: reads what the tool wrote into the file since the
    // last call, and starts writing the file so far to disk without waiting, so that the final
    // sync is short and the disk is not flooded at once (the server's own commits wait for that
    // disk too). False when the file cannot be read or the pump could not store what it read
    // (the reason in error): the tool is to be stopped then.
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
    // The pump's thread: the pipe's contents through write() until the end of the pipe or
    // stopPump_. After a failure it reads on, so that the tool never waits on a full pipe,
    // and keeps the reason in pumpError_.
    void pump(OwnedFd from);
    void stopPump();
    QString pumpError() const;
    bool write(const QByteArray &data, QString *error);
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

    OwnedFd toolEnd_; // the pipe's writing end, for the tool
    std::thread pump_;
    std::atomic_bool stopPump_ = false;
    mutable std::mutex pumpMutex_;
    QString pumpError_;
};

} // namespace sc
