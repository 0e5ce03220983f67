/*
 * Turns SIGTERM, SIGINT and SIGHUP into calls on the Qt event loop through a socket pair. The
 * signal handler writes the signal's number as one byte into one end, and a QSocketNotifier on the
 * other end reads it and calls the stored handler. The pair and the notifier are created once;
 * later calls only replace the handler.
 */
#include "app/UnixSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace sc {

namespace {
int signalPipe[2] = {-1, -1};
std::function<void(int)> currentHandler;

void onSignal(int signal) {
    const char byte = static_cast<char>(signal);
    [[maybe_unused]] const auto written = ::write(signalPipe[0], &byte, 1);
}
} // namespace

void onTerminationSignals(std::function<void(int signal)> handler) {
    currentHandler = std::move(handler);
    // A second call returns here with just the new handler stored; if socketpair fails, no signal
    // handlers are installed at all.
    if (signalPipe[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0)
        return;
    // qApp must exist by the first call, and it owns the notifier.
    auto *notifier = new QSocketNotifier(signalPipe[1], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [] {
        char byte;
        if (::read(signalPipe[1], &byte, 1) == 1)
            currentHandler(byte);
    });
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        sigaction(signal, &action, nullptr);
}

void quitOnTerminationSignals() {
    onTerminationSignals([](int) { QCoreApplication::exit(0); });
}

} // namespace sc
