#include "backup/tool/ToolRun.h"

#include "backup/tool/ServerProbe.h"
#include "backup/tool/ToolMessages.h"
#include "core/Log.h"
#include "core/Settings.h"

#include <QFileInfo>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace sc {

namespace {
// Enough for every error a tool gives before it stops; a tool that says more is cut short,
// but its ERROR lines are kept (the client echoes a failing statement, however long, before
// its ERROR line), up to as much again, each at most kErrorLineLimit.
constexpr qsizetype kErrorOutputLimit = 16 * 1024;
constexpr qsizetype kErrorLineLimit = 1024;
// The most an unprivileged process may ask for a pipe by default.
constexpr int kOutputPipeBytes = 1 << 20;
} // namespace

QString ToolRun::Outcome::reason() const {
    const QString why = !error.isEmpty() ? error : QStringLiteral("exit status %1").arg(exitCode);
    const QString said = toolErrorSummary(errorOutput);
    return said.isEmpty() ? why : why + QStringLiteral(": ") + said;
}

ToolRun::ToolRun(const Settings &settings, QString program, QStringList arguments, QObject *parent)
    : ToolRun(ClientTarget::of(settings), std::move(program), std::move(arguments), parent) {}

ToolRun::ToolRun(ClientTarget target, QString program, QStringList arguments, QObject *parent)
    : QObject(parent), target_(std::move(target)), program_(std::move(program)),
      arguments_(std::move(arguments)), outputScrubber_(target_.password),
      errorScrubber_(target_.password) {
    connect(&process_, &QProcess::readyReadStandardOutput, this,
            [this] { readChannel(QProcess::StandardOutput); });
    connect(&process_, &QProcess::readyReadStandardError, this,
            [this] { readChannel(QProcess::StandardError); });
    connect(&process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        // Every other error comes with finished().
        if (error == QProcess::FailedToStart) {
            outcome_.error = QStringLiteral("%1: %2").arg(program_, process_.errorString());
            end();
        }
    });
    connect(&process_, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
        readChannel(QProcess::StandardOutput);
        readChannel(QProcess::StandardError);
        outcome_.started = true;
        outcome_.exitCode = code;
        // After a crash the code is the number of the signal that ended the tool.
        if (status == QProcess::CrashExit && outcome_.error.isEmpty()) {
            const char *name = code > 0 ? ::sigabbrev_np(code) : nullptr;
            outcome_.error = name ? QStringLiteral("the tool was killed by signal %1 (SIG%2)")
                                        .arg(code)
                                        .arg(QLatin1String(name))
                                  : QStringLiteral("the tool ended abnormally");
        }
        end();
    });
}

ToolRun::~ToolRun() {
    disconnect(&process_, nullptr, this, nullptr);
    if (process_.state() != QProcess::NotRunning) {
        Log::write(QStringLiteral("%1: stopped before its end, the console is closing")
                       .arg(displayName()));
        process_.kill();
        process_.waitForFinished();
    }
}

void ToolRun::setInputSource(InputSource source) {
    inputSource_ = std::move(source);
    connect(&process_, &QProcess::started, this, &ToolRun::feedInput);
    connect(&process_, &QProcess::bytesWritten, this, [this] {
        progressed();
        if (process_.bytesToWrite() == 0)
            feedInput();
    });
}

void ToolRun::pipeInto(ToolRun &next) {
    next.pipedIn_ = true;
    process_.setStandardOutputProcess(&next.process_);
}

void ToolRun::feedInput() {
    if (inputEnded_ || process_.state() != QProcess::Running)
        return;
    QString error;
    const QByteArray piece = inputSource_(&error);
    if (!error.isEmpty()) {
        inputEnded_ = true;
        stop(error);
    } else if (piece.isEmpty()) {
        inputEnded_ = true;
        process_.closeWriteChannel();
    } else {
        process_.write(piece);
    }
}

void ToolRun::stop(const QString &reason) {
    if (outcome_.error.isEmpty())
        outcome_.error = reason;
    process_.kill();
}

QString ToolRun::displayName() const {
    return (QStringList(QFileInfo(program_).fileName()) + arguments_).join(QLatin1Char(' '));
}

void ToolRun::start() {
    QString error;
    optionFile_ = ToolOptionFile::create(target_, &error);
    if (!optionFile_) {
        outcome_.error = error;
        end();
        return;
    }
    if (!inputSource_ && !pipedIn_)
        process_.setStandardInputFile(QProcess::nullDevice());
    // The tool dies with the console, even a console killed outright: no dump or repair goes
    // on unsupervised. A console gone before the call has made the tool an orphan already.
    const pid_t console = ::getpid();
    const int output = outputFile_;
    process_.setChildProcessModifier([console, output] {
        if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != console)
            ::_exit(127);
        if (output >= 0 && ::dup2(output, STDOUT_FILENO) < 0)
            ::_exit(127);
        // Output into a pipe (to the console, or to the next tool): a larger pipe lets the tool
        // write on while its reader is busy with the last piece (failing that, the pipe keeps
        // its size).
        if (output < 0)
            ::fcntl(STDOUT_FILENO, F_SETPIPE_SZ, kOutputPipeBytes);
    });
    process_.start(program_, QStringList(optionFile_->argument()) + arguments_);
    if (target_.readTimeout > 0) {
        watchdog_ = new QTimer(this);
        watchdog_->setSingleShot(true);
        connect(watchdog_, &QTimer::timeout, this, &ToolRun::probeServer);
        progressed();
    }
}

// Half the bound without progress, then up to the other half for the server's answer.
void ToolRun::progressed() {
    if (!watchdog_)
        return;
    delete probe_;
    watchdog_->start(target_.readTimeout * 500);
}

void ToolRun::probeServer() {
    auto *probe = new ServerProbe(this);
    probe_ = probe;
    connect(probe, &ServerProbe::finished, this, [this, probe](ServerProbe::Verdict verdict) {
        probe->deleteLater();
        probe_.clear();
        if (process_.state() == QProcess::NotRunning)
            return;
        if (verdict != ServerProbe::Verdict::Silent) {
            progressed();
            return;
        }
        Log::write(QStringLiteral("%1: no progress and no answer from the server for %2 s "
                                  "(database/read_timeout); stopped")
                       .arg(displayName())
                       .arg(target_.readTimeout));
        stop(QStringLiteral("the server stopped answering: neither the tool nor the server "
                            "made progress for %1 s (database/read_timeout)")
                 .arg(target_.readTimeout));
    });
    probe->start(target_, target_.readTimeout * 500);
}

void ToolRun::readChannel(QProcess::ProcessChannel channel) {
    process_.setReadChannel(channel);
    const QByteArray data = process_.readAll();
    if (data.isEmpty())
        return;
    progressed();
    if (channel == QProcess::StandardOutput) {
        outcome_.output += data;
        emit outputReceived(outputScrubber_.pass(outputDecoder_.decode(data)));
    } else {
        keepErrorOutput(data);
        emit outputReceived(errorScrubber_.pass(errorDecoder_.decode(data)));
    }
}

void ToolRun::keepErrorOutput(const QByteArray &data) {
    QByteArray &kept = outcome_.errorOutput;
    if (errorKeptUpTo_ < 0 && kept.size() + data.size() > kErrorOutputLimit) {
        // Whole lines only: an ERROR line cut here is kept whole below.
        kept += data.left(kErrorOutputLimit - kept.size());
        kept.truncate(kept.lastIndexOf('\n') + 1);
        errorKeptUpTo_ = kept.size();
    } else if (errorKeptUpTo_ < 0) {
        kept += data;
    }
    qsizetype from = 0;
    while (from < data.size()) {
        const qsizetype newline = data.indexOf('\n', from);
        const qsizetype to = newline < 0 ? data.size() : newline;
        if (errorLine_.size() < kErrorLineLimit)
            errorLine_ += data.mid(from, std::min(to - from, kErrorLineLimit - errorLine_.size()));
        if (newline < 0)
            break;
        if (errorKeptUpTo_ >= 0 && errorLineStart_ >= errorKeptUpTo_ &&
            errorLine_.startsWith("ERROR") &&
            kept.size() + errorLine_.size() < 2 * kErrorOutputLimit)
            kept += errorLine_ + '\n';
        errorLine_.clear();
        errorLineStart_ = errorSeen_ + newline + 1;
        from = newline + 1;
    }
    errorSeen_ += data.size();
}

void ToolRun::end() {
    if (ended_)
        return;
    ended_ = true;
    if (watchdog_)
        watchdog_->stop();
    delete probe_;
    // An ERROR line at the very end, without its line break.
    if (errorKeptUpTo_ >= 0 && errorLineStart_ >= errorKeptUpTo_ && errorLine_.startsWith("ERROR"))
        outcome_.errorOutput += errorLine_;
    // The password goes as soon as the tool no longer needs it.
    optionFile_.reset();
    for (SecretScrubber *scrubber : {&outputScrubber_, &errorScrubber_})
        if (const QString rest = scrubber->flush(); !rest.isEmpty())
            emit outputReceived(rest);
    // The option file gives the tools the password in UTF-8.
    const QByteArray password = target_.password.toUtf8();
    if (!password.isEmpty())
        for (QByteArray *text : {&outcome_.output, &outcome_.errorOutput})
            text->replace(password, SecretScrubber::mask().toLatin1());
    emit ended(outcome_);
}

} // namespace sc
