/*
 * Runs one client tool with a private option file as its first argument. Standard output goes to
 * an output sink if one is set, otherwise it is kept and emitted with the password masked;
 * standard error is kept up to a cap and emitted masked. An input source, if set, is written one
 * piece at a time. end() emits ended() once with the Outcome, after removing the option file and
 * masking the password in what was kept.
 */
#include "backup/ToolRun.h"

#include "core/Log.h"
#include "core/Settings.h"

#include <QFileInfo>
#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace sc {

namespace {
// Enough for every error a tool gives before it stops; a tool that says more is cut short.
constexpr qsizetype kErrorOutputLimit = 16 * 1024;
// What of the error output goes into one log line.
constexpr qsizetype kReasonLength = 300;
} // namespace

// With no error text and exit code 2, and error output "Access  denied\n", this gives "exit status
// 2: Access denied": simplified() collapses whitespace, and text over 300 characters is cut with
// "...".
QString ToolRun::Outcome::reason() const {
    QString why = !error.isEmpty() ? error : QStringLiteral("exit status %1").arg(exitCode);
    QString said = QString::fromLocal8Bit(errorOutput).simplified();
    if (said.isEmpty())
        return why;
    if (said.size() > kReasonLength)
        said = said.left(kReasonLength) + QStringLiteral("...");
    return why + QStringLiteral(": ") + said;
}

ToolRun::ToolRun(const Settings &settings, QString program, QStringList arguments, QObject *parent)
    : ToolRun(ClientTarget::of(settings), std::move(program), std::move(arguments), parent) {}

// Each channel gets its own decoder and scrubber, so a multibyte character or a password split
// across reads is still decoded and masked.
ToolRun::ToolRun(ClientTarget target, QString program, QStringList arguments, QObject *parent)
    : QObject(parent), target_(std::move(target)), program_(std::move(program)),
      arguments_(std::move(arguments)), outputScrubber_(target_.password),
      errorScrubber_(target_.password) {
    connect(&process_, &QProcess::readyReadStandardOutput, this,
            [this] { readChannel(QProcess::StandardOutput); });
    connect(&process_, &QProcess::readyReadStandardError, this,
            [this] { readChannel(QProcess::StandardError); });
    // started stays unset on this path, so reports can tell that the tool never ran.
    connect(&process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        // Every other error comes with finished().
        if (error == QProcess::FailedToStart) {
            outcome_.error = QStringLiteral("%1: %2").arg(program_, process_.errorString());
            end();
        }
    });
    // Both channels are drained before end(), so the last bytes count in the outcome.
    connect(&process_, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
        readChannel(QProcess::StandardOutput);
        readChannel(QProcess::StandardError);
        outcome_.started = true;
        outcome_.exitCode = code;
        if (status == QProcess::CrashExit && outcome_.error.isEmpty())
            outcome_.error = QStringLiteral("the tool ended abnormally");
        end();
    });
}

// Disconnecting first keeps the kill from calling end() on an object being destroyed;
// waitForFinished() is bounded by Qt's default timeout.
ToolRun::~ToolRun() {
    disconnect(&process_, nullptr, this, nullptr);
    if (process_.state() != QProcess::NotRunning) {
        Log::write(QStringLiteral("%1: stopped before its end, the console is closing")
                       .arg(displayName()));
        process_.kill();
        process_.waitForFinished();
    }
}

void ToolRun::setOutputSink(OutputSink sink) { outputSink_ = std::move(sink); }

// Must be called before start(), or the started() connection misses the first piece. The next
// piece is asked for only once everything written has left the buffer, so at most one piece waits
// in memory.
void ToolRun::setInputSource(InputSource source) {
    inputSource_ = std::move(source);
    connect(&process_, &QProcess::started, this, &ToolRun::feedInput);
    connect(&process_, &QProcess::bytesWritten, this, [this] {
        if (process_.bytesToWrite() == 0)
            feedInput();
    });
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

// The first reason is kept; the kill then leads to finished() and end().
void ToolRun::stop(const QString &reason) {
    if (outcome_.error.isEmpty())
        outcome_.error = reason;
    process_.kill();
}

QString ToolRun::displayName() const {
    return (QStringList(QFileInfo(program_).fileName()) + arguments_).join(QLatin1Char(' '));
}

// Without an option file the tool is not started, and end() reports the error.
void ToolRun::start() {
    QString error;
    optionFile_ = ToolOptionFile::create(target_, &error);
    if (!optionFile_) {
        outcome_.error = error;
        end();
        return;
    }
    if (!inputSource_)
        process_.setStandardInputFile(QProcess::nullDevice());
    // The tool dies with the console, even a console killed outright: no dump or repair goes
    // on unsupervised. A console gone before the call has made the tool an orphan already.
    const pid_t console = ::getpid();
    process_.setChildProcessModifier([console] {
        if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != console)
            ::_exit(127);
    });
    process_.start(program_, QStringList(optionFile_->argument()) + arguments_);
}

// With a sink, standard output goes only to the sink and is neither kept nor emitted. A non-empty
// result from the sink stops the tool, and later output is dropped. Standard error is all emitted,
// but only the first 16 KiB is kept.
void ToolRun::readChannel(QProcess::ProcessChannel channel) {
    process_.setReadChannel(channel);
    const QByteArray data = process_.readAll();
    if (data.isEmpty())
        return;
    if (channel == QProcess::StandardOutput && outputSink_) {
        // After a failure the rest of the output has nowhere to go.
        const QString failure = outcome_.error.isEmpty() ? outputSink_(data) : QString();
        if (!failure.isEmpty())
            stop(failure);
    } else if (channel == QProcess::StandardOutput) {
        outcome_.output += data;
        emit outputReceived(outputScrubber_.pass(outputDecoder_.decode(data)));
    } else {
        if (outcome_.errorOutput.size() < kErrorOutputLimit)
            outcome_.errorOutput += data.left(kErrorOutputLimit - outcome_.errorOutput.size());
        emit outputReceived(errorScrubber_.pass(errorDecoder_.decode(data)));
    }
}

// ended_ keeps the signal to one, since FailedToStart and finished() both call end(). The password
// is masked in the kept output as UTF-8 bytes, the form the tool received it in.
void ToolRun::end() {
    if (ended_)
        return;
    ended_ = true;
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
