#include "ConsoleProcess.h"
#include "core/RunLock.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTimeZone>
#include <csignal>
#include <gtest/gtest.h>

namespace sc {
namespace {

using test::ConsoleFolder;

RunRecord record(const char *operation, const QDateTime &time, bool ok, const QString &file = {}) {
    RunRecord r;
    r.operation = QLatin1String(operation);
    r.event = RunRecord::Event::Outcome;
    r.time = time;
    r.ok = ok;
    r.reason = ok ? QString() : QStringLiteral("it broke");
    r.file = file;
    r.size = ok && !file.isEmpty() ? 1000 : -1;
    return r;
}

struct StatusCase {
    const char *name;
    double backupHoursAgo; // < 0: no backup in the journal
    bool drillFails;       // a drill of that backup failed afterwards
    const char *extra;     // INI text
    int code;
    const char *says;
};

void PrintTo(const StatusCase &c, std::ostream *os) { *os << c.name; }

class StatusCommand : public ::testing::TestWithParam<StatusCase> {};

// --run status needs neither display nor server: the settings name a server that is not
// there. A console is running (this test holds its lock), so only the journal decides.
TEST_P(StatusCommand, ExitsWithTheMonitoringCode) {
    const StatusCase &c = GetParam();
    ConsoleFolder folder;
    // A password of its own: the built-in one is a warning of its own (see below).
    folder.writeConfig({}, QByteArray("[database]\nsocket=/nonexistent/mysqld.sock\npassword=p\n") +
                               c.extra);
    RunLock console(RunLock::pathFor(folder.journal().path(), QStringLiteral("console")));
    QString holder;
    ASSERT_TRUE(console.tryLock(&holder)) << holder.toStdString();
    const QDateTime now = QDateTime::currentDateTime();
    ASSERT_TRUE(folder.journal().append(record("repair", now.addSecs(-3600), true)));
    if (c.backupHoursAgo >= 0) {
        const QString file = folder.path(QStringLiteral("backups/BACKUP1.sql"));
        // The health check counts only a backup that is still there.
        QFile backup(file);
        ASSERT_TRUE(backup.open(QIODevice::WriteOnly));
        backup.close();
        ASSERT_TRUE(folder.journal().append(
            record("backup", now.addSecs(qint64(-c.backupHoursAgo * 3600)), true, file)));
        if (c.drillFails) {
            ASSERT_TRUE(folder.journal().append(record("drill", now.addSecs(-60), false, file)));
        }
    }

    QByteArray text; // the output without --json
    for (const bool json : {false, true}) {
        SCOPED_TRACE(json);
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        process.setProcessEnvironment(env);
        QStringList arguments = {QStringLiteral("--config"), folder.config(),
                                 QStringLiteral("--run"), QStringLiteral("status")};
        if (json)
            arguments.append(QStringLiteral("--json"));
        process.start(QStringLiteral(SC_CONSOLE_BINARY), arguments);
        ASSERT_TRUE(process.waitForFinished(10000));
        const QByteArray out = process.readAllStandardOutput();
        EXPECT_EQ(process.exitCode(), c.code)
            << out.constData() << process.readAllStandardError().constData();
        if (!json) {
            text = out;
            EXPECT_TRUE(out.contains(c.says)) << out.constData();
            EXPECT_EQ(out.count('\n'), 5) << out.constData();
            EXPECT_TRUE(out.contains("console OK: console running: process " +
                                     QByteArray::number(QCoreApplication::applicationPid())))
                << out.constData();
            continue;
        }
        // The same checks as one object.
        const QJsonObject o = QJsonDocument::fromJson(out).object();
        EXPECT_EQ(o.value("code").toInt(-1), c.code) << out.constData();
        QByteArray lines;
        for (const QJsonValue &check : o.value("checks").toArray())
            lines += QStringLiteral("%1 %2: %3\n")
                         .arg(check["name"].toString(), check["status"].toString(),
                              check["text"].toString())
                         .toUtf8();
        EXPECT_EQ(lines, text);
    }
    EXPECT_FALSE(QFile::exists(folder.path(QStringLiteral("console.log"))))
        << "the health check only reads";
}

INSTANTIATE_TEST_SUITE_P(
    Journals, StatusCommand,
    ::testing::Values(StatusCase{"Fresh", 2, false, "", 0, "backup OK: newest good backup"},
                      StatusCase{"Backup27HoursOld", 27, false, "", 1, "backup WARNING"},
                      StatusCase{"Backup51HoursOld", 51, false, "", 2, "backup CRITICAL"},
                      StatusCase{"FailedDrill", 2, true, "", 2, "drill CRITICAL"},
                      StatusCase{"NoBackup", -1, false, "", 2, "no good backup"},
                      StatusCase{"ThresholdNotANumber", 2, false,
                                 "[alert]\nbackup_critical_hours=two days\n", 3,
                                 "alert/backup_critical_hours='two days' is not a whole number"},
                      StatusCase{"ThresholdsOfTheSettings", 2, false,
                                 "[alert]\nbackup_warning_hours=1\n", 1, "backup WARNING"}),
    [](const auto &info) { return std::string(info.param.name); });

// One backup made with the clock a year ahead, then three failed backups: a clock problem and
// no good backup, never "OK" with a negative age.
TEST(StatusCommandClock, ABackupDatedAheadIsAClockProblemNotAFreshBackup) {
    ConsoleFolder folder;
    folder.writeConfig({}, "[database]\nsocket=/nonexistent/mysqld.sock\n");
    const QDateTime now = QDateTime::currentDateTime();
    const QString file = folder.path(QStringLiteral("backups/BACKUP1.sql"));
    QFile backup(file);
    ASSERT_TRUE(backup.open(QIODevice::WriteOnly));
    backup.close();
    ASSERT_TRUE(folder.journal().append(record("backup", now.addSecs(8759 * 3600), true, file)));
    for (int day = 3; day >= 1; --day)
        ASSERT_TRUE(folder.journal().append(record("backup", now.addDays(-day), false)));
    QProcess process;
    folder.start(process, {QStringLiteral("--run"), QStringLiteral("status")});
    ASSERT_TRUE(process.waitForFinished(10000));
    const QByteArray out = process.readAllStandardOutput();
    EXPECT_EQ(process.exitCode(), 2) << out.constData();
    EXPECT_TRUE(out.contains("backup CRITICAL: no good backup in the journal; clock problem: 1 "
                             "journal record(s) dated after now"))
        << out.constData();
    EXPECT_FALSE(out.contains("(-")) << out.constData();
}

// A settings file that cannot be used: UNKNOWN, saying why; monitoring must not read it as
// a critical console.
TEST(StatusCommandTest, UnusableSettingsAreUnknown) {
    ConsoleFolder folder;
    QProcess process;
    folder.start(process, {QStringLiteral("--run"), QStringLiteral("status")});
    // No console.conf was written.
    ASSERT_TRUE(process.waitForFinished(10000));
    EXPECT_EQ(process.exitCode(), 3);
    EXPECT_TRUE(process.readAllStandardError().contains(folder.config().toUtf8()));

    // A journal that cannot be read is no news of the backups, good or bad.
    folder.writeConfig({});
    ASSERT_TRUE(QDir().mkpath(folder.journal().path()));
    QProcess unreadable;
    folder.start(unreadable, {QStringLiteral("--run"), QStringLiteral("status")});
    ASSERT_TRUE(unreadable.waitForFinished(10000));
    EXPECT_EQ(unreadable.exitCode(), 3);
    EXPECT_TRUE(unreadable.readAllStandardOutput().contains("journal UNKNOWN: cannot read"));

    QProcess json;
    json.start(QStringLiteral(SC_CONSOLE_BINARY), {QStringLiteral("--json")});
    ASSERT_TRUE(json.waitForFinished(10000));
    EXPECT_EQ(json.exitCode(), 2);
    EXPECT_TRUE(json.readAllStandardError().contains("--json goes only with --run status"));
}

// While the database password is the built-in one, the log at the start and --run status say
// so; an own password silences both.
TEST(StatusCommandTest, TheBuiltInPasswordIsAWarning) {
    for (const bool own : {false, true}) {
        SCOPED_TRACE(own ? "own password" : "built-in password");
        ConsoleFolder folder;
        folder.writeConfig({}, own ? "[database]\npassword=own\n" : "");
        RunLock console(RunLock::pathFor(folder.journal().path(), QStringLiteral("console")));
        QString holder;
        ASSERT_TRUE(console.tryLock(&holder)) << holder.toStdString();
        const QDateTime now = QDateTime::currentDateTime();
        // A backup in the folder, and there: the backup check is OK.
        const QString backup = folder.path(QStringLiteral("backups/b.sql"));
        QFile(backup).open(QIODevice::WriteOnly);
        ASSERT_TRUE(folder.journal().append(record("backup", now.addSecs(-3600), true, backup)));
        QProcess status;
        folder.start(status, {QStringLiteral("--run"), QStringLiteral("status")});
        ASSERT_TRUE(status.waitForFinished(10000));
        const QByteArray out = status.readAllStandardOutput();
        const QByteArray warning = "password WARNING: the database password is the built-in "
                                   "default: set database/password in the settings file\n";
        EXPECT_EQ(out.contains(warning), !own) << out.constData();
        EXPECT_EQ(status.exitCode(), own ? 0 : 1) << out.constData();

        QProcess prune;
        folder.start(
            prune, {QStringLiteral("--run"), QStringLiteral("prune"), QStringLiteral("--dry-run")});
        ASSERT_TRUE(prune.waitForFinished(30000));
        QFile log(folder.path(QStringLiteral("console.log")));
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        EXPECT_EQ(log.readAll().contains("warning: the database password is the built-in default, "
                                         "which anyone who has read the program knows: set "
                                         "database/password in " +
                                         folder.config().toUtf8()),
                  !own);
    }
}

// A lock that cannot be taken for another reason than a running console says what failed:
// a folder where the lock goes, a state folder that cannot be made (root writes into any
// folder; a file where a folder must be stops root too).
TEST(ConsoleLockTest, ALockThatCannotBeTakenSaysWhy) {
    struct Case {
        const char *name;
        const char *journal; // state/journal, in the test's folder
        const char *folder;  // made in the test's folder; nullptr: none
        const char *file;    // likewise
        const char *says;
    };
    const Case cases[] = {
        {"lock_is_a_folder", "journal.jsonl", "console.lock", nullptr,
         "cannot take the console lock: cannot use %1/console.lock: it is a folder"},
        {"state_folder_in_a_file", "state/journal.jsonl", nullptr, "state",
         "cannot take the console lock: cannot create the folder %1/state: a file of that name "
         "is in the way"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ConsoleFolder folder;
        const QString root = QFileInfo(folder.config()).absolutePath();
        QFile config(folder.config());
        ASSERT_TRUE(config.open(QIODevice::WriteOnly));
        config.write("[database]\npassword=p\n[state]\njournal=" +
                     folder.path(QLatin1String(c.journal)).toUtf8() +
                     "\n[log]\nfile=" + folder.path(QStringLiteral("console.log")).toUtf8() + "\n");
        config.close();
        if (c.folder) {
            ASSERT_TRUE(QDir().mkpath(folder.path(QLatin1String(c.folder))));
        }
        if (c.file) {
            QFile file(folder.path(QLatin1String(c.file)));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        QProcess console;
        folder.start(console, {QStringLiteral("--headless")});
        ASSERT_TRUE(console.waitForFinished(10000));
        EXPECT_EQ(console.exitCode(), 2);
        const QByteArray err = console.readAllStandardError();
        EXPECT_TRUE(err.contains(QString::fromLatin1(c.says).arg(root).toUtf8()))
            << err.constData();
        EXPECT_FALSE(err.contains("another console")) << err.constData();
    }
}

// One console per settings: a second, window or headless, says which process holds the lock
// and exits 2; once the first has ended, even killed, the next one starts.
TEST(ConsoleLockTest, ASecondConsoleExitsTwoNamingTheFirst) {
    ConsoleFolder folder;
    folder.writeConfig({}, "[database]\nsocket=/nonexistent/mysqld.sock\n");
    QProcess first;
    folder.start(first, {QStringLiteral("--headless")});
    QByteArray seen;
    ASSERT_TRUE(ConsoleFolder::waitForError(first, seen, "next repair")) << seen.constData();
    // At start, the next run of each schedule entry.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("next backup \\d{4}-\\d\\d-\\d\\d 18:04:00, next "
                                                  "repair \\d{4}-\\d\\d-\\d\\d 08:15:00, next "
                                                  "verify \\d{4}-\\d\\d-\\d\\d 03:30:00"))
                    .match(QString::fromUtf8(seen))
                    .hasMatch())
        << seen.constData();

    for (const QStringList &mode : {QStringList{QStringLiteral("--headless")}, QStringList{}}) {
        SCOPED_TRACE(mode.join(' ').toStdString());
        QProcess second;
        folder.start(second, mode);
        ASSERT_TRUE(second.waitForFinished(10000));
        EXPECT_EQ(second.exitCode(), 2);
        const QByteArray err = second.readAllStandardError();
        EXPECT_TRUE(err.contains("another console is running with these settings: process " +
                                 QByteArray::number(first.processId())))
            << err.constData();
        EXPECT_TRUE(err.contains(folder.path(QStringLiteral("console.lock")).toUtf8()))
            << err.constData();
    }
    EXPECT_EQ(first.state(), QProcess::Running);

    first.kill(); // leaves its lock file behind
    first.waitForFinished();
    QProcess next;
    folder.start(next, {QStringLiteral("--headless")});
    seen.clear();
    EXPECT_TRUE(ConsoleFolder::waitForError(next, seen, "next repair")) << seen.constData();
    ::kill(pid_t(next.processId()), SIGTERM);
    ASSERT_TRUE(next.waitForFinished(10000));
    EXPECT_EQ(next.exitCode(), 0);
}

// --run beside a console is allowed, but not a second backup or restore at once: the run is
// refused with the holder's name, and the journal says so.
TEST(ConsoleLockTest, ABackupOrRestoreWhileAnotherRunsIsRefused) {
    const QStringList runs[] = {{QStringLiteral("backup")},
                                {QStringLiteral("restore"), QStringLiteral("a.sql")}};
    for (const QStringList &run : runs) {
        SCOPED_TRACE(run.first().toStdString());
        ConsoleFolder folder;
        folder.writeConfig({}, "[database]\nsocket=/nonexistent/mysqld.sock\n");
        RunLock console(RunLock::pathFor(folder.journal().path(), QStringLiteral("console")));
        RunLock held(RunLock::pathFor(folder.journal().path(), run.first()));
        QString holder;
        ASSERT_TRUE(console.tryLock(&holder));
        ASSERT_TRUE(held.tryLock(&holder));
        QProcess process;
        folder.start(process, QStringList{QStringLiteral("--run")} + run);
        ASSERT_TRUE(process.waitForFinished(10000));
        EXPECT_EQ(process.exitCode(), 1);
        const QString reason = QStringLiteral("another %1 is running: process %2")
                                   .arg(run.first())
                                   .arg(QCoreApplication::applicationPid());
        EXPECT_TRUE(process.readAllStandardError().contains(reason.toUtf8()));
        const QList<RunRecord> records = folder.journal().read();
        ASSERT_EQ(records.size(), 2);
        EXPECT_EQ(records[0].operation, run.first());
        EXPECT_EQ(records[1].event, RunRecord::Event::Outcome);
        EXPECT_FALSE(records[1].ok);
        EXPECT_TRUE(records[1].reason.startsWith(reason)) << records[1].reason.toStdString();
    }
}

struct CatchUpCase {
    const char *name;
    const char *lastBackup; // UTC; empty: an empty journal
    const char *startAt;    // UTC, the console's clock at its start
    bool catchesUp;
};

void PrintTo(const CatchUpCase &c, std::ostream *os) { *os << c.name; }

class CatchUpCommand : public ::testing::TestWithParam<CatchUpCase> {};

// The real program started with its clock set by faketime: a missed backup is run at once,
// really, with the trigger "catch-up"; otherwise nothing runs.
TEST_P(CatchUpCommand, RunsTheMissedBackupAtTheStart) {
    SC_REQUIRE_TEST_DATABASE(config);
    const CatchUpCase &c = GetParam();
    SC_REQUIRE_FAKETIME();
    ConsoleFolder folder;
    folder.writeConfig(config);
    if (*c.lastBackup) {
        const QDateTime when = QDateTime::fromString(QLatin1String(c.lastBackup), Qt::ISODate);
        ASSERT_TRUE(folder.journal().append(
            record("backup", QDateTime(when.date(), when.time(), QTimeZone::utc()), true,
                   folder.path(QStringLiteral("backups/BACKUP.sql")))));
    }
    QProcess console;
    folder.start(console, {QStringLiteral("--headless")},
                 QLatin1Char('@') + QLatin1String(c.startAt));
    QByteArray seen;
    ASSERT_TRUE(ConsoleFolder::waitForError(console, seen, "next repair")) << seen.constData();
    if (c.catchesUp) {
        // After the run (and the prune that follows a backup), the next runs again.
        EXPECT_TRUE(ConsoleFolder::waitForError(console, seen, "catching up"));
        seen = seen.mid(seen.indexOf("catching up"));
        EXPECT_TRUE(ConsoleFolder::waitForError(console, seen, "next backup", 60000))
            << seen.constData();
    } else
        EXPECT_FALSE(ConsoleFolder::waitForError(console, seen, "catching up", 2000))
            << seen.constData();
    ::kill(pid_t(console.processId()), SIGTERM);
    ASSERT_TRUE(console.waitForFinished(30000));

    QList<RunRecord> runs = folder.journal().read();
    if (*c.lastBackup)
        runs.removeFirst();
    if (!c.catchesUp) {
        EXPECT_TRUE(runs.isEmpty()) << seen.constData();
        return;
    }
    ASSERT_EQ(runs.size(), 2) << seen.constData();
    for (const RunRecord &r : runs) {
        EXPECT_EQ(r.operation, QStringLiteral("backup"));
        EXPECT_EQ(r.trigger, RunRecord::Trigger::CatchUp);
    }
    EXPECT_TRUE(runs[1].ok) << runs[1].reason.toStdString();
    EXPECT_TRUE(QFile::exists(runs[1].file)) << runs[1].file.toStdString();
    EXPECT_TRUE(runs[1].file.startsWith(folder.path(QStringLiteral("backups/BACKUP"))))
        << runs[1].file.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Starts, CatchUpCommand,
    ::testing::Values(
        CatchUpCase{"EmptyJournal", "", "2026-12-13 19:00:00", false},
        CatchUpCase{"BeforeTodays1804AfterYesterdays", "2026-12-12T18:05:10", "2026-12-13 07:00:00",
                    false},
        CatchUpCase{"YesterdaysMissed", "2026-12-11T18:05:10", "2026-12-13 07:00:00", true},
        CatchUpCase{"After1804WithoutTodays", "2026-12-12T18:05:10", "2026-12-13 19:00:00", true}),
    [](const auto &info) { return std::string(info.param.name); });

// The clock jumps forward over 18:04:00 while the console runs (a suspend): the backup the
// jump passed over is caught up at once; the schedule did not run it.
TEST(CatchUpCommandTest, AJumpOverTheBackupTimeCatchesItUp) {
    SC_REQUIRE_TEST_DATABASE(config);
    SC_REQUIRE_FAKETIME();
    ConsoleFolder folder;
    folder.writeConfig(config);
    ASSERT_TRUE(folder.journal().append(
        record("backup", QDateTime(QDate(2026, 12, 12), QTime(18, 5), QTimeZone::utc()), true,
               folder.path(QStringLiteral("backups/BACKUP.sql")))));
    // The clock as an offset from the real one, so that it runs on; rewriting the file (by a
    // rename, never half written) moves it.
    const QString clock = folder.path(QStringLiteral("clock"));
    const auto setClock = [&](const QDateTime &to) {
        const qint64 offset = QDateTime::currentDateTimeUtc().secsTo(to);
        QFile file(clock + QStringLiteral(".new"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write((offset >= 0 ? "+" : "") + QByteArray::number(offset) + '\n');
        file.close();
        QFile::remove(clock);
        ASSERT_TRUE(file.rename(clock));
    };
    setClock(QDateTime(QDate(2026, 12, 13), QTime(18, 2), QTimeZone::utc()));
    QProcess console;
    folder.start(console, {QStringLiteral("--headless")}, clock, true);
    QByteArray seen;
    ASSERT_TRUE(ConsoleFolder::waitForError(console, seen, "next repair")) << seen.constData();
    EXPECT_TRUE(seen.contains("next backup 2026-12-13 18:04:00")) << seen.constData();
    setClock(QDateTime(QDate(2026, 12, 13), QTime(20, 0), QTimeZone::utc()));
    EXPECT_TRUE(ConsoleFolder::waitForError(console, seen, "catching up", 30000))
        << seen.constData();
    seen = seen.mid(seen.indexOf("catching up"));
    EXPECT_TRUE(ConsoleFolder::waitForError(console, seen, "next backup", 60000))
        << seen.constData();
    ::kill(pid_t(console.processId()), SIGTERM);
    ASSERT_TRUE(console.waitForFinished(30000));

    const QList<RunRecord> runs = folder.journal().read().mid(1);
    ASSERT_EQ(runs.size(), 2) << seen.constData();
    for (const RunRecord &r : runs)
        EXPECT_EQ(r.trigger, RunRecord::Trigger::CatchUp);
    EXPECT_TRUE(runs[1].ok) << runs[1].reason.toStdString();
    EXPECT_GE(runs[0].time, QDateTime(QDate(2026, 12, 13), QTime(20, 0), QTimeZone::utc()));
}

} // namespace
} // namespace sc
