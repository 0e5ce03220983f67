#pragma once

#include "backup/binlog/Gtid.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace sc {

// The index of the binary-log archive, "<backup folder>/binlog/archive-index.tsv": one line per
// archived file the stream has closed, in the server's order, with what it holds. Other
// programs read it (the off-site copy takes each file once it is listed here), so its form is
// plain and fixed: '#' lines are comments, every other line is one file, its fields separated by
// one tab:
//
//   file  size  sha256  start_gtid  end_gtid  first_event  last_event
//
// file: its name in the folder (letters, digits, '.', '_', '-'; not starting with '.'); size:
// bytes; sha256: 64 lowercase hex digits of its content; start_gtid / end_gtid: the GTID state
// before its first and after its last transaction ("0-1-12,1-2-5"; "-" when empty);
// first_event / last_event: the time of its first and last event, seconds since 1970 UTC (0:
// none). The first line is the header kHeader.
struct ArchivedFile {
    QString name;
    qint64 size = 0;
    QString sha256;
    GtidState start;
    GtidState end;
    qint64 firstEvent = 0;
    qint64 lastEvent = 0;
    bool operator==(const ArchivedFile &) const = default;
};

class ArchiveIndex {
public:
    static constexpr char kFileName[] = "archive-index.tsv";
    static constexpr char kHeader[] = "# server-console binary-log archive index, format 1";

    // The index of the archive in folder: empty when there is none yet; nothing, with why in
    // error, when it cannot be read or is not as above.
    static std::optional<ArchiveIndex> read(const QString &folder, QString *error);
    // The index of text; nothing, with the line and why in error, when it is not as above.
    static std::optional<ArchiveIndex> parse(const QByteArray &text, QString *error);

    // The closed files, oldest first.
    const QList<ArchivedFile> &files() const { return files_; }
    const ArchivedFile *find(const QString &name) const;
    // Adds a file closed after the last one (or replaces the entry of the same name).
    void add(const ArchivedFile &file);
    // Removes the entries of these names.
    void remove(const QStringList &names);

    QByteArray text() const;
    // Replaces the index in folder in one step (a reader sees the old or the new one, on disk
    // before the rename), with fileMode.
    bool write(const QString &folder, int fileMode, QString *error) const;

    // Whether name can be an archived file's name.
    static bool isFileName(const QString &name);

private:
    QList<ArchivedFile> files_;
};

} // namespace sc
