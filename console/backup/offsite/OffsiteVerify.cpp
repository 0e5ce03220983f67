/*
 * Checks and fetches the off-site copies. verifyOffsite reads the records and a hashed listing,
 * checks each record's object against its recorded size and hashes, and, given an identity,
 * downloads one random record to compare its plain SHA-256. fetchOffsite downloads a backup's
 * manifest first, reads it to find which archive files the backup needs, fetches the backup, its
 * accounts file and those archive files, then writes an archive index for them. Each returns what
 * went wrong, empty when nothing did.
 */
#include "backup/offsite/OffsiteVerify.h"

#include "backup/binlog/ArchivedFileDescription.h"
#include "backup/folder/BackupFiles.h"
#include "backup/folder/StoredBackups.h"
#include "backup/offsite/OffsiteDownload.h"
#include "backup/offsite/OffsiteRemote.h"
#include "core/Settings.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <algorithm>

namespace sc {

namespace {

// The remote prefix of archive files; its length also cuts the prefix off to get a file's name.
const QString kArchiveFolder = QStringLiteral("binlog/");
// As downloadOffsite writes the fetched files.
constexpr int kFetchedMode = 0600;

// A fresh deadline on each call, so each remote step gets the full offsite/timeout rather than
// sharing one.
QDeadlineTimer deadlineOf(const Settings &settings) {
    return QDeadlineTimer(qint64(settings.offsite.timeoutSeconds) * 1000);
}

// The first record with that path, or null; the pointer stays valid only while records is
// unchanged.
const OffsiteRecord *find(const QList<OffsiteRecord> &records, const QString &path) {
    for (const OffsiteRecord &r : records)
        if (r.path == path)
            return &r;
    return nullptr;
}

std::optional<QList<OffsiteRecord>> recordsOn(const Settings &settings, QStringList *problems,
                                              QString *error) {
    return OffsiteRemote::records(settings, deadlineOf(settings), problems, error);
}

// The archive files a backup needs on the remote ("binlog/<file>", every one from the file of
// its binary-log position on), in the server's order: its files sort by name.
QList<const OffsiteRecord *> archiveRecords(const QList<OffsiteRecord> &records,
                                            const Manifest &manifest) {
    QList<const OffsiteRecord *> wanted;
    // A backup without a binary-log position needs no archive files.
    if (!manifest.binaryLog || manifest.binaryLog->file.isEmpty())
        return wanted;
    for (const OffsiteRecord &r : records) {
        const QString name = r.path.mid(kArchiveFolder.size());
        // Names are compared as strings: a position in file B keeps B and every later file and
        // drops earlier ones, and the index file itself is never fetched.
        if (r.path.startsWith(kArchiveFolder) && ArchiveIndex::isFileName(name) &&
            name != QLatin1String(ArchiveIndex::kFileName) && name >= manifest.binaryLog->file)
            wanted.append(&r);
    }
    // All paths share the prefix, so sorting by path sorts by file name.
    std::sort(wanted.begin(), wanted.end(),
              [](const OffsiteRecord *a, const OffsiteRecord *b) { return a->path < b->path; });
    return wanted;
}

// The index of the fetched archive files, each described from its content, written into the
// folder's "binlog/": a restore to a moment reads it there. What went wrong; empty when written.
QString writeArchiveIndex(const QString &folder, const QList<const OffsiteRecord *> &fetched,
                          QStringList *said) {
    ArchiveIndex index;
    for (const OffsiteRecord *r : fetched) {
        QString problem;
        const std::optional<ArchivedFile> file =
            describeArchivedFile(QDir(folder).filePath(r->path), kFetchedMode, &problem);
        // One bad file stops the whole index, so no index is written for a partial set.
        if (!problem.isEmpty())
            return QStringLiteral("a fetched archive file is not a whole binary log: %1")
                .arg(problem);
        index.add(*file);
    }
    // The archive folder is derived from the first fetched file, so fetched must not be empty;
    // fetchOffsite calls this only when it is not.
    const QString archive = QFileInfo(QDir(folder).filePath(fetched.first()->path)).path();
    QString error;
    if (!index.write(archive, kFetchedMode, &error))
        return QStringLiteral("cannot write the archive index: %1").arg(error);
    // For example: "wrote the archive index PATH: 3 archive file(s), A to C".
    said->append(QStringLiteral("wrote the archive index %1: %2 archive file(s), %3 to %4")
                     .arg(QDir(archive).filePath(QLatin1String(ArchiveIndex::kFileName)))
                     .arg(index.files().size())
                     .arg(index.files().first().name, index.files().last().name));
    return {};
}

} // namespace

QString verifyOffsite(const Settings &settings, const QString &identity, QStringList *said) {
    QString error;
    QStringList problems;
    const auto records = recordsOn(settings, &problems, &error);
    if (!records)
        return error;
    // Asks for hashes, which costs the remote a read of every object; each listed entry is handed
    // to checkObject so it is not asked for again.
    const auto objects = OffsiteRemote::listing(settings, true, deadlineOf(settings), &error);
    if (!objects)
        return error;
    for (const OffsiteRecord &r : *records) {
        const QString object = r.objectPath();
        // A record whose object is not in the listing is "missing"; no check is run for it.
        const QString wrong =
            !objects->contains(object)
                ? QStringLiteral("missing")
                : OffsiteRemote::checkObject(settings, object,
                                             {r.storedSize, r.storedSha256, r.storedMd5},
                                             deadlineOf(settings), objects->value(object));
        if (!wrong.isEmpty())
            problems.append(QStringLiteral("%1: %2").arg(object, wrong));
    }
    if (!identity.isEmpty() && !records->isEmpty()) {
        // bounded picks an index from 0 to size minus one, so any record can be the sample.
        const OffsiteRecord &sample =
            records->at(QRandomGenerator::global()->bounded(records->size()));
        const QString wrong = downloadOffsite(settings, sample, identity, {}, deadlineOf(settings));
        said->append(QStringLiteral("sample %1 decrypted: %2")
                         .arg(sample.path,
                              wrong.isEmpty() ? QStringLiteral("plain SHA-256 matches") : wrong));
        // A failed sample is logged in its own line and also counted as a problem.
        if (!wrong.isEmpty())
            problems.append(QStringLiteral("%1: %2").arg(sample.path, wrong));
    }
    *said += problems;
    // The count is of records, not of objects on the remote.
    said->append(QStringLiteral("%1 off-site file(s) checked").arg(records->size()));
    if (problems.isEmpty())
        return {};
    // Record problems from reading come first, so the first shown may be one of those, e.g. "2
    // problem(s) on the remote, the first: X: missing".
    return QStringLiteral("%1 problem(s) on the remote, the first: %2")
        .arg(problems.size())
        .arg(problems.first());
}

QString fetchOffsite(const Settings &settings, const QString &backup, const QString &identity,
                     const QString &folder, QStringList *said) {
    QString error;
    QStringList problems; // a record that cannot be read is not the one fetched
    const auto records = recordsOn(settings, &problems, &error);
    if (!records)
        return error;
    const QString manifestName = BackupFiles::manifestNameOf(backup);
    // The backup and its manifest must both have records; the accounts file is optional.
    if (!find(*records, backup) || !find(*records, manifestName))
        return QStringLiteral("%1 is not on the remote whole (the backup and its manifest)")
            .arg(backup);
    if (!QDir().mkpath(folder))
        return QStringLiteral("cannot make the folder %1").arg(folder);
    const auto fetch = [&](const OffsiteRecord &r) {
        const QString target = QDir(folder).filePath(r.path);
        QDir().mkpath(QFileInfo(target).path());
        const QString wrong = downloadOffsite(settings, r, identity, target, deadlineOf(settings));
        if (wrong.isEmpty())
            said->append(QStringLiteral("fetched %1, its SHA-256 as recorded").arg(target));
        return wrong;
    };
    // The manifest first: it says which archive files the backup needs.
    if (const QString wrong = fetch(*find(*records, manifestName)); !wrong.isEmpty())
        return wrong;
    // The manifest is read from the fetched copy in folder, not from the local backup folder.
    const std::optional<Manifest> manifest = manifestOf(folder, backup, &error);
    if (!manifest)
        return error;
    const QList<const OffsiteRecord *> archive = archiveRecords(*records, *manifest);
    const QString index =
        QDir(folder).filePath(kArchiveFolder + QLatin1String(ArchiveIndex::kFileName));
    // Checked before the backup is downloaded, and only when archive files are needed, so an
    // existing index is never overwritten.
    if (!archive.isEmpty() && QFileInfo::exists(index))
        return QStringLiteral("%1 is there already: it is not overwritten (fetch into a folder of "
                              "its own)")
            .arg(index);
    // Not null: the backup's record was found above.
    QList<const OffsiteRecord *> wanted = {find(*records, backup)};
    if (const OffsiteRecord *accounts = find(*records, BackupFiles::accountsOf(backup)))
        wanted.append(accounts);
    for (const OffsiteRecord *r : wanted + archive)
        if (const QString wrong = fetch(*r); !wrong.isEmpty())
            return wrong;
    // The index is written only after every archive file was fetched.
    return archive.isEmpty() ? QString() : writeArchiveIndex(folder, archive, said);
}

} // namespace sc
