/*
 * Makes a pipe whose two ends close on exec, asks for a larger buffer on its write end and hands
 * both ends over as owned descriptors.
 */
#include "core/ChildPipe.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>

namespace sc {

ChildPipe ChildPipe::make(QString *error) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        *error = QStringLiteral("cannot make a pipe: %1")
                     .arg(QString::fromLocal8Bit(std::strerror(errno)));
        // Both ends stay empty, and that is how callers can tell.
        return {};
    }
    // A failure keeps the system's size.
    ::fcntl(ends[1], F_SETPIPE_SZ, kBytes);
    return {OwnedFd(ends[0]), OwnedFd(ends[1])};
}

} // namespace sc
