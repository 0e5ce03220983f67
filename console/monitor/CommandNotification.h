#pragma once

#include "monitor/Notification.h"

#include <QObject>
#include <QProcess>
#include <QStringList>
#include <QTimer>
#include <chrono>

namespace sc {

// One run of the notify command, without a shell: its words, then the subject as one more
// argument; the message on its standard input; SC_OPERATION, SC_OUTCOME and SC_REASON in its
// environment. The command runs in a process group of its own: a command that has not ended
// after the timeout, or that is given up, is killed with every process it started.
class CommandNotification : public QObject {
    Q_OBJECT
public:
    CommandNotification(const QStringList &command, const Notification &notification,
                        std::chrono::milliseconds timeout, QObject *parent = nullptr);
    ~CommandNotification() override;

    // Ends the delivery now with problem, killing the command if it still runs.
    void giveUp(const QString &problem);

signals:
    // Once; problem is empty when the command exited with status 0.
    void finished(const QString &problem);

private:
    void end(const QString &problem);
    // Kills the command's process group, the command itself included.
    void killGroup();

    QProcess process_;
    QTimer timeout_;
    QString program_;
    bool ended_ = false;
};

} // namespace sc
