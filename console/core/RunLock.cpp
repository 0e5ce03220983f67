#include "core/RunLock.h"

#include "core/StateFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <csignal>

namespace sc {

namespace {

QString describe(qint64 pid, const QString &host, const QString &application) {
    return QStringLiteral("process %1 (%2) on %3")
        .arg(pid)
        .arg(application.isEmpty() ? QStringLiteral("unknown program") : application, host);
}

} // namespace

QString RunLock::pathFor(const QString &journalFile, const QString &name) {
    return QFileInfo(journalFile).absoluteDir().filePath(name + QStringLiteral(".lock"));
}

RunLock::RunLock(QString path) : path_(std::move(path)) {}

bool RunLock::tryLock(QString *holder, QString *error) {
    const auto cannot = [&](const QString &reason) {
        *(error ? error : holder) = reason;
        lock_.reset();
        return false;
    };
    if (lock_) {
        *holder = QStringLiteral("this process (%1)").arg(QCoreApplication::applicationPid());
        return false;
    }
    QString problem;
    if (!StateFile::makeFolder(QFileInfo(path_).absolutePath(), &problem))
        return cannot(problem);
    // QLockFile would read, and write through, a link or a folder in the lock's place.
    if (problem = StateFile::problem(path_); !problem.isEmpty())
        return cannot(problem);
    lock_ = std::make_unique<QLockFile>(path_);
    // Held as long as its process lives, however long that is.
    lock_->setStaleLockTime(0);
    if (lock_->tryLock(0)) {
        // Just created (QLockFile creates it exclusively), with 0666 less the umask.
        if (!StateFile::setModeOfCreated(path_, 0600, &problem))
            return cannot(problem);
        return true;
    }
    qint64 pid = 0;
    QString host;
    QString application;
    switch (lock_->error()) {
    case QLockFile::LockFailedError:
        if (lock_->getLockInfo(&pid, &host, &application)) {
            *holder = describe(pid, host, application);
            lock_.reset();
            return false;
        }
        return cannot(QStringLiteral("cannot take the lock file %1: it names no process (remove "
                                     "it if no console is running)")
                          .arg(path_));
    case QLockFile::PermissionError:
        return cannot(QStringLiteral("cannot create the lock file %1: permission denied, or a "
                                     "read-only file system")
                          .arg(path_));
    default:
        return cannot(QStringLiteral("cannot create the lock file %1").arg(path_));
    }
}

void RunLock::unlock() { lock_.reset(); }

QString RunLock::holderOf(const QString &path) {
    // Not read through a link: that names no holder.
    if (!StateFile::problem(path).isEmpty())
        return {};
    QLockFile lock(path);
    qint64 pid = 0;
    QString host;
    QString application;
    if (!lock.getLockInfo(&pid, &host, &application))
        return {};
    // A lock left by a process that has died holds nothing (EPERM: alive, another user's).
    if (pid <= 0 || (::kill(pid_t(pid), 0) != 0 && errno != EPERM))
        return {};
    return describe(pid, host, application);
}

} // namespace sc
