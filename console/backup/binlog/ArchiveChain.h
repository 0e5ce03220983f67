#pragma once

#include "backup/binlog/ArchiveIndex.h"
#include "backup/binlog/BinlogScan.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace sc {

struct BinaryLogPosition;

// The archive as a chain of binary-log files, each starting with the state the one before it
// ended with: where it breaks, how far it reaches, and from which backup positions it leads
// unbroken to its end.
class ArchiveChain {
public:
    // A place where the chain cannot be followed: before the file (its name) the archive lacks
    // transactions (before), or the file itself is not as the index lists it.
    struct Break {
        QString file;
        QString reason;
        bool before = false;
    };

    // The archive in folder: the index, the files it lists (their presence and size; with
    // checkContent, their SHA-256 too) and the file the stream writes (the newest one not
    // listed, read up to its last whole event). Nothing, with why in error, when the index
    // cannot be read.
    static std::optional<ArchiveChain> read(const QString &folder, bool checkContent,
                                            QString *error);

    const ArchiveIndex &index() const { return index_; }
    const QList<Break> &breaks() const { return breaks_; }
    // The file the stream writes, with what it holds so far; none when every file is closed.
    const QString &openFile() const { return openFile_; }
    const std::optional<BinlogSummary> &openSummary() const { return open_; }
    // The files in order: those listed, those closed but not yet listed, the open one.
    QStringList fileNames() const;

    // The state after the last archived transaction, and the time of the last archived event
    // (invalid when the archive is empty).
    GtidState end() const;
    QDateTime lastEvent() const;

    // Why the archive does not lead, unbroken, from a backup at position to its end; empty
    // when it does.
    QString gapAfter(const BinaryLogPosition &position) const;

private:
    void checkFile(const QString &folder, const ArchivedFile &file, bool checkContent);
    void checkLinks(const QString &folder);

    ArchiveIndex index_;
    QList<Break> breaks_;
    QStringList pending_; // closed by the stream, not yet listed
    QString openFile_;
    std::optional<BinlogSummary> open_;
};

} // namespace sc
