#pragma once

#include "core/OwnedFd.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace sc {

struct Settings;

// One rclone that stays (rclone rcd) for the calls that follow an upload. Started beside the
// upload, it has its connection to the remote ready when the object is there, and a call then
// costs a request on loopback (10-20 ms for a move over SFTP) instead of a process start and a
// connection (170-200 ms). It listens on 127.0.0.1 at a port it picks, and answers only a
// user and password made for this daemon, given in its environment, never in argv. Made,
// called and ended on one thread; the daemon dies with that thread at the latest.
class RcloneDaemon {
public:
    explicit RcloneDaemon(const Settings &settings);
    ~RcloneDaemon();
    RcloneDaemon(const RcloneDaemon &) = delete;
    RcloneDaemon &operator=(const RcloneDaemon &) = delete;

    // Starts rclone and returns; as soon as it listens, a thread of the daemon's has it open
    // the remote path fs (its connection), the call that a later one then finds ready.
    void start(const QString &fs);

    // Calls method (such as "operations/movefile") with params once the daemon listens. Why it
    // failed, rclone's own words where it answered; empty when done.
    QString call(const QString &method, const QJsonObject &params, const QDeadlineTimer &deadline);
    // Writes content as the object path below the remote path fs, once the daemon listens: a
    // small object of the console's own, such as a record, whose size rclone checks and whose
    // hash it does not. Why it failed; empty when done.
    QString upload(const QString &fs, const QString &path, const QByteArray &content,
                   const QDeadlineTimer &deadline);

private:
    struct Request {
        QString method;
        QJsonObject params; // the body; with a file, the query
        const QString *fileName = nullptr;
        const QByteArray *file = nullptr;
    };
    void listen(OwnedFd errors, QString fs);
    // The port once the daemon listens; 0 with the reason in error.
    quint16 portBy(const QDeadlineTimer &deadline, QString *error);
    QString post(quint16 port, const Request &request, const QDeadlineTimer &deadline) const;

    const Settings &settings_;
    const QString user_;
    const QString password_;
    QProcess process_;
    std::thread listener_;
    std::mutex mutex_;
    std::condition_variable ready_;
    // Set by the listener: the port once it has opened the remote, or that it never will.
    quint16 port_ = 0;
    bool settled_ = false;
    QByteArray said_; // rclone's standard error
};

} // namespace sc
