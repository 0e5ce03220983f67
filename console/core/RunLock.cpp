#include "core/RunLock.h"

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

bool RunLock::tryLock(QString *holder) {
    if (lock_) {
        *holder = QStringLiteral("this process (%1)").arg(QCoreApplication::applicationPid());
        return false;
    }
    QDir().mkpath(QFileInfo(path_).absolutePath());
    lock_ = std::make_unique<QLockFile>(path_);
    // Held as long as its process lives, however long that is.
    lock_->setStaleLockTime(0);
    if (lock_->tryLock(0))
        return true;
    qint64 pid = 0;
    QString host;
    QString application;
    if (lock_->error() == QLockFile::LockFailedError &&
        lock_->getLockInfo(&pid, &host, &application))
        *holder = describe(pid, host, application);
    else
        *holder = QStringLiteral("cannot create the lock file %1").arg(path_);
    lock_.reset();
    return false;
}

void RunLock::unlock() { lock_.reset(); }

QString RunLock::holderOf(const QString &path) {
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
