/*
 * Runs a single-threaded relay loop: flow() and collect() take descriptors, make them non-blocking
 * and own them from then on, and run() polls them all until each is closed. Each flow holds at
 * most one piece read from its source. It is watched for writability while it holds bytes and for
 * readability once they are written, so a slow reader holds back reads upstream. When a source
 * ends, its destination is closed after the last piece is written; when a destination's reader
 * goes away, the flow is closed at both ends.
 */
#include "backup/offsite/PipeRelay.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace sc {

namespace {

// One read takes at most 1 MiB, which is also the most a flow holds at a time.
constexpr qsizetype kPiece = 1 << 20;
constexpr int kPoll = 100; // ms between looks at stop and the deadline

QString systemError() { return QString::fromLocal8Bit(std::strerror(errno)); }

// A write to a pipe whose reader is gone raises SIGPIPE at the writing thread. Blocked while
// the relay runs, the write fails with EPIPE instead, and a signal left pending is taken
// before the thread's mask is put back.
class PipeSignalBlocked {
public:
    // before_ keeps the thread's earlier mask, so the destructor restores exactly that mask and
    // not an unblocked one.
    PipeSignalBlocked() {
        sigemptyset(&pipeSignal_);
        sigaddset(&pipeSignal_, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipeSignal_, &before_);
    }
    ~PipeSignalBlocked() {
        const timespec none{};
        // With a zero timeout each sigtimedwait takes one pending SIGPIPE without waiting, and the
        // loop ends once none is left.
        while (sigtimedwait(&pipeSignal_, nullptr, &none) > 0) {
        }
        pthread_sigmask(SIG_SETMASK, &before_, nullptr);
    }
    PipeSignalBlocked(const PipeSignalBlocked &) = delete;
    PipeSignalBlocked &operator=(const PipeSignalBlocked &) = delete;

private:
    sigset_t pipeSignal_;
    sigset_t before_;
};

} // namespace

// Descriptors still open after a stop, a timeout or a failure are closed here; closeFd skips those
// already at -1.
PipeRelay::~PipeRelay() {
    for (Flow &f : flows_) {
        closeFd(f.from);
        closeFd(f.to);
    }
    for (Collected &c : collected_)
        closeFd(c.from);
}

// Setting -1 makes every later close and every >= 0 check in run() treat the descriptor as gone.
void PipeRelay::closeFd(int &fd) {
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// The returned index is the value Result::flow reports, so the first flow added is 0.
int PipeRelay::flow(OwnedFd from, OwnedFd to, Observer observe) {
    for (const OwnedFd *fd : {&from, &to})
        ::fcntl(fd->get(), F_SETFL, ::fcntl(fd->get(), F_GETFL) | O_NONBLOCK);
    flows_.push_back({from.release(), to.release(), std::move(observe), {}, 0, false});
    return int(flows_.size()) - 1;
}

void PipeRelay::collect(OwnedFd from, QByteArray *into) {
    ::fcntl(from.get(), F_SETFL, ::fcntl(from.get(), F_GETFL) | O_NONBLOCK);
    collected_.push_back({from.release(), into});
}

// A read of 0 sets sourceEnded, closes the source and leaves nothing held, so run() closes the
// destination on its next pass. EAGAIN or EINTR leaves the flow empty and still returns true.
bool PipeRelay::fill(Flow &f, QString *reason) {
    f.pending.resize(kPiece);
    const ssize_t got = ::read(f.from, f.pending.data(), kPiece);
    f.pending.resize(std::max<ssize_t>(got, 0));
    f.written = 0;
    if (got > 0 && f.observe)
        f.observe(f.pending);
    if (got == 0) {
        f.sourceEnded = true;
        closeFd(f.from);
    }
    if (got < 0 && errno != EAGAIN && errno != EINTR) {
        *reason = systemError();
        return false;
    }
    return true;
}

// Writes until the piece is gone or the pipe is full. EAGAIN or EINTR keeps the rest for the next
// POLLOUT and returns true; any other error, such as EPIPE once the reader has left, returns
// false.
bool PipeRelay::drain(Flow &f) {
    while (f.written < f.pending.size()) {
        const ssize_t put =
            ::write(f.to, f.pending.constData() + f.written, size_t(f.pending.size() - f.written));
        if (put < 0)
            return errno == EAGAIN || errno == EINTR;
        f.written += put;
    }
    return true;
}

PipeRelay::Result PipeRelay::run(const QDeadlineTimer &deadline, const std::atomic_bool &stop) {
    // It lives as long as run(), so SIGPIPE stays blocked for every write in the loop.
    const PipeSignalBlocked blocked;
    Result result;
    std::vector<pollfd> watched;
    std::vector<int> owner; // per watched descriptor: flow number, or -1 - collected number
    for (;;) {
        if (stop) {
            result.ending = Result::Ending::Stopped;
            return result;
        }
        if (deadline.hasExpired()) {
            result.ending = Result::Ending::TimedOut;
            return result;
        }
        watched.clear();
        owner.clear();
        for (int i = 0; i < int(flows_.size()); ++i) {
            Flow &f = flows_[size_t(i)];
            const bool holding = f.written < f.pending.size();
            if (!holding && f.sourceEnded)
                closeFd(f.to); // its reader sees the end
            if (f.to < 0)
                continue;
            // A flow holding 300 unwritten bytes waits on its destination for POLLOUT; a flow
            // holding nothing waits on its source for POLLIN.
            watched.push_back({holding ? f.to : f.from, short(holding ? POLLOUT : POLLIN), 0});
            owner.push_back(i);
        }
        for (int i = 0; i < int(collected_.size()); ++i)
            if (collected_[size_t(i)].from >= 0) {
                watched.push_back({collected_[size_t(i)].from, POLLIN, 0});
                owner.push_back(-1 - i);
            }
        // Nothing left open means everything has ended, and the result stays Done, possibly naming
        // a flow whose reader broke.
        if (watched.empty())
            return result;
        // Waits at most 100 ms so that stop and the deadline are checked again: with 30 ms left it
        // waits 30 ms, and past the deadline it waits 0.
        const int wait =
            int(std::min<qint64>(kPoll, std::max<qint64>(deadline.remainingTime(), 0)));
        if (::poll(watched.data(), watched.size(), deadline.isForever() ? kPoll : wait) < 0) {
            if (errno == EINTR)
                continue;
            result.ending = Result::Ending::Failed;
            result.reason = QStringLiteral("cannot wait for the pipes: %1").arg(systemError());
            return result;
        }
        for (size_t w = 0; w < watched.size(); ++w) {
            if (!watched[w].revents)
                continue;
            if (owner[w] < 0) {
                // The owner value -1 - i maps back to its index: -1 is collected 0 and -2 is
                // collected 1.
                Collected &c = collected_[size_t(-1 - owner[w])];
                char buffer[4096];
                const ssize_t got = ::read(c.from, buffer, sizeof buffer);
                if (got > 0)
                    c.into->append(buffer, got);
                else if (got == 0 || (errno != EAGAIN && errno != EINTR))
                    closeFd(c.from);
                continue;
            }
            Flow &f = flows_[size_t(owner[w])];
            // Only a flow with nothing left to write reads again; a flow still holding bytes is
            // drained first.
            if (f.written == f.pending.size() && !fill(f, &result.reason)) {
                result.ending = Result::Ending::Failed;
                result.flow = owner[w];
                return result;
            }
            if (drain(f))
                continue;
            // Its reader is gone: what is upstream of it ends too.
            if (result.flow < 0)
                result.flow = owner[w];
            // With both ends at -1, the flow is skipped by every later pass of the loop.
            f.pending.clear();
            f.written = 0;
            f.sourceEnded = true;
            closeFd(f.from);
            closeFd(f.to);
        }
    }
}

} // namespace sc
