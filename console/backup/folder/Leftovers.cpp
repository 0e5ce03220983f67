#include "backup/folder/Leftovers.h"

#include "backup/folder/BackupFiles.h"
#include "backup/folder/BackupStamp.h"
#include "core/Log.h"
#include "core/ProcessStart.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <sys/file.h>

namespace sc {

namespace {

// Whether a live run holds the file (its dump writer locks it while the tool writes).
bool lockedByALiveRun(QFile &file) {
    if (!file.open(QIODevice::ReadOnly))
        return true;
    const bool locked = ::flock(file.handle(), LOCK_SH | LOCK_NB) != 0;
    file.close();
    return locked;
}

} // namespace

void removeLeftovers(const QString &folder) {
    const QDateTime started = processStartTime();
    if (!started.isValid())
        return;
    const QDir dir(folder);
    // The start time is rounded down to a clock tick, and a file's time to the kernel's
    // coarse clock: a margin keeps the file of a run that began just before this one.
    const QDateTime before = started.addMSecs(-100);
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden)) {
        if (!BackupFiles::isPart(name))
            continue;
        QFile file(dir.filePath(name));
        if (QFileInfo(file).lastModified() >= before || lockedByALiveRun(file))
            continue;
        if (file.remove())
            Log::write(QStringLiteral("backup: removed %1, left behind by a run that did not end")
                           .arg(file.fileName()));
        else
            Log::write(QStringLiteral("backup: cannot remove %1, left behind by a run that did "
                                      "not end: %2")
                           .arg(file.fileName(), file.errorString()));
    }
}

void removeFailedRunBackups(const QString &folder, const QList<RunRecord> &journal) {
    const QDir dir(folder);
    QStringList orphans;
    for (const QString &name : BackupFiles::backupsIn(folder))
        if (!QFileInfo::exists(dir.filePath(BackupFiles::manifestNameOf(name))))
            orphans.append(name);
    if (orphans.isEmpty())
        return;
    // The stamps the failed backup runs gave their dumps: that of the moment just after the
    // run's start record.
    const QString backup = QStringLiteral("backup");
    QSet<QString> failed;
    for (qsizetype i = 0; i < journal.size(); ++i) {
        const RunRecord &start = journal[i];
        if (start.operation != backup || start.event != RunRecord::Event::Start)
            continue;
        for (qsizetype j = i + 1; j < journal.size(); ++j) {
            const RunRecord &end = journal[j];
            if (end.operation != backup)
                continue;
            // Another start first: this run's outcome is not known (a console killed), or the
            // runs overlap; either way nothing is removed for it.
            if (end.event != RunRecord::Event::Outcome)
                break;
            if (!end.ok)
                for (int second = 0; second <= 1; ++second)
                    failed.insert(backupStamp(start.time.addSecs(second)));
            break;
        }
    }
    for (const QString &name : orphans) {
        // BACKUP<stamp>.sql, perhaps with .gz or .zst.
        const qsizetype head = QLatin1String("BACKUP").size();
        if (!failed.contains(name.mid(head, name.indexOf(QLatin1String(".sql")) - head)))
            continue;
        QFile file(dir.filePath(name));
        if (file.remove())
            Log::write(QStringLiteral("backup: removed %1, left without a manifest by a backup "
                                      "run that failed")
                           .arg(file.fileName()));
        else
            Log::write(QStringLiteral("backup: cannot remove %1, left without a manifest by a "
                                      "backup run that failed: %2")
                           .arg(file.fileName(), file.errorString()));
    }
}

} // namespace sc
