/*
 * Builds a snapshot of the binary-log archive as a chain, in a fixed order. It reads the index,
 * checks each listed file against its entry, gathers the files not yet listed, scans the newest of
 * those as the file still being written, then checks that consecutive files' GTID states join.
 * Problems never stop the read. They accumulate in breaks_, either as damage to one file or, with
 * before set, as a gap ahead of a file. The queries then work on that snapshot: fileNames() gives
 * the order, and gapAfter() decides which breaks matter for a backup position.
 */
#include "backup/binlog/ArchiveChain.h"

#include "backup/folder/Manifest.h"
#include "core/Digest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace sc {

std::optional<ArchiveChain> ArchiveChain::read(const QString &folder, bool checkContent,
                                               QString *error) {
    ArchiveChain chain;
    std::optional<ArchiveIndex> index = ArchiveIndex::read(folder, error);
    // An unreadable index is the only case that yields no chain; the index read has already filled
    // error.
    if (!index)
        return std::nullopt;
    chain.index_ = *index;
    for (const ArchivedFile &file : chain.index_.files())
        chain.checkFile(folder, file, checkContent);
    // The stream's files sort in the server's order: a fixed name and a growing number.
    QStringList unlisted;
    // The index file itself matches the name form, which is why it is excluded by name.
    for (const QString &name : QDir(folder).entryList(QDir::Files, QDir::Name))
        if (ArchiveIndex::isFileName(name) && !chain.index_.find(name) &&
            name != QLatin1String(ArchiveIndex::kFileName))
            unlisted.append(name);
    if (!unlisted.isEmpty()) {
        // Those before it are closed and about to be listed.
        chain.pending_ = unlisted.mid(0, unlisted.size() - 1);
        chain.openFile_ = unlisted.last();
        QString problem;
        // The open file is scanned here because checkLinks() needs its GTID states. A failed scan
        // is recorded as damage to that file.
        chain.open_ = scanBinlogFile(QDir(folder).filePath(chain.openFile_), &problem);
        if (!chain.open_)
            chain.breaks_.append({chain.openFile_, problem});
    }
    chain.checkLinks(folder);
    return chain;
}

void ArchiveChain::checkFile(const QString &folder, const ArchivedFile &file, bool checkContent) {
    const QFileInfo info(QDir(folder).filePath(file.name));
    QString problem;
    // Checks run cheapest first and stop at the first problem, so a missing or wrongly sized file
    // is never hashed.
    if (!info.isFile())
        problem = QStringLiteral("the archived file %1 is missing").arg(file.name);
    else if (info.size() != file.size)
        problem = QStringLiteral("the archived file %1 has %2 bytes, the index lists %3")
                      .arg(file.name)
                      .arg(info.size())
                      .arg(file.size);
    else if (checkContent) {
        const QString sha = Digest::sha256OfFile(info.filePath(), &problem);
        // An empty digest means the read failed and the digest call has already put its reason in
        // problem. Only a real mismatch replaces the text.
        if (!sha.isEmpty() && sha != file.sha256)
            problem = QStringLiteral("the archived file %1 is damaged: its SHA-256 is not the "
                                     "one the index lists")
                          .arg(file.name);
    }
    if (!problem.isEmpty())
        breaks_.append({file.name, problem});
}

void ArchiveChain::checkLinks(const QString &folder) {
    // Each file's states: listed, or read from the file (closed but not yet listed, or open).
    struct States {
        QString name;
        GtidState start;
        GtidState end;
    };
    // The list follows fileNames() order, so each entry's start must equal the previous entry's
    // end.
    QList<States> files;
    for (const ArchivedFile &file : index_.files())
        files.append({file.name, file.start, file.end});
    for (const QString &name : pending_) {
        QString problem;
        const std::optional<BinlogSummary> summary =
            scanBinlogFile(QDir(folder).filePath(name), &problem);
        // A pending file without a GTID list cannot be linked. The check returns at the first such
        // file, so no link break is recorded for any file after it.
        if (!summary || !summary->hasGtidList) {
            breaks_.append({name, problem.isEmpty()
                                      ? QStringLiteral("%1 has no GTID list").arg(name)
                                      : problem});
            return;
        }
        files.append({name, summary->start, summary->end});
    }
    // An open file that has no GTID list yet is left out rather than counted as a break.
    if (open_ && open_->hasGtidList)
        files.append({openFile_, open_->start, open_->end});
    // Example: a file ending at 0-1-12 followed by one starting at 0-1-15 records a before break
    // on the second file, naming both states.
    for (qsizetype i = 1; i < files.size(); ++i)
        if (files[i - 1].end != files[i].start)
            breaks_.append({files[i].name,
                            QStringLiteral("transactions are missing between %1 (which ends at %2) "
                                           "and %3 (which starts after %4)")
                                .arg(files[i - 1].name, files[i - 1].end.text(), files[i].name,
                                     files[i].start.text()),
                            true});
}

QStringList ArchiveChain::fileNames() const {
    QStringList names;
    for (const ArchivedFile &file : index_.files())
        names.append(file.name);
    names += pending_;
    if (!openFile_.isEmpty())
        names.append(openFile_);
    return names;
}

GtidState ArchiveChain::end() const {
    if (open_ && open_->hasGtidList)
        return open_->end;
    // Without open states, the end is the last listed file's end, or an empty state when nothing
    // is listed. Pending files are not consulted here.
    return index_.files().isEmpty() ? GtidState() : index_.files().last().end;
}

QDateTime ArchiveChain::lastEvent() const {
    // 0 means no event, both here and in the index, so an archive whose times are all 0 gives an
    // invalid QDateTime.
    qint64 last = open_ ? open_->lastTime : 0;
    for (const ArchivedFile &file : index_.files())
        last = std::max(last, file.lastEvent);
    return last ? QDateTime::fromSecsSinceEpoch(last, Qt::UTC) : QDateTime();
}

QString ArchiveChain::gapAfter(const BinaryLogPosition &position) const {
    const QStringList names = fileNames();
    if (!position.enabled || position.file.isEmpty())
        return QStringLiteral("the backup recorded no binary-log position");
    // The position's file must appear somewhere in the chain: listed, pending or open.
    const qsizetype from = names.indexOf(position.file);
    if (from < 0)
        return QStringLiteral("the archive does not hold %1, the binary-log file of the backup")
            .arg(position.file);
    for (const Break &gap : breaks_)
        if (names.indexOf(gap.file) > from || (!gap.before && names.indexOf(gap.file) == from))
            return gap.reason;
    return {};
}

} // namespace sc
