/*
 * Implements the state-file rules with POSIX calls on descriptors, so that O_NOFOLLOW, O_EXCL and
 * fchmod on the opened file apply. openForAppend calls makeFolder first. problem classifies what
 * lies at a path by lstat, guards replace, and shares openProblem's wording with the opens. The
 * open functions use O_NONBLOCK and clear it with blocking once a regular file is confirmed.
 */
#include "core/StateFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sc::StateFile {

namespace {

constexpr mode_t kFolderMode = 0700;

QString systemError(int error = errno) { return QString::fromLocal8Bit(std::strerror(error)); }

QByteArray encoded(const QString &path) { return QFile::encodeName(path); }

// Why an open() of path that does not follow a final link failed with error: "cannot read X:
// it is a symbolic link, ...".
QString openProblem(const char *verb, const QString &path, int error) {
    QString why;
    // ELOOP is what open() with O_NOFOLLOW gives for a final link; problem() maps its own lstat
    // findings onto these same codes.
    switch (error) {
    case ELOOP:
        why = QStringLiteral("it is a symbolic link, which the console does not follow");
        break;
    case EISDIR:
        why = QStringLiteral("it is a folder, not a regular file");
        break;
    case ENXIO: // a FIFO without a reader, a socket, a device
        why = QStringLiteral("it is not a regular file");
        break;
    default:
        why = systemError(error);
    }
    return QStringLiteral("cannot %1 %2: %3").arg(QLatin1String(verb), path, why);
}

// The descriptor back in blocking mode: O_NONBLOCK only kept the open() of a FIFO from waiting.
int blocking(int fd) {
    // If F_GETFL fails, the descriptor comes back unchanged and still non-blocking.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

bool isRegular(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

bool makeFolder(const QString &folder, QString *error) {
    const QString absolute = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    // The missing folders, outermost first.
    QStringList missing;
    // Walks up until a path exists (by lstat, so a link counts) or the root, whose path() is
    // itself; with only /a present, /a/b/c gives missing = [/a/b, /a/b/c].
    for (QString at = absolute; at != QFileInfo(at).path(); at = QFileInfo(at).path()) {
        struct stat st {};
        if (::lstat(encoded(at).constData(), &st) == 0)
            break;
        missing.prepend(at);
    }
    for (const QString &at : missing) {
        // EEXIST is accepted because the folder may appear between lstat and mkdir; it is still
        // opened and set to 0700 below.
        if (::mkdir(encoded(at).constData(), kFolderMode) != 0 && errno != EEXIST) {
            *error = QStringLiteral("cannot create the folder %1: %2").arg(at, systemError());
            return false;
        }
        // The umask may have taken bits off; a folder made here gets exactly 0700.
        const int fd =
            ::open(encoded(at).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        const bool ok = fd >= 0 && ::fchmod(fd, kFolderMode) == 0;
        const int saved = errno;
        if (fd >= 0)
            ::close(fd);
        if (!ok) {
            *error = QStringLiteral("cannot create the folder %1: %2").arg(at, systemError(saved));
            return false;
        }
    }
    // Needed when the target already existed and nothing was made: a file there is reported here,
    // while a link to a folder passes, since isDir follows it.
    if (!QFileInfo(absolute).isDir()) {
        *error = QStringLiteral("cannot create the folder %1: a file of that name is in the way")
                     .arg(absolute);
        return false;
    }
    return true;
}

QString problem(const QString &path) {
    struct stat st {};
    int error = 0;
    if (::lstat(encoded(path).constData(), &st) != 0)
        error = errno == ENOENT || errno == ENOTDIR ? 0 : errno; // nothing there
    else if (S_ISLNK(st.st_mode))
        error = ELOOP;
    else if (S_ISDIR(st.st_mode))
        error = EISDIR;
    else if (!S_ISREG(st.st_mode))
        error = ENXIO;
    return error ? openProblem("use", path, error) : QString();
}

int openForAppend(const QString &path, mode_t mode, QString *error) {
    if (!makeFolder(QFileInfo(path).absolutePath(), error))
        return -1;
    const QByteArray name = encoded(path);
    const int flags = O_RDWR | O_APPEND | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
    // A file removed between the two opens is created on the next round.
    for (int round = 0; round < 3; ++round) {
        // Tries creating first: success proves the file is new, so only then is the mode set. A
        // link at path gives EEXIST and then ELOOP from the second open.
        int fd = ::open(name.constData(), flags | O_CREAT | O_EXCL, mode);
        if (fd >= 0) {
            // Created here: its mode is the console's, whatever the umask.
            if (::fchmod(fd, mode) != 0) {
                *error = QStringLiteral("cannot set the mode of %1: %2").arg(path, systemError());
                ::close(fd);
                return -1;
            }
            return blocking(fd);
        }
        if (errno != EEXIST) {
            *error = openProblem("write", path, errno);
            return -1;
        }
        fd = ::open(name.constData(), flags);
        if (fd < 0 && errno == ENOENT)
            continue;
        if (fd < 0) {
            *error = openProblem("write", path, errno);
            return -1;
        }
        // Anything open() accepted that is not a regular file, such as a FIFO or a device, is
        // refused here.
        if (!isRegular(fd)) {
            ::close(fd);
            *error = openProblem("write", path, ENXIO);
            return -1;
        }
        return blocking(fd);
    }
    *error = QStringLiteral("cannot open %1: it keeps disappearing").arg(path);
    return -1;
}

int openForReading(const QString &path, QString *error) {
    const int fd =
        ::open(encoded(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        *error = errno == ENOENT ? QString() : openProblem("read", path, errno);
        return -1;
    }
    // A folder opens read-only without error and lands here; a stat that follows links then
    // decides between the folder and the not-regular message.
    if (!isRegular(fd)) {
        ::close(fd);
        struct stat st {};
        const bool folder = ::stat(encoded(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
        *error = openProblem("read", path, folder ? EISDIR : ENXIO);
        return -1;
    }
    return blocking(fd);
}

bool replace(const QString &path, const QByteArray &data, mode_t mode, QString *error) {
    // Checked first so that a link, folder or other non-regular file at path is refused instead of
    // being replaced by the rename.
    if (QString wrong = problem(path); !wrong.isEmpty()) {
        *error = wrong;
        return false;
    }
    const QFileInfo info(path);
    // Hidden, so that a collector reading *.prom files never takes it for one.
    QTemporaryFile temporary(info.absoluteDir().filePath(QLatin1Char('.') + info.fileName() +
                                                         QStringLiteral(".XXXXXX")));
    if (!temporary.open()) {
        *error = QStringLiteral("cannot create a file in %1: %2")
                     .arg(info.absolutePath(), temporary.errorString());
        return false;
    }
    // Each early return leaves autoRemove on, so QTemporaryFile deletes the partial file when it
    // goes out of scope.
    if (temporary.write(data) != data.size() || !temporary.flush()) {
        *error = QStringLiteral("cannot write %1: %2")
                     .arg(temporary.fileName(), temporary.errorString());
        return false;
    }
    if (::fchmod(temporary.handle(), mode) != 0 || ::fsync(temporary.handle()) != 0) {
        *error = QStringLiteral("cannot write %1: %2").arg(temporary.fileName(), systemError());
        return false;
    }
    // rename() replaces whatever is at path, a link put there meanwhile included, and never
    // writes through it.
    if (::rename(encoded(temporary.fileName()).constData(), encoded(path).constData()) != 0) {
        *error = QStringLiteral("cannot rename %1 to %2: %3")
                     .arg(temporary.fileName(), path, systemError());
        return false;
    }
    // The file now lives at path; turning autoRemove off keeps the destructor from removing it
    // under its old name.
    temporary.setAutoRemove(false);
    return true;
}

bool setModeOfCreated(const QString &path, mode_t mode, QString *error) {
    // Opened read-only only to get a descriptor for fchmod; O_NOFOLLOW refuses a link put in place
    // of the new file.
    const int fd = ::open(encoded(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    const bool ok = fd >= 0 && isRegular(fd) && ::fchmod(fd, mode) == 0;
    const int saved = errno;
    if (fd >= 0)
        ::close(fd);
    if (!ok)
        *error = QStringLiteral("cannot set the mode of %1: %2").arg(path, systemError(saved));
    return ok;
}

} // namespace sc::StateFile
