#include "backup/Leftovers.h"

#include "backup/BackupFiles.h"
#include "core/Log.h"
#include "core/ProcessStart.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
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

} // namespace sc
