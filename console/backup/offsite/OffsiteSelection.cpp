/*
 * Chooses what the off-site copier still has to upload. backupEntries turns a backup's manifest
 * into entries for the backup, its accounts file and the manifest, each with a local path, a
 * SHA-256 and a remote name. closedArchiveFiles does the same for the archive files listed in the
 * binary-log archive index. notYetCopied keeps the backups whose drill lets them leave, orders
 * them by start, adds the archive files, and drops every entry whose remote path the remote
 * already has.
 */
#include "backup/offsite/OffsiteSelection.h"

#include "backup/binlog/ArchiveIndex.h"
#include "backup/binlog/BinlogArchiver.h"
#include "backup/folder/BackupFiles.h"
#include "backup/folder/StoredBackups.h"
#include "core/Digest.h"
#include "core/Settings.h"

#include <QDir>
#include <QFile>
#include <algorithm>

namespace sc {

namespace OffsiteSelection {

QList<OffsiteEntry> backupEntries(const Settings &settings, const QString &backup, QString *error) {
    const std::optional<Manifest> manifest = manifestOf(settings.backupFolder, backup, error);
    if (!manifest)
        return {};
    const QDir folder(settings.backupFolder);
    const auto entry = [&](const QString &name, const QString &sha256) {
        // The remote name is the file's name in the backup folder, and every entry of the backup
        // carries the manifest's start time.
        return OffsiteEntry{{folder.filePath(name), sha256, name}, manifest->started, backup};
    };
    QList<OffsiteEntry> entries{entry(backup, manifest->sha256)};
    if (!manifest->accountsFile.isEmpty())
        entries.append(entry(manifest->accountsFile, manifest->accountsSha256));
    const QString manifestName = BackupFiles::manifestNameOf(backup);
    // The manifest cannot hold its own hash, so it is hashed from disk now; when that fails, the
    // whole backup is dropped.
    const QString manifestSha = Digest::sha256OfFile(folder.filePath(manifestName), error);
    if (manifestSha.isEmpty())
        return {};
    entries.append(entry(manifestName, manifestSha));
    return entries;
}

QList<OffsiteEntry> closedArchiveFiles(const Settings &settings, QStringList *problems) {
    const QString folder = BinlogArchiver::folderOf(settings);
    // No archive folder means no archive is kept, which is not a problem.
    if (folder.isEmpty())
        return {};
    QString error;
    const std::optional<ArchiveIndex> index = ArchiveIndex::read(folder, &error);
    if (!index) {
        problems->append(error);
        return {};
    }
    QList<OffsiteEntry> entries;
    // The SHA-256 comes from the index, not from reading the file.
    for (const ArchivedFile &file : index->files())
        entries.append(
            {{QDir(folder).filePath(file.name), file.sha256, QStringLiteral("binlog/") + file.name},
             QDateTime(),
             QString()});
    return entries;
}

bool isCopyable(const Settings &settings, const QString &backup) {
    QString error;
    const std::optional<Manifest> manifest = manifestOf(settings.backupFolder, backup, &error);
    // A backup whose manifest cannot be read is not copyable; the reason is discarded here.
    return manifest && !manifest->drillFailed() && !manifest->awaitsDrill();
}

QList<OffsiteEntry> notYetCopied(const Settings &settings, const QSet<QString> &copied,
                                 QStringList *problems) {
    QList<OffsiteEntry> wanted;
    for (const QString &backup : BackupFiles::backupsIn(settings.backupFolder)) {
        if (!isCopyable(settings, backup))
            continue;
        QString error;
        const QList<OffsiteEntry> entries = backupEntries(settings, backup, &error);
        if (!error.isEmpty())
            problems->append(error);
        wanted += entries;
    }
    // A stable sort keeps each backup's files in their order (manifest last), since they share one
    // start time.
    std::stable_sort(wanted.begin(), wanted.end(),
                     [](const auto &a, const auto &b) { return a.backupTime < b.backupTime; });
    // Appended after the sort, so archive files always come after every backup.
    wanted += closedArchiveFiles(settings, problems);
    // Filtering by file means a partly copied backup keeps only its missing files.
    wanted.removeIf(
        [&copied](const OffsiteEntry &e) { return copied.contains(e.item.remotePath); });
    return wanted;
}

} // namespace OffsiteSelection

} // namespace sc
