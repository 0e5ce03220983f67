/*
 * Builds and runs the rclone and age child processes of the off-site copies. prepare() sets the
 * program, arguments and optional descriptors, plus a child-side step that ties each child's life
 * to its parent; prepareRclone() adds rclone's environment and fixed flags on top of it.
 * runRclone() starts one rclone, feeds it input, gathers its output until it ends or the deadline
 * passes, and uses finishBy() and failureOf() to turn its end into a Result.
 */
#include "backup/offsite/OffsiteProcess.h"

#include "core/Settings.h"

#include <QFileInfo>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace sc {

namespace OffsiteProcess {

namespace {
// The last lines of standard error that a failure quotes.
constexpr int kQuotedLines = 2;
} // namespace

void prepare(QProcess &process, const QString &program, const QStringList &arguments,
             const StandardFds &standard) {
    // The console's process id, taken before the fork, lets the child check that its parent is
    // still the console.
    const pid_t console = ::getpid();
    // The given descriptors replace the channels QProcess would have opened.
    if (standard[0] >= 0)
        process.setStandardInputFile(QProcess::nullDevice());
    // Pointing a channel at the null device keeps QProcess from opening a pipe for it; the dup2 in
    // the child then places the given descriptor on that channel.
    if (standard[1] >= 0)
        process.setStandardOutputFile(QProcess::nullDevice());
    if (standard[2] >= 0)
        process.setStandardErrorFile(QProcess::nullDevice());
    process.setChildProcessModifier([console, standard] {
        // With PR_SET_PDEATHSIG the child is killed when the thread that started it dies; if the
        // parent died before prctl took effect, getppid no longer returns the console and the
        // child exits at once with 127.
        if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != console)
            ::_exit(127);
        // A descriptor that cannot be duplicated ends the child with status 127 before the program
        // runs.
        for (int channel = 0; channel < 3; ++channel)
            if (standard[size_t(channel)] >= 0 && ::dup2(standard[size_t(channel)], channel) < 0)
                ::_exit(127);
    });
    process.setProgram(program);
    process.setArguments(arguments);
}

QProcessEnvironment rcloneEnvironment(const Settings &settings) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // An empty config setting leaves the console's own environment as it is, including any
    // RCLONE_CONFIG already in it.
    if (!settings.offsite.rcloneConfig.isEmpty())
        environment.insert(QStringLiteral("RCLONE_CONFIG"), settings.offsite.rcloneConfig);
    return environment;
}

void prepareRclone(QProcess &process, const Settings &settings, const QStringList &command,
                   const QStringList &paths, bool debugLines, const StandardFds &standard) {
    process.setProcessEnvironment(rcloneEnvironment(settings));
    // The arguments become COMMAND, the log flag, --ask-password=false, "--", then PATHS; for
    // example {"cat"} and {"r:a"} give "cat --quiet --ask-password=false -- r:a", so a path
    // starting with '-' is never read as a flag.
    prepare(process, settings.tools.rclone,
            command +
                QStringList{debugLines ? QStringLiteral("--log-level=DEBUG")
                                       : QStringLiteral("--quiet"),
                            QStringLiteral("--ask-password=false"), QStringLiteral("--")} +
                paths,
            standard);
}

QString failureOf(QProcess &process, const QString &name, const QByteArray &errorOutput) {
    // A program that never started has no exit or output to report, only Qt's reason.
    if (process.error() == QProcess::FailedToStart)
        return QStringLiteral("%1 did not start: %2").arg(name, process.errorString());
    // Without rclone's own time stamps: the log has its own.
    static const QRegularExpression stamp(
        QStringLiteral("^\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d "));
    static const QRegularExpression chatter(QStringLiteral("^(DEBUG|INFO) +:"));
    QStringList lines =
        QString::fromUtf8(errorOutput.isEmpty() ? process.readAllStandardError() : errorOutput)
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (QString &line : lines)
        line.remove(stamp);
    // For example, standard error "A", "INFO : x", "B", "C" keeps "B" and "C", and the result
    // reads "rclone cat ended with status 3: B; C".
    lines.removeIf([](const QString &line) { return chatter.match(line).hasMatch(); });
    // Only the last kQuotedLines lines are kept; fewer lines are all kept.
    lines = lines.mid(std::max<qsizetype>(0, lines.size() - kQuotedLines));
    const QString said = lines.join(QStringLiteral("; ")).simplified();
    const QString how =
        process.exitStatus() == QProcess::CrashExit
            ? QStringLiteral("%1 was killed").arg(name)
            : QStringLiteral("%1 ended with status %2").arg(name).arg(process.exitCode());
    return said.isEmpty() ? how : QStringLiteral("%1: %2").arg(how, said);
}

bool finishBy(QProcess &process, const QDeadlineTimer &deadline) {
    if (process.state() == QProcess::NotRunning)
        return true;
    // An expired deadline gives a remaining time of 0, which is raised to a 1 ms wait.
    if (process.waitForFinished(int(std::max<qint64>(1, deadline.remainingTime()))))
        return true;
    // After a kill the process is waited for again so that it is reaped before the caller reads
    // its state.
    process.kill();
    process.waitForFinished();
    return false;
}

Result runRclone(const Settings &settings, const QStringList &command, const QStringList &paths,
                 const QDeadlineTimer &deadline, const QByteArray &input) {
    QProcess process;
    prepareRclone(process, settings, command, paths);
    process.start();
    if (!process.waitForStarted())
        return {false, {}, failureOf(process, QStringLiteral("rclone"))};
    // Closing the write channel after the input gives rclone end of file, which it needs when it
    // reads a list from standard input.
    process.write(input);
    process.closeWriteChannel();
    QByteArray output;
    // Read as it comes: a listing may be larger than a pipe holds.
    while (process.state() != QProcess::NotRunning && !deadline.hasExpired()) {
        // Each wait lasts at most one second, so an expired deadline is noticed within a second.
        process.waitForReadyRead(int(std::min<qint64>(deadline.remainingTime(), 1000)));
        output += process.readAllStandardOutput();
    }
    if (!finishBy(process, deadline))
        return {false,
                {},
                QStringLiteral("rclone %1 did not end within offsite/timeout (%2 s)")
                    .arg(command.value(0))
                    .arg(settings.offsite.timeoutSeconds)};
    output += process.readAllStandardOutput();
    // Output is returned with a failure too, as rclone may have written part of it before it
    // failed.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return {false, output,
                failureOf(process, QStringLiteral("rclone %1").arg(command.value(0)))};
    return {true, output, {}};
}

} // namespace OffsiteProcess

} // namespace sc
