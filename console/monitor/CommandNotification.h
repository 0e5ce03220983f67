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
// environment. A command that has not ended after the timeout is killed.
class CommandNotification : public QObject {
    Q_OBJECT
public:
    CommandNotification(const QStringList &command, const Notification &notification,
                        std::chrono::milliseconds timeout, QObject *parent = nullptr);

signals:
    // Once; problem is empty when the command exited with status 0.
    void finished(const QString &problem);

private:
    void end(const QString &problem);

    QProcess process_;
    QTimer timeout_;
    QString program_;
    bool ended_ = false;
};

} // namespace sc
