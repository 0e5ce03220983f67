#include "app/CommandLine.h"

#include "app/ArchiveFacts.h"
#include "app/ConsoleRun.h"
#include "app/Options.h"
#include "app/StderrReporter.h"
#include "app/UnixSignals.h"
#include "backup/DrillOperation.h"
#include "backup/RestoreAccount.h"
#include "backup/RestoreOperation.h"
#include "backup/ScratchServer.h"
#include "backup/folder/BackupFiles.h"
#include "backup/folder/Leftovers.h"
#include "backup/folder/StoredBackups.h"
#include "backup/tool/ToolOptionFile.h"
#include "core/ConsoleClock.h"
#include "core/HealthCheck.h"
#include "core/Journal.h"
#include "core/Log.h"
#include "core/RunLock.h"
#include "core/Settings.h"
#include "core/SharedJournal.h"
#include "core/StateFile.h"
#include "core/UndoFiles.h"
#include "db/DatabaseSurvey.h"
#include "db/undo/UndoRun.h"
#include "db/undo/UndoWriter.h"
#include "ui/frmMain.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <unistd.h>
#include <variant>

namespace sc {

namespace {

// The option files (account and password) of consoles that were killed while a tool ran.
void removeAbandonedOptionFiles() {
    QStringList removed;
    QStringList failed;
    ToolOptionFile::removeAbandoned(&removed, &failed);
    for (const QString &folder : removed)
        Log::write(QStringLiteral("removed %1, the tool option folder of a console that has "
                                  "ended")
                       .arg(folder));
    for (const QString &folder : failed)
        Log::write(QStringLiteral("warning: cannot remove %1, the tool option folder of a "
                                  "console that has ended")
                       .arg(folder));
}

// Which settings file the console holding the console lock runs with: written next to the
// lock by the holder, so that a refusal can name it.
QString consoleSettingsNote(const Settings &settings) {
    return RunLock::pathFor(settings.journalFile, QStringLiteral("console")) +
           QStringLiteral(".settings");
}

// One console per state folder, so per settings file: the lock next to the journal, held until
// the console ends.
bool lockConsole(RunLock &lock, const Settings &settings) {
    QString holder;
    QString error;
    const QString note = consoleSettingsNote(settings);
    if (lock.tryLock(&holder, &error)) {
        const QString path = settings.path.isEmpty() ? QStringLiteral("(none)") : settings.path;
        if (!StateFile::replace(note, path.toUtf8() + '\n', 0600, &error))
            Log::write(QStringLiteral("warning: %1").arg(error));
        return true;
    }
    QString text;
    if (!error.isEmpty()) {
        text = QStringLiteral("cannot take the console lock: %1").arg(error);
    } else {
        text = QStringLiteral("another console is running with these settings: %1 holds %2")
                   .arg(holder, RunLock::pathFor(settings.journalFile, QStringLiteral("console")));
        QString ignored;
        if (const int fd = StateFile::openForReading(note, &ignored); fd >= 0) {
            QFile file;
            file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
            if (const QString with = QString::fromUtf8(file.readLine(4096)).trimmed();
                !with.isEmpty())
                text += QStringLiteral(", with the settings file %1").arg(with);
        }
    }
    Log::write(QStringLiteral("not started: %1").arg(text));
    std::fprintf(stderr, "server-console: %s\n", qPrintable(text));
    return false;
}

// What the health check reads of the backups through the backup layer.
BackupFacts backupFacts(const Settings &settings) {
    BackupFacts facts;
    facts.drill =
        RunLock::holderOf(RunLock::pathFor(settings.journalFile, QStringLiteral("drill")));
    // Status never names a backup that is gone.
    facts.usable = [passed = DrillOperation::passedIfDue(settings)](const QString &file) {
        return QFileInfo::exists(file) && passed(file);
    };
    facts.undrilled = DrillOperation::undrilledBackups(settings);
    QDateTime newest;
    if (!settings.backupFolder.isEmpty())
        for (const QString &name : BackupFiles::backupsIn(settings.backupFolder))
            if (QString error;
                const auto manifest = manifestOf(settings.backupFolder, name, &error)) {
                facts.manifestTimes.insert(name, manifest->started);
                if (newest.isValid() && manifest->started <= newest)
                    continue;
                newest = manifest->started;
                facts.lockedBy = manifest->lockedBy;
                facts.binaryLog.reset();
                if (manifest->binaryLog)
                    facts.binaryLog = manifest->binaryLog->enabled;
            }
    facts.archive = gatherArchiveFacts(settings);
    return facts;
}

// --run status: the health checks, as text or JSON, and their monitoring exit code.
int runStatus(const Settings &settings, bool json) {
    QList<HealthCheck> checks;
    const Journal journal = journalOf(settings);
    // A journal that cannot be read says nothing of the past runs: not "no backup", unknown.
    QString problem;
    if (const int fd = StateFile::openForReading(journal.path(), &problem); fd >= 0)
        ::close(fd);
    if (!problem.isEmpty()) {
        checks = {{QStringLiteral("journal"), Health::Unknown, problem}};
    } else {
        checks = checkHealth(settings, RunHistory(journal.read()), HealthFacts::gather(settings),
                             systemNow(), backupFacts(settings));
        if (const std::optional<HealthCheck> password = passwordCheck(settings))
            checks.append(*password);
    }
    const QByteArray text = json ? healthJson(checks) : healthText(checks).toUtf8();
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    return int(overallHealth(checks));
}

// Runs what start starts, which calls done(ok) once, until it is done or a termination signal
// arrives; the exit status. What start returns is destroyed before the outcome is told: a tool
// still running is stopped then, and its partial file and option file removed.
int runToEnd(const QString &name,
             const std::function<std::unique_ptr<QObject>(std::function<void(bool)> done)> &start) {
    QEventLoop loop;
    bool ok = false;
    bool done = false;
    int stoppedBy = 0;
    onTerminationSignals([&](int signal) {
        stoppedBy = signal;
        loop.quit();
    });
    {
        const std::unique_ptr<QObject> running = start([&](bool success) {
            ok = success;
            done = true;
            loop.quit();
        });
        if (!done)
            loop.exec();
        if (stoppedBy && !done)
            Log::write(QStringLiteral("%1: stopping: SIG%2 arrived")
                           .arg(name, QString::fromLatin1(sigabbrev_np(stoppedBy))));
    }
    if (stoppedBy && !done) {
        std::fprintf(stderr, "%s: failed: stopped by SIG%s\n", qPrintable(name),
                     sigabbrev_np(stoppedBy));
        return 128 + stoppedBy;
    }
    std::fprintf(stderr, "%s: %s\n", qPrintable(name), ok ? "succeeded" : "failed");
    return ok ? 0 : 1;
}

// One operation of the command line (a restore included), journaled and monitored like the
// console's.
int runOperation(const Settings &settings, const Options &options) {
    StderrReporter reporter;
    return runToEnd(operationName(options.operation), [&](std::function<void(bool)> done) {
        auto run = std::make_unique<ConsoleRun>(settings, &reporter);
        MaintenanceOperations &operations = run->operations();
        operations.setPruneDryRun(options.dryRun);
        operations.setDrillFile(options.drillFile);
        operations.setRestoreRequest(options.restore);
        operations.setUndoRequest(options.undo);
        operations.setOffsiteRequest({options.identity, options.fetchBackup, options.fetchFolder});
        // On stderr only: the log keeps the outcome, not each step.
        QObject::connect(&operations.restoreOperation(), &RestoreOperation::progress, run.get(),
                         [](qint64 read, qint64 total) {
                             std::fprintf(stderr, "restore: %lld%% (%lld of %lld bytes read)\n",
                                          total > 0 ? read * 100 / total : 100LL,
                                          static_cast<long long>(read),
                                          static_cast<long long>(total));
                         });
        run->runOnce(options.operation, std::move(done));
        return run;
    });
}

int runHeadless(const Settings &settings) {
    StderrReporter reporter;
    ConsoleRun run(settings, &reporter);
    ConsoleClock clock(run.operations(), systemNow);
    const Schedule schedule = Schedule::forSettings(settings);
    clock.setSchedule(schedule);
    const auto showNextRuns = [&schedule] { Log::write(schedule.nextRunsText(systemNow())); };
    QObject::connect(&run.operations(), &Operations::finished, &run, showNextRuns);
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(1000);
    QObject::connect(&timer, &QTimer::timeout, &clock, &ConsoleClock::tick);
    timer.start();
    quitOnTerminationSignals();
    Log::write(QStringLiteral("headless: clock and schedule running"));
    showNextRuns();
    run.startUnattended(clock);
    const int status = run.exec();
    Log::write(QStringLiteral("headless: stopped"));
    return status;
}

int runWindow(const Settings &settings) {
    ConsoleRun run(settings, nullptr);
    frmMain window(frmMain::shippedDefinition(), settings, run.operations(), systemNow);
    run.operations().setReporter(&window);
    window.show();
    for (const QString &problem : Monitoring::settingProblems(settings))
        window.notice(problem);
    run.startUnattended(window.clock());
    if (const QString problem = settings.problems.value(QStringLiteral("schedule/verify"));
        !problem.isEmpty())
        window.notice(problem);
    quitOnTerminationSignals();
    return run.exec();
}

// What the log should say of the settings before anything runs.
void logSettingWarnings(const Settings &settings) {
    if (settings.usesDefaultPassword())
        Log::write(
            QStringLiteral("warning: the database password is the built-in default, which "
                           "anyone who has read the program knows: set database/password "
                           "in %1")
                .arg(settings.path.isEmpty() ? QStringLiteral("a settings file") : settings.path));
    if (settings.passwordReadableByOthers)
        Log::write(QStringLiteral("warning: %1 holds the database password and other users may "
                                  "read it; make it private (chmod 600)")
                       .arg(settings.path));
    for (const QString &problem : settings.problemsIn({QStringLiteral("alert")}))
        Log::write(QStringLiteral("warning: %1; --run status answers UNKNOWN for the backup's "
                                  "age")
                       .arg(problem));
    for (const QString &problem : Monitoring::settingProblems(settings))
        Log::write(QStringLiteral("warning: %1").arg(problem));
    if (const QString problem = settings.problems.value(QStringLiteral("schedule/verify"));
        !problem.isEmpty())
        Log::write(QStringLiteral("warning: %1; the weekly check of the backups does not run")
                       .arg(problem));
}

// What consoles and runs that were killed left behind goes before anything else starts: the
// option files of their tools, the temporary accounts of their restores (they may change a
// database), the partial files in the backup folder, the throwaway servers of their drills.
// The part of an undo record is kept instead: the rows its run committed are what undo needs.
void cleanUpAfterEndedConsoles(const Settings &settings) {
    removeAbandonedOptionFiles();
    RestoreAccount::removeAbandoned(settings);
    if (!settings.backupFolder.isEmpty()) {
        removeLeftovers(settings.backupFolder);
        UndoWriter::sealKilledRuns(UndoFiles::folderOf(settings.backupFolder));
    }
    if (!settings.backupFolder.isEmpty() || !settings.drill.workFolder.isEmpty())
        ScratchServer::removeAbandoned(DrillOperation::workFolder(settings));
}

} // namespace

int runConsole(int argc, char **argv) {
    QCoreApplication::setApplicationName(QStringLiteral("server-console"));
    QCoreApplication::setApplicationVersion(QStringLiteral(SC_VERSION));
    // Options are read before the application object exists: only the window needs a display.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const std::variant<Options, OptionsExit> parsed = parseOptions(arguments);
    if (const auto *exit = std::get_if<OptionsExit>(&parsed)) {
        std::fputs(qPrintable(exit->text), exit->status == 0 ? stdout : stderr);
        return exit->status;
    }
    const Options &options = std::get<Options>(parsed);
    using Mode = Options::Mode;

    std::unique_ptr<QCoreApplication> app;
    if (options.mode == Mode::Window)
        app = std::make_unique<QApplication>(argc, argv);
    else
        app = std::make_unique<QCoreApplication>(argc, argv);

    QString error;
    const Settings settings = Settings::load(Settings::locate(options.config), &error);
    if (!error.isEmpty()) {
        std::fprintf(stderr, "server-console: %s\n", qPrintable(error));
        return options.mode == Mode::Status ? int(Health::Unknown) : 2;
    }
    // The health check changes nothing, not even the log: it only reads.
    if (options.mode == Mode::Status)
        return runStatus(settings, options.json);
    // The list only reads, as the health check.
    if (options.listUndo) {
        if (settings.backupFolder.isEmpty()) {
            std::fputs("server-console: no backup folder is set (backup/folder): there are no "
                       "undo records\n",
                       stderr);
            return 1;
        }
        std::fputs(qPrintable(listUndoRecords(UndoFiles::folderOf(settings.backupFolder))), stdout);
        return 0;
    }
    if (!Log::open(settings.logFile, &error))
        std::fprintf(stderr, "server-console: the log: %s\n", qPrintable(error));
    logSettingWarnings(settings);
    adoptSharedJournal(settings);

    // Before anything else is touched: a second console leaves the first one's files alone.
    RunLock consoleLock(RunLock::pathFor(settings.journalFile, QStringLiteral("console")));
    if (options.mode != Mode::Run && !lockConsole(consoleLock, settings))
        return 2;
    cleanUpAfterEndedConsoles(settings);

    if (options.mode == Mode::Run)
        return runOperation(settings, options);
    return options.mode == Mode::Headless ? runHeadless(settings) : runWindow(settings);
}

} // namespace sc
