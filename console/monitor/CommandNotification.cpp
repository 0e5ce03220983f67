#include "monitor/CommandNotification.h"

#include <csignal>
#include <unistd.h>

namespace sc {

namespace {
// Enough of the command's output to say why it failed.
constexpr qsizetype kOutputKept = 300;
} // namespace

CommandNotification::CommandNotification(const QStringList &command,
                                         const Notification &notification,
                                         std::chrono::milliseconds timeout, QObject *parent)
    : QObject(parent), program_(command.value(0)) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("SC_OPERATION"), notification.operation);
    environment.insert(QStringLiteral("SC_OUTCOME"), notification.outcome);
    environment.insert(QStringLiteral("SC_REASON"), notification.reason);
    process_.setProcessEnvironment(environment);
    process_.setProcessChannelMode(QProcess::MergedChannels);
    process_.setProgram(program_);
    process_.setArguments(command.mid(1) << notification.subject);
    // A group of its own, so that killing it reaches what the command started (a mail
    // program, a retry loop in a script).
    process_.setChildProcessModifier([] { ::setpgid(0, 0); });

    timeout_.setSingleShot(true);
    timeout_.setInterval(timeout);
    connect(&timeout_, &QTimer::timeout, this, [this, timeout] {
        end(QStringLiteral("%1 was killed: still running after %2 s")
                .arg(program_)
                .arg(std::chrono::duration_cast<std::chrono::seconds>(timeout).count()));
        killGroup();
    });
    connect(&process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            end(QStringLiteral("cannot start %1: %2").arg(program_, process_.errorString()));
    });
    connect(&process_, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
        const QString output =
            QString::fromLocal8Bit(process_.readAll()).trimmed().right(kOutputKept);
        if (status != QProcess::NormalExit)
            end(QStringLiteral("%1 crashed").arg(program_));
        else if (code != 0)
            end(QStringLiteral("%1 exited with status %2%3")
                    .arg(program_)
                    .arg(code)
                    .arg(output.isEmpty() ? QString() : QStringLiteral(": ") + output));
        else
            end({});
    });
    const QByteArray message = notification.message.toUtf8();
    connect(&process_, &QProcess::started, this, [this, message] {
        process_.write(message);
        process_.closeWriteChannel();
    });
    // From the event loop: a program that cannot start is told after finished() is connected.
    QMetaObject::invokeMethod(
        this,
        [this] {
            timeout_.start();
            process_.start();
        },
        Qt::QueuedConnection);
}

CommandNotification::~CommandNotification() { killGroup(); }

void CommandNotification::giveUp(const QString &problem) {
    end(problem);
    killGroup();
}

void CommandNotification::killGroup() {
    if (process_.state() == QProcess::NotRunning)
        return;
    // The command leads its group until it is reaped, so the group's id is still its own.
    if (const qint64 pid = process_.processId(); pid > 0)
        ::kill(-pid_t(pid), SIGKILL);
    process_.kill();
}

void CommandNotification::end(const QString &problem) {
    if (ended_)
        return;
    ended_ = true;
    timeout_.stop();
    emit finished(problem);
}

} // namespace sc
