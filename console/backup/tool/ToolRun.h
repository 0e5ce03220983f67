#pragma once

#include "backup/tool/ClientTarget.h"
#include "backup/tool/SecretScrubber.h"
#include "backup/tool/ToolOptionFile.h"

#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QStringDecoder>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>

namespace sc {

struct Settings;

// One run of a MariaDB/MySQL client tool. The tool is started directly, without a shell,
// with a private option file as its first option (see ToolOptionFile), and never waited
// for: ended() tells how it went, once, possibly before start() returns. The tool is killed
// when the console ends, however it ends. With the target's readTimeout, a tool that makes no
// progress (no output, no input taken) while its server does not answer either (ServerProbe)
// for that long is stopped: "the server stopped answering".
class ToolRun : public QObject {
    Q_OBJECT
public:
    struct Outcome {
        bool started = false;
        QString error; // why it did not start, or how it ended abnormally
        int exitCode = -1;
        // The password is masked in both.
        QByteArray output; // standard output, unless it went to a sink
        // Standard error; only its start when it is long, and then its ERROR lines after it.
        QByteArray errorOutput;

        bool succeeded() const { return started && error.isEmpty() && exitCode == 0; }
        // For the log: what went wrong, and the tool's first ERROR line (or its error output
        // shortened to one line), without echoed statements or quoted values (ToolMessages).
        QString reason() const;
    };

    ToolRun(ClientTarget target, QString program, QStringList arguments, QObject *parent = nullptr);
    // With the account of the settings at the tools' socket and port.
    ToolRun(const Settings &settings, QString program, QStringList arguments,
            QObject *parent = nullptr);
    ~ToolRun() override;

    // Makes standard output this open descriptor (a file, or a pipe that another thread
    // reads) instead of Outcome::output: the tool writes it without the console's event loop
    // passing every byte (a dump of a hundred megabytes costs that loop nothing). It must stay
    // open until the tool has ended.
    void setOutputFile(int fd) { outputFile_ = fd; }
    // Feeds standard input (otherwise empty) a piece at a time, the next one only when the
    // tool has taken the last, so that memory stays bounded whatever the tool's pace: the
    // source gives the next piece, an empty one at the end (standard input is then closed),
    // or a reason in error (the tool is then stopped and the run fails with that reason).
    using InputSource = std::function<QByteArray(QString *error)>;
    void setInputSource(InputSource source);
    // Sends standard output straight into next's standard input (a pipe, as in a shell's
    // "a | b"); start next first.
    void pipeInto(ToolRun &next);
    void start();
    // Kills the tool; the run fails with reason, unless it had failed already.
    void stop(const QString &reason);

    // The command as a person would read it: the program's name and the arguments after the
    // option file.
    QString displayName() const;

signals:
    // Standard output (unless it goes to a file) and standard error, as they arrive.
    void outputReceived(const QString &text);
    void ended(const sc::ToolRun::Outcome &outcome);

private:
    void readChannel(QProcess::ProcessChannel channel);
    void keepErrorOutput(const QByteArray &data);
    void feedInput();
    void progressed();
    void probeServer();
    void end();

    const ClientTarget target_;
    QString program_;
    QStringList arguments_;
    int outputFile_ = -1;
    InputSource inputSource_;
    bool inputEnded_ = false;
    bool pipedIn_ = false; // standard input comes from another tool
    QProcess process_;
    std::unique_ptr<ToolOptionFile> optionFile_;
    Outcome outcome_;
    QStringDecoder outputDecoder_{QStringDecoder::System};
    QStringDecoder errorDecoder_{QStringDecoder::System};
    SecretScrubber outputScrubber_;
    SecretScrubber errorScrubber_;
    bool ended_ = false;
    // Of the error output past its limit: the line under way (its start only), and where it
    // began.
    QByteArray errorLine_;
    qint64 errorSeen_ = 0;
    qint64 errorLineStart_ = 0;
    qint64 errorKeptUpTo_ = -1; // -1: all kept so far
    QTimer *watchdog_ = nullptr;
    QPointer<QObject> probe_;
};

} // namespace sc
