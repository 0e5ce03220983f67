#include "app/CommandLine.h"

#include "app/MaintenanceOperations.h"
#include "app/StderrReporter.h"
#include "app/UnixSignals.h"
#include "backup/DrillOperation.h"
#include "backup/Leftovers.h"
#include "backup/RestoreOperation.h"
#include "backup/ScratchServer.h"
#include "backup/ToolOptionFile.h"
#include "core/ConsoleClock.h"
#include "core/Log.h"
#include "core/Settings.h"
#include "db/DatabaseSurvey.h"
#include "ui/frmMain.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QEventLoop>
#include <QFont>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>

namespace sc {

namespace {

// The window's fonts keep their names; these are the installed look-alikes.
void installFontSubstitutes() {
    QFont::insertSubstitutions(QStringLiteral("Century Gothic"),
                               {QStringLiteral("URW Gothic"), QStringLiteral("DejaVu Sans")});
    QFont::insertSubstitutions(QStringLiteral("Tahoma"), {QStringLiteral("DejaVu Sans")});
}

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

int runOperation(const Settings &settings, Operation op, bool dryRun, const QString &drillFile) {
    StderrReporter reporter;
    // A backup is done once the drill that follows it is.
    const bool drillFollows =
        op == Operation::Backup && DrillOperation::skipReason(settings).isEmpty();
    return runToEnd(operationName(op), [&](std::function<void(bool)> done) {
        auto operations = std::make_unique<MaintenanceOperations>(settings, &reporter);
        operations->setPruneDryRun(dryRun);
        operations->setDrillFile(drillFile);
        auto ok = std::make_shared<bool>(false);
        QObject::connect(operations.get(), &Operations::finished, operations.get(),
                         [done, op, drillFollows, ok](Operation o, bool success) {
                             if (o != op && o != Operation::Drill)
                                 return;
                             *ok = o == op ? success : *ok && success;
                             if (o != Operation::Backup || !success || !drillFollows)
                                 done(*ok);
                         });
        operations->run(op);
        return operations;
    });
}

int runRestore(const Settings &settings, const RestoreOperation::Request &request) {
    return runToEnd(QStringLiteral("restore"), [&](std::function<void(bool)> done) {
        auto restore = std::make_unique<RestoreOperation>(
            settings, [] { return QDateTime::currentDateTime(); },
            [&settings](const QString &database, QString *error) {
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
        QObject::connect(restore.get(), &RestoreOperation::finished, restore.get(), done);
        restore->run(request);
        return restore;
    });
}

int runHeadless(const Settings &settings) {
    StderrReporter reporter;
    MaintenanceOperations operations(settings, &reporter);
    ConsoleClock clock(operations, [] { return QDateTime::currentDateTime(); });
    clock.setSchedule(Schedule::forSettings(settings));
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(1000);
    QObject::connect(&timer, &QTimer::timeout, &clock, &ConsoleClock::tick);
    timer.start();
    quitOnTerminationSignals();
    Log::write(QStringLiteral("headless: clock and schedule running"));
    const int status = QCoreApplication::exec();
    Log::write(QStringLiteral("headless: stopped"));
    return status;
}

int runWindow(const Settings &settings) {
    installFontSubstitutes();
    MaintenanceOperations operations(settings);
    frmMain window(frmMain::shippedDefinition(), settings, operations,
                   [] { return QDateTime::currentDateTime(); });
    operations.setReporter(&window);
    window.show();
    if (const QString problem = settings.problems.value(QStringLiteral("schedule/verify"));
        !problem.isEmpty())
        window.notice(problem);
    quitOnTerminationSignals();
    return QApplication::exec();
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
                       "the backup FILE into a throwaway server and check it)."),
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
    parser.addOptions({configOption, headlessOption, runOption, dryRunOption, intoOption,
                       replaceOption, iKnowOption, forceOption});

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
    const bool restore = parser.value(runOption) == QLatin1String("restore");
    const bool drill = parser.value(runOption) == QLatin1String("drill");
    const QStringList positional = parser.positionalArguments();
    if (positional.size() > (restore || drill ? 1 : 0)) {
        std::fprintf(stderr, "server-console: unexpected argument '%s'\n",
                     qPrintable(positional.last()));
        return 2;
    }
    if (drill && positional.isEmpty()) {
        std::fprintf(stderr, "server-console: --run drill needs the backup file: --run drill "
                             "FILE\n");
        return 2;
    }
    if (restore && positional.isEmpty()) {
        std::fprintf(stderr, "server-console: --run restore needs the backup: --run restore "
                             "FILE\n");
        return 2;
    }
    std::optional<Operation> op;
    if (parser.isSet(runOption) && !restore) {
        op = operationFromName(parser.value(runOption));
        if (!op) {
            std::fprintf(stderr, "server-console: unknown operation '%s' for --run\n",
                         qPrintable(parser.value(runOption)));
            return 2;
        }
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

    std::unique_ptr<QCoreApplication> app;
    if (op || restore || parser.isSet(headlessOption))
        app = std::make_unique<QCoreApplication>(argc, argv);
    else
        app = std::make_unique<QApplication>(argc, argv);

    QString error;
    const Settings settings = Settings::load(Settings::locate(parser.value(configOption)), &error);
    if (!error.isEmpty()) {
        std::fprintf(stderr, "server-console: %s\n", qPrintable(error));
        return 2;
    }
    if (!Log::open(settings.logFile, &error))
        std::fprintf(stderr, "server-console: cannot open the log %s: %s\n",
                     qPrintable(settings.logFile), qPrintable(error));
    if (settings.passwordReadableByOthers)
        Log::write(QStringLiteral("warning: %1 holds the database password and other users may "
                                  "read it; make it private (chmod 600)")
                       .arg(settings.path));
    removeAbandonedOptionFiles();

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
        return runOperation(settings, *op, parser.isSet(dryRunOption),
                            drill ? positional.first() : QString());
    if (restore)
        return runRestore(settings, {positional.first(), parser.value(intoOption),
                                     parser.isSet(replaceOption), parser.isSet(iKnowOption),
                                     parser.isSet(forceOption)});
    if (parser.isSet(headlessOption))
        return runHeadless(settings);
    return runWindow(settings);
}

} // namespace sc
