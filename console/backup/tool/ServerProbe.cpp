/*
 * Checks whether a server answers by opening a non-blocking connection to where the client tools
 * connect and waiting for its first byte. start() connects, then a socket notifier ends the probe
 * when the socket becomes readable, or a single-shot timer ends it on timeout. end() stops the
 * timer and disables the notifier, so neither ends the probe again. The peeked byte is never
 * consumed, and the descriptor is closed only when the probe is destroyed.
 */
#include "backup/tool/ServerProbe.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace sc {

namespace {

constexpr int kStandardPort = 3306;

// A non-blocking socket connecting (or connected) to the target, or -1.
int connectTo(const ClientTarget &target) {
    if (!target.socket.isEmpty()) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray path = target.socket.toLocal8Bit();
        // A path as long as sun_path or longer leaves no room for the zero byte that the zeroed
        // address otherwise supplies.
        if (path.size() >= qsizetype(sizeof(address.sun_path)))
            return -1;
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        // A connect still in progress is not a failure; the notifier or the timer settles it
        // later.
        if (fd >= 0 &&
            ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) != 0 &&
            errno != EINPROGRESS && errno != EAGAIN) {
            ::close(fd);
            return -1;
        }
        return fd;
    }
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    const QByteArray host =
        target.host.isEmpty() ? QByteArrayLiteral("localhost") : target.host.toLocal8Bit();
    // An empty host and port 0 fall back to localhost:3306.
    const QByteArray port = QByteArray::number(target.port != 0 ? target.port : kStandardPort);
    if (::getaddrinfo(host.constData(), port.constData(), &hints, &found) != 0)
        return -1;
    int fd = -1;
    // Tries each address in turn until a socket is made whose connect succeeds or is in progress.
    for (const addrinfo *a = found; a && fd < 0; a = a->ai_next) {
        fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd >= 0 && ::connect(fd, a->ai_addr, a->ai_addrlen) != 0 && errno != EINPROGRESS) {
            ::close(fd);
            fd = -1;
        }
    }
    ::freeaddrinfo(found);
    return fd;
}

} // namespace

ServerProbe::ServerProbe(QObject *parent) : QObject(parent) {
    deadline_.setSingleShot(true);
    connect(&deadline_, &QTimer::timeout, this, [this] { end(Verdict::Silent); });
}

ServerProbe::~ServerProbe() {
    readable_.reset();
    if (fd_ >= 0)
        ::close(fd_);
}

void ServerProbe::start(const ClientTarget &target, int timeoutMs) {
    fd_ = connectTo(target);
    if (fd_ < 0) {
        // Here finished is emitted before start returns.
        end(Verdict::CannotTell);
        return;
    }
    // Readable once the greeting is there, or once the connection failed.
    readable_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    connect(readable_.get(), &QSocketNotifier::activated, this, [this] {
        char byte = 0;
        // MSG_PEEK looks at the byte without consuming it; a result of 0 (the peer closed) or an
        // error (the connect failed) gives CannotTell.
        const ssize_t got = ::recv(fd_, &byte, 1, MSG_PEEK);
        end(got > 0 ? Verdict::Answered : Verdict::CannotTell);
    });
    deadline_.start(timeoutMs);
}

void ServerProbe::end(Verdict verdict) {
    deadline_.stop();
    if (readable_)
        readable_->setEnabled(false);
    emit finished(verdict);
}

} // namespace sc
