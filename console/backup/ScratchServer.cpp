/*
 * Runs a private database server in a new hidden folder, in two passes on one QProcess. start()
 * reads the system-table scripts, makes the folder and its marker, then runs the program with
 * --bootstrap and feeds the scripts on its input. When that pass exits with status 0, onFinished()
 * calls launch(), which runs the program again with a socket and waits for "ready for connections"
 * in its output. phase_ records how far the run is, deadline_ bounds both the start and a clean
 * stop, and fail(), stop() and onFinished() share failure_ and stopAsked_ so that a run ends by
 * removing the folder and emitting failed() or stopped(). removeAbandoned() reads the markers to
 * clear folders left by consoles that no longer run.
 */
#include "backup/ScratchServer.h"

#include "core/Log.h"
#include "core/ProcessStart.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/un.h>
#include <unistd.h>

namespace sc {

namespace {

// Matched by removeAbandoned() with a trailing '*'; the leading dot hides the folders, which is
// why that scan asks for QDir::Hidden.
const QString kFolderPrefix = QStringLiteral(".server-console-drill-");
// The marker holds one "role pid ticks" line per process, appended: "console" first, then one
// "server" line for each pass that starts.
const QString kMarker = QStringLiteral("owner");
// The system tables, in the order the server's own initialisation reads them; the help
// tables and the sys schema are left out, as loading a backup needs neither.
const QStringList kSystemTables = {QStringLiteral("mysql_system_tables.sql"),
                                   QStringLiteral("mysql_performance_tables.sql"),
                                   QStringLiteral("mysql_system_tables_data.sql")};
// Enough to hold the server's start-up lines and its first errors.
constexpr qsizetype kOutputLimit = 64 * 1024;

// Builds one marker line, such as "server 4321 <ticks>", where the ticks come from
// processStartTicks(). Because the start ticks are recorded with the pid, a later process that
// reuses the pid does not match.
QString markerLine(const char *role, qint64 pid) {
    return QStringLiteral("%1 %2 %3\n")
        .arg(QLatin1String(role))
        .arg(pid)
        .arg(QString::fromLatin1(processStartTicks(pid)));
}

// Opens the marker in Append mode, so a server line goes after the console line instead of
// replacing it; returns false if the file cannot be opened or the write is short.
bool appendMarker(const QString &folder, const QString &line) {
    QFile marker(QDir(folder).filePath(kMarker));
    return marker.open(QIODevice::Append) && marker.write(line.toUtf8()) == line.toUtf8().size();
}

// Whether the "role pid ticks" line of a marker names a process that still runs.
std::optional<qint64> livingProcess(const QStringList &marker, const char *role) {
    // Only lines with exactly three fields and the asked role count. A pid counts as living when
    // its start ticks now equal the recorded ones; a line with empty ticks never matches. The
    // first such line wins, so the pid of whichever server pass still runs is returned.
    for (const QString &line : marker) {
        const QStringList fields = line.split(QLatin1Char(' '));
        if (fields.size() != 3 || fields[0] != QLatin1String(role))
            continue;
        const qint64 pid = fields[1].toLongLong();
        if (pid > 0 && !fields[2].isEmpty() && processStartTicks(pid) == fields[2].toLatin1())
            return pid;
    }
    return std::nullopt;
}

// Where the server's initialisation scripts are: share/mysql (or share/mariadb) beside the
// folder of the program.
QString systemTablesFolder(const QString &program) {
    // For /usr/sbin/mariadbd the prefix is /usr/sbin/.., so /usr/share/mysql is tried, then
    // /usr/share/mariadb. The first folder that holds mysql_system_tables.sql is returned, cleaned
    // of the "..".
    const QDir prefix(QFileInfo(program).absolutePath() + QStringLiteral("/.."));
    for (const char *name : {"share/mysql", "share/mariadb"}) {
        const QString folder = prefix.absoluteFilePath(QLatin1String(name));
        if (QFileInfo::exists(QDir(folder).filePath(kSystemTables.first())))
            return QDir::cleanPath(folder);
    }
    return {};
}

// The name of the effective user, or empty when it has no passwd entry; used only for --user when
// running as root.
QString userName() {
    const passwd *entry = ::getpwuid(::geteuid());
    return entry ? QString::fromLocal8Bit(entry->pw_name) : QString();
}

} // namespace

// The deadline is single-shot and has two uses. While stopping, it fires once the clean shutdown
// has taken longer than stopMs, and the server is killed. Otherwise it means initialisation and
// start took longer than readyMs, reported in seconds: 120000 ms gives "120 s".
ScratchServer::ScratchServer(QString program, QString parentFolder, QObject *parent)
    : QObject(parent), program_(std::move(program)), parentFolder_(std::move(parentFolder)) {
    deadline_.setSingleShot(true);
    connect(&deadline_, &QTimer::timeout, this, [this] {
        if (phase_ == Phase::Stopping) {
            process_->kill();
            return;
        }
        fail(QStringLiteral("the server %1 was not ready within %2 s: %3")
                 .arg(program_)
                 .arg(limits_.readyMs / 1000.0)
                 .arg(serverError()));
    });
}

// The process's signals are disconnected first, so the kill below does not reach onFinished() and
// emit signals from an object being destroyed. The wait is bounded to 5 s. The folder exists to
// remove only in the phases between Idle and Done.
ScratchServer::~ScratchServer() {
    if (process_) {
        disconnect(process_.get(), nullptr, this, nullptr);
        if (process_->state() != QProcess::NotRunning) {
            process_->kill();
            process_->waitForFinished(5000);
        }
    }
    if (phase_ != Phase::Done && phase_ != Phase::Idle)
        removeFolder();
}

// A name with a '/' is taken as a path and decides the result at once: the absolute path if it is
// an executable file, else empty. Otherwise each name is looked for on PATH, then in the sbin
// folders. With no configured name, mariadbd is tried everywhere before mysqld.
QString ScratchServer::findProgram(const QString &configured) {
    const QStringList sbin = {QStringLiteral("/usr/local/sbin"), QStringLiteral("/usr/sbin"),
                              QStringLiteral("/sbin")};
    const QStringList names =
        configured.isEmpty() ? QStringList{QStringLiteral("mariadbd"), QStringLiteral("mysqld")}
                             : QStringList{configured};
    for (const QString &name : names) {
        if (name.contains(QLatin1Char('/')))
            return QFileInfo(name).isExecutable() && QFileInfo(name).isFile()
                       ? QFileInfo(name).absoluteFilePath()
                       : QString();
        QString found = QStandardPaths::findExecutable(name);
        if (found.isEmpty())
            found = QStandardPaths::findExecutable(name, sbin);
        if (!found.isEmpty())
            return found;
    }
    return {};
}

QString ScratchServer::socket() const {
    return QDir(folder_).filePath(QStringLiteral("server.sock"));
}

// Both passes get these same options, so the bootstrap pass fills exactly the data folder the
// serving pass then runs from.
QStringList ScratchServer::commonArguments() const {
    const QDir dir(folder_);
    QStringList arguments = {
        // First, or the server reads option files of the machine.
        QStringLiteral("--no-defaults"),
        QStringLiteral("--datadir=") + dir.filePath(QStringLiteral("data")),
        QStringLiteral("--tmpdir=") + folder_,
        // A backup may read and write files only in an empty folder of the server's own.
        QStringLiteral("--secure-file-priv=") + dir.filePath(QStringLiteral("files")),
        QStringLiteral("--skip-networking"),
        QStringLiteral("--skip-log-bin"),
        QStringLiteral("--innodb-buffer-pool-size=64M"),
        // Thrown away after the run: nothing needs to survive a crash.
        QStringLiteral("--innodb-flush-log-at-trx-commit=0"),
        QStringLiteral("--innodb-doublewrite=0"),
        QStringLiteral("--innodb-flush-method=nosync"),
        QStringLiteral("--innodb-fast-shutdown=3"),
    };
    // The server refuses to run as root unless told to.
    if (::geteuid() == 0)
        arguments.append(QStringLiteral("--user=") + userName());
    return arguments;
}

// The checks and script reads come before the folder is made, so those failures leave nothing on
// disk. fail() with no process running removes the folder and emits failed() before start()
// returns.
void ScratchServer::start() {
    // Precondition: one start per object; a second call finds phase_ past Idle.
    Q_ASSERT(phase_ == Phase::Idle);
    phase_ = Phase::Initialising;
    const QFileInfo program(program_);
    if (program_.isEmpty() || !program.isFile() || !program.isExecutable()) {
        fail(QStringLiteral("the server program %1 is not there or cannot be run")
                 .arg(program_.isEmpty() ? QStringLiteral("(none)") : program_));
        return;
    }
    const QString scripts = systemTablesFolder(program_);
    if (scripts.isEmpty()) {
        fail(QStringLiteral("cannot find the system tables' scripts of %1 (%2 in share/mysql "
                            "beside its folder)")
                 .arg(program_, kSystemTables.first()));
        return;
    }
    // The scripts create tables without naming a database, so the mysql database is made and
    // selected first.
    QByteArray initialisation = "CREATE DATABASE IF NOT EXISTS mysql;\nUSE mysql;\n";
    for (const QString &name : kSystemTables) {
        QFile script(QDir(scripts).filePath(name));
        if (!script.open(QIODevice::ReadOnly)) {
            fail(QStringLiteral("cannot read %1: %2").arg(script.fileName(), script.errorString()));
            return;
        }
        initialisation += script.readAll() + '\n';
    }

    // QTemporaryDir replaces XXXXXX with random characters. Auto-removal is turned off below so
    // the folder outlives this local object; removeFolder() deletes it later.
    QTemporaryDir dir(QDir(parentFolder_).filePath(kFolderPrefix + QStringLiteral("XXXXXX")));
    if (!dir.isValid()) {
        fail(QStringLiteral("cannot make a folder for the server in %1: %2")
                 .arg(parentFolder_, dir.errorString()));
        return;
    }
    dir.setAutoRemove(false);
    folder_ = dir.path();
    // The console line is written first, so removeAbandoned() in another console sees a living
    // owner from then on.
    if (!appendMarker(folder_, markerLine("console", ::getpid()))) {
        fail(QStringLiteral("cannot write in %1").arg(folder_));
        return;
    }
    // sun_path also needs room for a terminating NUL, hence ">=". With a 108-byte array a path of
    // at most 107 bytes fits, which is the maximum the message reports.
    const qsizetype socketLength = socket().toLocal8Bit().size();
    if (socketLength >= qsizetype(sizeof(sockaddr_un::sun_path))) {
        fail(QStringLiteral("the socket path %1 is too long (%2 bytes, at most %3): choose a "
                            "shorter work folder")
                 .arg(socket())
                 .arg(socketLength)
                 .arg(sizeof(sockaddr_un::sun_path) - 1));
        return;
    }
    if (!QDir(folder_).mkdir(QStringLiteral("data")) ||
        !QDir(folder_).mkdir(QStringLiteral("files"))) {
        fail(QStringLiteral("cannot make the data folders in %1").arg(folder_));
        return;
    }

    process_ = std::make_unique<QProcess>();
    process_->setProcessChannelMode(QProcess::MergedChannels);
    // The server dies with the console, even a console killed outright.
    const pid_t console = ::getpid();
    // Runs in the child between fork and exec. PR_SET_PDEATHSIG asks the kernel to SIGKILL the
    // child when its parent dies. If getppid() already differs, the parent died before the call,
    // and the child exits with 127 instead of running on unsupervised.
    process_->setChildProcessModifier([console] {
        if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != console)
            ::_exit(127);
    });
    connect(process_.get(), &QProcess::readyRead, this, &ScratchServer::onOutput);
    connect(process_.get(), &QProcess::finished, this, &ScratchServer::onFinished);
    // FailedToStart is not followed by finished(), so it is the one error that must end the run
    // here.
    connect(process_.get(), &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        // Every other error comes with finished().
        if (error == QProcess::FailedToStart)
            fail(QStringLiteral("cannot start the server %1: %2")
                     .arg(program_, process_->errorString()));
    });
    // Each pass that starts appends its own server line with its real pid, so the marker ends up
    // with up to two server lines.
    connect(process_.get(), &QProcess::started, this,
            [this] { appendMarker(folder_, markerLine("server", process_->processId())); });
    // Started once for both passes; launch() does not restart it, so readyMs covers initialisation
    // and start together.
    deadline_.start(limits_.readyMs);
    // QProcess buffers the write until the process runs. Closing the write channel gives the
    // bootstrap server end-of-input, after which it exits.
    process_->start(program_, commonArguments() + QStringList{QStringLiteral("--bootstrap")});
    process_->write(initialisation);
    process_->closeWriteChannel();
}

// Reuses the same QProcess, so the connections made in start() still apply. output_ is cleared so
// that serverError() and the ready check see only this pass. Input comes from the null device
// instead of the closed pipe of the first pass.
void ScratchServer::launch() {
    phase_ = Phase::Starting;
    output_.clear();
    process_->setStandardInputFile(QProcess::nullDevice());
    process_->start(program_,
                    commonArguments() +
                        QStringList{QStringLiteral("--socket=") + socket(),
                                    QStringLiteral("--pid-file=") +
                                        QDir(folder_).filePath(QStringLiteral("server.pid")),
                                    QStringLiteral("--max-connections=10")});
}

// Output is capped at kOutputLimit: once output_ is full, data.left(0) adds nothing. The ready
// line is only looked for while Starting, so bootstrap output cannot trigger ready().
void ScratchServer::onOutput() {
    const QByteArray data = process_->readAll();
    output_ += data.left(kOutputLimit - output_.size());
    if (phase_ == Phase::Starting && output_.contains("ready for connections")) {
        phase_ = Phase::Ready;
        deadline_.stop();
        emit ready();
    }
}

// Remaining output is read first so that serverError() sees the last lines. There are three cases.
// A failure under way or a requested stop ends the run. A clean bootstrap exit starts the second
// pass. Anything else fails, including a server that ends by itself after ready(). In that last
// case the process has already finished, so fail() removes the folder and emits failed() directly.
void ScratchServer::onFinished(int exitCode, QProcess::ExitStatus status) {
    onOutput();
    // stopAsked_ decides the signal: a stop requested during a failure reports stopped() with the
    // removal problem instead of failed().
    if (!failure_.isEmpty() || phase_ == Phase::Stopping) {
        deadline_.stop();
        const QString problem = removeFolder();
        phase_ = Phase::Done;
        if (stopAsked_)
            emit stopped(problem);
        else
            emit failed(failure_);
        return;
    }
    if (phase_ == Phase::Initialising && status == QProcess::NormalExit && exitCode == 0) {
        launch();
        return;
    }
    const QString how = status == QProcess::CrashExit
                            ? QStringLiteral("ended abnormally")
                            : QStringLiteral("exit status %1").arg(exitCode);
    fail(QStringLiteral("the server %1 %2 (%3): %4")
             .arg(program_,
                  phase_ == Phase::Initialising ? QStringLiteral("could not initialise its folder")
                                                : QStringLiteral("ended"),
                  how, serverError()));
}

// Repeated calls do nothing. With no process running, the folder goes and stopped() is emitted at
// once, even from Idle, where folder_ is empty and the problem is empty too. A ready server gets
// SIGTERM and stopMs to end before the deadline kills it; a half-started one is killed straight
// away. In both cases onFinished() completes the stop.
void ScratchServer::stop() {
    if (stopAsked_)
        return;
    stopAsked_ = true;
    // A failure under way ends in stopped() now, once its server is gone.
    if (!failure_.isEmpty() && phase_ != Phase::Done)
        return;
    if (phase_ == Phase::Done || !process_ || process_->state() == QProcess::NotRunning) {
        const QString problem = removeFolder();
        phase_ = Phase::Done;
        emit stopped(problem);
        return;
    }
    const bool wasReady = phase_ == Phase::Ready;
    phase_ = Phase::Stopping;
    if (wasReady) {
        deadline_.start(limits_.stopMs);
        process_->terminate();
    } else {
        // Half started: there is nothing to shut down cleanly.
        process_->kill();
    }
}

// Only the first reason is kept. With a running process, fail() only kills it and onFinished()
// finishes the run. After stop() has been asked, failed() is not emitted.
void ScratchServer::fail(const QString &reason) {
    if (!failure_.isEmpty() || phase_ == Phase::Done)
        return;
    failure_ = reason;
    deadline_.stop();
    if (process_ && process_->state() != QProcess::NotRunning) {
        process_->kill(); // onFinished ends the run
        return;
    }
    removeFolder();
    phase_ = Phase::Done;
    if (!stopAsked_)
        emit failed(failure_);
}

// An unset or already missing folder counts as removed. A failed removal is logged and returned so
// that stopped() can report it.
QString ScratchServer::removeFolder() {
    if (folder_.isEmpty() || !QFileInfo::exists(folder_))
        return {};
    if (QDir(folder_).removeRecursively())
        return {};
    const QString problem = QStringLiteral("cannot remove %1").arg(folder_);
    Log::write(QStringLiteral("drill: %1").arg(problem));
    return problem;
}

// The text after the first "[ERROR]" tag (7 characters) wins: "... [ERROR] Can't open x" gives
// "Can't open x". Without a tag, the last non-blank line is used, then "no output".
QString ScratchServer::serverError() const {
    const QList<QByteArray> lines = output_.split('\n');
    for (const QByteArray &line : lines) {
        const qsizetype at = line.indexOf("[ERROR]");
        if (at >= 0)
            return QString::fromLocal8Bit(line.mid(at + 7)).trimmed();
    }
    for (auto it = lines.rbegin(); it != lines.rend(); ++it)
        if (!it->trimmed().isEmpty())
            return QString::fromLocal8Bit(it->trimmed());
    return QStringLiteral("no output");
}

// Runs synchronously and may sleep up to 5 s for each folder.
void ScratchServer::removeAbandoned(const QString &parentFolder) {
    const QDir parent(parentFolder);
    const QDateTime started = processStartTime();
    for (const QString &name :
         parent.entryList({kFolderPrefix + QLatin1Char('*')}, QDir::Dirs | QDir::Hidden)) {
        const QString folder = parent.filePath(name);
        QFile markerFile(QDir(folder).filePath(kMarker));
        QStringList marker;
        // A folder without a readable marker may belong to a console that has just made it, so it
        // is skipped when modified from one second before this console's start onward, or when
        // that start time is unknown. Older ones are treated as abandoned, with an empty marker.
        if (markerFile.open(QIODevice::ReadOnly))
            marker = QString::fromUtf8(markerFile.readAll()).split(QLatin1Char('\n'));
        else if (!started.isValid() || QFileInfo(folder).lastModified() >= started.addSecs(-1))
            continue; // perhaps a run of another console, just begun
        // A living console still owns its folder and its server.
        if (livingProcess(marker, "console"))
            continue;
        QString stoppedServer;
        if (const std::optional<qint64> server = livingProcess(marker, "server")) {
            ::kill(pid_t(*server), SIGKILL);
            // Polls up to 500 times at 10 ms, 5 s in all, for the killed server to be gone before
            // its files are removed.
            for (int i = 0; i < 500 && livingProcess(marker, "server"); ++i)
                QThread::msleep(10);
            stoppedServer = QStringLiteral(" and stopped its server (process %1)").arg(*server);
        }
        if (QDir(folder).removeRecursively())
            Log::write(QStringLiteral("drill: removed %1%2, left behind by a console that ended "
                                      "during a drill")
                           .arg(folder, stoppedServer));
        else
            Log::write(QStringLiteral("drill: cannot remove %1, left behind by a console that "
                                      "ended during a drill")
                           .arg(folder));
    }
}

} // namespace sc
