#pragma once

#include "backup/tool/ClientTarget.h"

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>
#include <memory>

namespace sc {

// Whether a server still answers: connects where the tools connect and waits for the greeting
// a server sends to every new connection, at once even when it is busy. A frozen server (one
// that accepts connections in the kernel but never runs) sends none. No account is used and
// nothing is sent. Without a socket or a port the tools use their defaults; the probe then
// asks the standard port of localhost.
class ServerProbe : public QObject {
    Q_OBJECT
public:
    enum class Verdict {
        Answered,   // the greeting came
        Silent,     // connected or connecting, and nothing came within the time
        CannotTell, // no connection could be made (nothing listens there, a name unknown)
    };

    explicit ServerProbe(QObject *parent = nullptr);
    ~ServerProbe() override;

    // finished() follows once, possibly before start() returns.
    void start(const ClientTarget &target, int timeoutMs);

signals:
    void finished(sc::ServerProbe::Verdict verdict);

private:
    void end(Verdict verdict);

    int fd_ = -1;
    std::unique_ptr<QSocketNotifier> readable_;
    QTimer deadline_;
};

} // namespace sc
