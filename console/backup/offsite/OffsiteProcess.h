#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <array>

namespace sc {

struct Settings;

// The child processes of the off-site copies (rclone and age), run from a worker thread that
// waits for them: started without a shell, killed with the console (and with the thread that
// started them, which outlives them), rclone's config given in its environment and never in
// argv, rclone never asking for a password on a terminal.
namespace OffsiteProcess {

// Descriptors that become the child's standard input, output and error; -1 leaves a channel
// to QProcess.
using StandardFds = std::array<int, 3>;
constexpr StandardFds kQProcessChannels{-1, -1, -1};

// Sets program and arguments on process, ready to start.
void prepare(QProcess &process, const QString &program, const QStringList &arguments,
             const StandardFds &standard = kQProcessChannels);
// The environment of rclone: the console's, with the settings' config.
QProcessEnvironment rcloneEnvironment(const Settings &settings);
// rclone with the settings' config, non-interactive, "--" before the remote paths; quiet, or
// with its debug lines (what it checked) on standard error.
void prepareRclone(QProcess &process, const Settings &settings, const QStringList &command,
                   const QStringList &paths, bool debugLines = false,
                   const StandardFds &standard = kQProcessChannels);

// A process's end as a sentence: why it did not start, or its exit and what it said last on
// standard error (rclone's debug and information lines left out). errorOutput: standard
// error when it was read already.
QString failureOf(QProcess &process, const QString &name, const QByteArray &errorOutput = {});

struct Result {
    bool ok = false;
    QByteArray output; // standard output
    QString reason;    // why it failed
};
// Runs rclone COMMAND [flags] -- PATHS with input on standard input, until it ends or the
// deadline passes (it is then killed).
Result runRclone(const Settings &settings, const QStringList &command, const QStringList &paths,
                 const QDeadlineTimer &deadline, const QByteArray &input = {});

// Waits for process to end before the deadline; kills it otherwise. Whether it ended in time.
bool finishBy(QProcess &process, const QDeadlineTimer &deadline);

} // namespace OffsiteProcess

} // namespace sc
