#include "app/CommandLine.h"

#include "app/MaintenanceOperations.h"
#include "app/Monitoring.h"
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
#include "core/CatchUp.h"
#include "core/ConsoleClock.h"
#include "core/HealthCheck.h"
#include "core/Journal.h"
#include "core/Log.h"
#include "core/RunLock.h"
#include "core/Settings.h"
#include "core/SharedJournal.h"
#include "core/StateFile.h"
#include "db/DatabaseSurvey.h"
#include "ui/frmMain.h"

#include <QApplication>
#include <QCommandLineParser>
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

// Every start and outcome of operations goes into the journal; a record that cannot be
// written is a log line, never a stop.
void keepJournal(Operations &operations, const Settings &settings) {
    QObject::connect(&operations, &Operations::recorded, &operations,
                     [journal = Journal::of(settings)](const RunRecord &record) {
                         QString error;
                         if (!journal.append(record, &error))
                             Log::write(QStringLiteral("journal: %1").arg(error));
                     });
}

QDateTime localNow() { return QDateTime::currentDateTime(); }

// Runs, with the trigger "catch-up", the scheduled runs the journal says were missed: at the
// start (jumpedFrom empty) or after the clock jumped forward from jumpedFrom.
void catchUp(MaintenanceOperations &operations, const Settings &settings,
             std::optional<QDateTime> jumpedFrom = std::nullopt) {
    const QDateTime now = localNow();
    const RunHistory history(Journal::of(settings).read());
    for (Operation op : missedRuns(history, catchUpEntries(settings), now,
                                   Schedule::daily().graceSeconds(), jumpedFrom)) {
        if (operations.isRunning(op))
            continue;
        Log::write(
            QStringLiteral("%1: missed at its scheduled time; catching up").arg(operationName(op)));
        operations.run(op, RunRecord::Trigger::CatchUp);
    }
}

// The catch-up at the start and after every jump of the clock.
void catchUpNowAndAfterJumps(MaintenanceOperations &operations, const Settings &settings,
                             const ConsoleClock &clock) {
    QObject::connect(&clock, &ConsoleClock::jumped, &operations,
                     [&operations, &settings](const QDateTime &from, const QDateTime &to) {
                         Log::write(QStringLiteral("clock: jumped forward by %1 s, from %2")
                                        .arg(from.secsTo(to))
                                        .arg(from.toString(Qt::ISODate)));
                         catchUp(operations, settings, from);
                     });
    catchUp(operations, settings);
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
    if (!settings.backupFolder.isEmpty())
        for (const QString &name : BackupFiles::backupsIn(settings.backupFolder))
            if (QString error;
                const auto manifest = manifestOf(settings.backupFolder, name, &error))
                facts.manifestTimes.insert(name, manifest->started);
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
                             localNow(), backupFacts(settings));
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

// One operation of the command line, journaled and monitored like the console's.
class CommandLineRun : public QObject {
public:
    CommandLineRun(const Settings &settings, Reporter &reporter) : operations(settings, &reporter) {
        keepJournal(operations, settings); // before the monitoring, which reads the journal
        monitoring.emplace(settings, operations, localNow);
    }
    MaintenanceOperations operations;
    std::optional<Monitoring> monitoring;
};

int runOperation(const Settings &settings, Operation op, bool dryRun, const QString &file) {
    StderrReporter reporter;
    return runToEnd(operationName(op), [&](std::function<void(bool)> done) {
        auto run = std::make_unique<CommandLineRun>(settings, reporter);
        run->operations.setPruneDryRun(dryRun);
        run->operations.setDrillFile(file);
        // A backup is done once the drill that follows it is (and the prune after that), a
        // verify once the drills it started are, and the outcome's notifications have gone out
        // (each is time-bounded). The drills a verify starts tell their own outcome.
        const bool drillFollows =
            op == Operation::Backup && DrillOperation::skipReason(settings).isEmpty();
        auto ok = std::make_shared<bool>(true);
        QObject::connect(&run->operations, &Operations::finished, run.get(),
                         [op, drillFollows, ok, done, self = run.get()](Operation o, bool success) {
                             if (o != op && o != Operation::Drill)
                                 return;
                             if (o == op || op == Operation::Backup)
                                 *ok = *ok && success;
                             if (o == Operation::Backup && success && drillFollows)
                                 return;
                             if (self->operations.drillsPending())
                                 return;
                             if (!self->monitoring->isBusy()) {
                                 done(*ok);
                                 return;
                             }
                             QObject::connect(
                                 &self->monitoring->notifier(), &Notifier::idle, self,
                                 [ok, done] { done(*ok); }, Qt::SingleShotConnection);
                         });
        run->operations.run(op, RunRecord::Trigger::CommandLine);
        return run;
    });
}

// A restore from the command line: journaled, and never two at once (the restore lock next to
// the journal).
int runRestore(const Settings &settings, const RestoreOperation::Request &request) {
    RunLock lock(RunLock::pathFor(settings.journalFile, QStringLiteral("restore")));
    if (QString holder, error; !lock.tryLock(&holder, &error)) {
        const QString reason = error.isEmpty()
                                   ? QStringLiteral("another restore is running: %1").arg(holder)
                                   : QStringLiteral("cannot take the restore lock: %1").arg(error);
        Log::write(QStringLiteral("restore: refused: %1").arg(reason));
        std::fprintf(stderr, "restore: failed: %s\n", qPrintable(reason));
        return 1;
    }
    const Journal journal = Journal::of(settings);
    const auto record = [&journal](RunRecord record) {
        record.operation = QStringLiteral("restore");
        record.trigger = RunRecord::Trigger::CommandLine;
        if (QString error; !journal.append(record, &error))
            Log::write(QStringLiteral("journal: %1").arg(error));
    };
    return runToEnd(QStringLiteral("restore"), [&](std::function<void(bool)> done) {
        auto restore = std::make_unique<RestoreOperation>(
            settings, localNow, [&settings](const QString &database, QString *error) {
                return tablesIn(settings.database, database, error);
            });
        // On stderr only: the log keeps the outcome, not each step.
        QObject::connect(restore.get(), &RestoreOperation::progress, restore.get(),
                         [](qint64 read, qint64 total) {
                             std::fprintf(stderr, "restore: %lld%% (%lld of %lld bytes read)\n",
                                          total > 0 ? read * 100 / total : 100LL,
                                          static_cast<long long>(read),
                                          static_cast<long long>(total));
                         });
        QObject::connect(restore.get(), &RestoreOperation::finished, restore.get(),
                         [record, done, restore = restore.get()](bool ok) {
                             RunRecord outcome;
                             outcome.time = localNow();
                             outcome.event = RunRecord::Event::Outcome;
                             outcome.ok = ok;
                             outcome.reason = restore->reason();
                             outcome.file = restore->file();
                             if (restore->started().isValid())
                                 outcome.durationMs = restore->started().msecsTo(outcome.time);
                             record(outcome);
                             done(ok);
                         });
        RunRecord start;
        start.time = localNow();
        start.file = request.file;
        record(start);
        restore->run(request);
        return restore;
    });
}

int runHeadless(const Settings &settings) {
    StderrReporter reporter;
    MaintenanceOperations operations(settings, &reporter);
    keepJournal(operations, settings);
    Monitoring monitoring(settings, operations, localNow);
    ConsoleClock clock(operations, localNow);
    const Schedule schedule = Schedule::forSettings(settings);
    clock.setSchedule(schedule);
    const auto showNextRuns = [&schedule] { Log::write(schedule.nextRunsText(localNow())); };
    QObject::connect(&operations, &Operations::finished, &operations, showNextRuns);
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(1000);
    QObject::connect(&timer, &QTimer::timeout, &clock, &ConsoleClock::tick);
    timer.start();
    quitOnTerminationSignals();
    Log::write(QStringLiteral("headless: clock and schedule running"));
    showNextRuns();
    catchUpNowAndAfterJumps(operations, settings, clock);
    operations.drillUndrilled(RunRecord::Trigger::CatchUp);
    monitoring.watchBackupAge();
    const int status = QCoreApplication::exec();
    monitoring.finishDeliveries();
    Log::write(QStringLiteral("headless: stopped"));
    return status;
}

int runWindow(const Settings &settings) {
    MaintenanceOperations operations(settings);
    keepJournal(operations, settings);
    Monitoring monitoring(settings, operations, localNow);
    frmMain window(frmMain::shippedDefinition(), settings, operations, localNow);
    operations.setReporter(&window);
    window.show();
    for (const QString &problem : Monitoring::settingProblems(settings))
        window.notice(problem);
    catchUpNowAndAfterJumps(operations, settings, window.clock());
    operations.drillUndrilled(RunRecord::Trigger::CatchUp);
    monitoring.watchBackupAge();
    if (const QString problem = settings.problems.value(QStringLiteral("schedule/verify"));
        !problem.isEmpty())
        window.notice(problem);
    quitOnTerminationSignals();
    const int status = QApplication::exec();
    monitoring.finishDeliveries();
    return status;
}

} // namespace

int runConsole(int argc, char **argv) {
    // Options are read before the application object exists: only the window needs a display.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    QCoreApplication::setApplicationName(QStringLiteral("server-console"));
    QCoreApplication::setApplicationVersion(QStringLiteral(SC_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Maintenance console for the hospital database: a clock, a daily backup "
                       "at 18:04:00 and a daily check and repair at 08:15:00."));
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption versionOption = parser.addVersionOption();
    const QCommandLineOption configOption(QStringLiteral("config"),
                                          QStringLiteral("Read the settings from <file>."),
                                          QStringLiteral("file"));
    const QCommandLineOption headlessOption(
        QStringLiteral("headless"),
        QStringLiteral("Run the clock and the schedule without a window until SIGTERM, "
                       "SIGINT or SIGHUP."));
    const QCommandLineOption runOption(
        QStringLiteral("run"),
        QStringLiteral("Run one operation without a window and exit with its outcome (0 done, 1 "
                       "failed, 128+N stopped by signal N): backup, repair, stock-reset, "
                       "cleanup, lab-restore, prune, verify, restore FILE, or drill FILE (load "
                       "the backup FILE into a throwaway server and check it). Or 'status': "
                       "print the health checks for monitoring and exit 0 OK, 1 WARNING, 2 "
                       "CRITICAL or 3 UNKNOWN."),
        QStringLiteral("operation"));
    const QCommandLineOption dryRunOption(
        QStringLiteral("dry-run"),
        QStringLiteral("With --run prune: say what would be removed and why, remove nothing."));
    const QCommandLineOption intoOption(
        QStringLiteral("into"),
        QStringLiteral("With --run restore: load the backup into the database <name> (default: "
                       "a new database <database>_restore_<stamp>)."),
        QStringLiteral("name"));
    const QCommandLineOption replaceOption(
        QStringLiteral("replace"),
        QStringLiteral("With --run restore: restore into a database that holds tables."));
    const QCommandLineOption iKnowOption(
        QStringLiteral("i-know"),
        QStringLiteral("With --run restore --replace: allow the live database as the target."));
    const QCommandLineOption forceOption(
        QStringLiteral("force"),
        QStringLiteral("With --run restore: restore a file that has no manifest, without the "
                       "checks of its database and SHA-256."));
    const QCommandLineOption jsonOption(
        QStringLiteral("json"), QStringLiteral("With --run status: print one JSON object."));
    parser.addOptions({configOption, headlessOption, runOption, dryRunOption, jsonOption,
                       intoOption, replaceOption, iKnowOption, forceOption});

    if (!parser.parse(arguments)) {
        std::fprintf(stderr, "server-console: %s\nTry 'server-console --help'.\n",
                     qPrintable(parser.errorText()));
        return 2;
    }
    if (parser.isSet(helpOption)) {
        std::fputs(qPrintable(parser.helpText().replace(QStringLiteral("<executable_name>"),
                                                        QStringLiteral("server-console"))),
                   stdout);
        return 0;
    }
    if (parser.isSet(versionOption)) {
        std::printf("server-console %s\n", SC_VERSION);
        return 0;
    }
    const QString runName = parser.value(runOption);
    const bool status = runName == QLatin1String("status");
    const bool restore = runName == QLatin1String("restore");
    std::optional<Operation> op;
    if (parser.isSet(runOption) && !status && !restore) {
        op = operationFromName(parser.value(runOption));
        if (!op) {
            std::fprintf(stderr, "server-console: unknown operation '%s' for --run\n",
                         qPrintable(parser.value(runOption)));
            return 2;
        }
    }
    // A drill and a restore name the backup they work on.
    QStringList positional = parser.positionalArguments();
    QString file;
    if (restore || op == Operation::Drill) {
        if (positional.isEmpty()) {
            std::fprintf(stderr, "server-console: --run %s needs the backup file: --run %s FILE\n",
                         qPrintable(runName), qPrintable(runName));
            return 2;
        }
        file = positional.takeFirst();
    }
    if (!positional.isEmpty()) {
        std::fprintf(stderr, "server-console: unexpected argument '%s'\n",
                     qPrintable(positional.first()));
        return 2;
    }

    if (parser.isSet(dryRunOption) && op != Operation::Prune) {
        std::fprintf(stderr, "server-console: --dry-run goes only with --run prune\n");
        return 2;
    }
    for (const QCommandLineOption &option : {intoOption, replaceOption, iKnowOption, forceOption})
        if (parser.isSet(option) && !restore) {
            std::fprintf(stderr, "server-console: --%s goes only with --run restore\n",
                         qPrintable(option.names().first()));
            return 2;
        }
    if (parser.isSet(iKnowOption) && !parser.isSet(replaceOption)) {
        std::fprintf(stderr, "server-console: --i-know goes only with --replace\n");
        return 2;
    }
    if (parser.isSet(intoOption)) {
        if (const QString problem = RestoreLoad::databaseNameProblem(parser.value(intoOption));
            !problem.isEmpty()) {
            std::fprintf(stderr, "server-console: --into: %s\n", qPrintable(problem));
            return 2;
        }
    }

    if (parser.isSet(jsonOption) && !status) {
        std::fprintf(stderr, "server-console: --json goes only with --run status\n");
        return 2;
    }

    std::unique_ptr<QCoreApplication> app;
    if (op || status || restore || parser.isSet(headlessOption))
        app = std::make_unique<QCoreApplication>(argc, argv);
    else
        app = std::make_unique<QApplication>(argc, argv);

    QString error;
    const Settings settings = Settings::load(Settings::locate(parser.value(configOption)), &error);
    if (!error.isEmpty()) {
        std::fprintf(stderr, "server-console: %s\n", qPrintable(error));
        return status ? int(Health::Unknown) : 2;
    }
    // The health check changes nothing, not even the log: it only reads.
    if (status)
        return runStatus(settings, parser.isSet(jsonOption));
    if (!Log::open(settings.logFile, &error))
        std::fprintf(stderr, "server-console: the log: %s\n", qPrintable(error));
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
    adoptSharedJournal(settings);
    // Before anything else is touched: a second console leaves the first one's files alone.
    RunLock consoleLock(RunLock::pathFor(settings.journalFile, QStringLiteral("console")));
    if (!op && !restore && !lockConsole(consoleLock, settings))
        return 2;
    removeAbandonedOptionFiles();
    // The temporary accounts of restores whose console was killed: they may change a database.
    RestoreAccount::removeAbandoned(settings);

    if (const QString problem = settings.problems.value(QStringLiteral("schedule/verify"));
        !problem.isEmpty())
        Log::write(QStringLiteral("warning: %1; the weekly check of the backups does not run")
                       .arg(problem));
    // What runs that were killed left in the backup folder goes before anything else starts.
    if (!settings.backupFolder.isEmpty())
        removeLeftovers(settings.backupFolder);
    // And the throwaway servers of drills that a console's end cut short.
    if (!settings.backupFolder.isEmpty() || !settings.drill.workFolder.isEmpty())
        ScratchServer::removeAbandoned(DrillOperation::workFolder(settings));

    if (op)
        return runOperation(settings, *op, parser.isSet(dryRunOption), file);
    if (restore)
        return runRestore(settings, {file, parser.value(intoOption), parser.isSet(replaceOption),
                                     parser.isSet(iKnowOption), parser.isSet(forceOption)});
    if (parser.isSet(headlessOption))
        return runHeadless(settings);
    return runWindow(settings);
}

} // namespace sc
