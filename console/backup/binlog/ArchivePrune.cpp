/*
 * Removes archived binary-log files whose names sort before keepFrom, walking the index in its
 * order and stopping at the first name at or after keepFrom, so the loop relies on the index
 * listing files in name order. The files go first; the index is then rewritten without the names
 * actually removed, and anything left behind is named in kept.
 */
#include "backup/binlog/ArchivePrune.h"

#include "backup/binlog/ArchiveIndex.h"
#include "backup/binlog/BinlogArchiver.h"
#include "core/Log.h"
#include "core/Settings.h"

#include <QDir>
#include <QFile>

namespace sc {

void pruneArchive(const Settings &settings, const QString &keepFrom, bool dryRun,
                  QStringList *kept) {
    const QString folder = BinlogArchiver::folderOf(settings);
    // An empty keepFrom or a missing folder means there is nothing to prune, and kept is left
    // untouched.
    if (keepFrom.isEmpty() || folder.isEmpty() || !QDir(folder).exists())
        return;
    QString error;
    std::optional<ArchiveIndex> index = ArchiveIndex::read(folder, &error);
    // An unreadable index leaves every file in place, because removing files without removing
    // their lines would leave the index wrong.
    if (!index) {
        Log::write(QStringLiteral("prune: the binary-log archive left as it is: %1").arg(error));
        kept->append(QStringLiteral("the binary-log archive"));
        return;
    }
    const QString why =
        QStringLiteral("archived binary log before %1, the oldest kept backup's").arg(keepFrom);
    QStringList removed;
    for (const ArchivedFile &file : index->files()) {
        if (file.name >= keepFrom)
            break;
        if (dryRun) {
            Log::write(QStringLiteral("prune: would remove %1: %2").arg(file.name, why));
            continue;
        }
        QFile archived(QDir(folder).filePath(file.name));
        // A file that is already gone counts as removed, so its line is still dropped from the
        // index.
        if (archived.remove() || !archived.exists()) {
            Log::write(QStringLiteral("prune: removed %1: %2").arg(file.name, why));
            removed.append(file.name);
        } else {
            Log::write(QStringLiteral("prune: cannot remove %1: %2")
                           .arg(archived.fileName(), archived.errorString()));
            kept->append(file.name);
        }
    }
    // A dry run, or a pass that removed nothing, leaves the index unwritten.
    if (removed.isEmpty())
        return;
    index->remove(removed);
    if (!index->write(folder, settings.backup.fileMode, &error)) {
        Log::write(QStringLiteral("prune: %1").arg(error));
        kept->append(QStringLiteral("the archive index"));
    }
}

} // namespace sc
