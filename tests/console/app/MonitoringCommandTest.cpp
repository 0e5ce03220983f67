#include "ConsoleProcess.h"
#include "backup/folder/BackupFiles.h"
#include "console/monitor/HttpListener.h"
#include "console/monitor/MetricsParser.h"
#include "core/RunOwner.h"
#include "core/Settings.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTest>
#include <QTimeZone>
#include <csignal>
#include <gtest/gtest.h>

namespace sc {
namespace {

using test::ConsoleFolder;

// A notify command that appends what it gets to calls.txt in its folder, one block a call.
// A shell script in the folder, executable; its path.
QString writeScript(const ConsoleFolder &folder, const char *name, const QByteArray &body) {
    const QString path = folder.path(QLatin1String(name));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write("#!/bin/sh\n" + body);
    file.close();
    file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
    return path;
}

QString writeRecorder(const ConsoleFolder &folder, int status = 0) {
    return writeScript(
        folder, "record-notification",
        "{ printf 'args:'; for a in \"$@\"; do printf ' [%s]' \"$a\"; done\n"
        "printf '\\nenv: %s|%s|%s\\n' \"$SC_OPERATION\" \"$SC_OUTCOME\" \"$SC_REASON\"\n"
        "cat; printf '.\\n'; } >> \"$(dirname \"$0\")/calls.txt\"\nexit " +
            QByteArray::number(status) + "\n");
}

QByteArray readFile(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs the program to its end with the event loop running (a listener in this process must
// answer meanwhile); its exit code, stderr in err.
int runToEnd(const ConsoleFolder &folder, const QStringList &arguments, QByteArray *err) {
    QProcess process;
    QSignalSpy finished(&process, &QProcess::finished);
    folder.start(process, arguments);
    EXPECT_TRUE(finished.wait(120000));
    *err = process.readAllStandardError();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// The journal's records of undelivered notifications.
QList<RunRecord> notifyRecords(const ConsoleFolder &folder) {
    QList<RunRecord> records;
    for (const RunRecord &r : folder.journal().read())
        if (r.operation == QLatin1String("notify"))
            records.append(r);
    return records;
}

struct BackupCase {
    const char *name;
    bool folderExists;
    const char *on; // notify/on
    bool ok;
    const char *notified; // the outcome the command hears of; nullptr: none
};

void PrintTo(const BackupCase &c, std::ostream *os) { *os << c.name; }

class MonitoredBackup : public ::testing::TestWithParam<BackupCase> {};

// A real backup through the program: the metrics file read back, and the notify command run
// (or not) with the subject, the message and the environment.
TEST_P(MonitoredBackup, WritesMetricsAndNotifies) {
    SC_REQUIRE_TEST_DATABASE(config);
    const BackupCase &c = GetParam();
    ConsoleFolder folder;
    const QString metrics = folder.path(QStringLiteral("textfile/server_console.prom"));
    ASSERT_TRUE(QDir().mkpath(folder.path(QStringLiteral("textfile"))));
    folder.writeConfig(config, "[notify]\ncommand=\"" + writeRecorder(folder).toUtf8() + "\"\non=" +
                                   c.on + "\n[metrics]\ntextfile=" + metrics.toUtf8() + "\n");
    if (!c.folderExists) {
        ASSERT_TRUE(QDir(folder.path(QStringLiteral("backups"))).removeRecursively());
    }

    QByteArray err;
    ASSERT_EQ(runToEnd(folder, {QStringLiteral("--run"), QStringLiteral("backup")}, &err),
              c.ok ? 0 : 1)
        << err.constData();

    const test::ParsedMetrics m = test::parseMetrics(QString::fromUtf8(readFile(metrics)));
    EXPECT_TRUE(m.problems.isEmpty()) << m.problems.join('\n').toStdString();
    // Every series carries the console's database and server, before its own labels.
    const Settings used = Settings::load(folder.config());
    const QString source = QStringLiteral(R"(database="%1",server="%2")")
                               .arg(used.database.name, RunOwner::serverOf(used));
    const auto key = [&](const char *family, const char *labels = "") {
        return QLatin1String(family) + QLatin1Char('{') + source +
               (*labels ? QLatin1Char(',') + QLatin1String(labels) : QString()) + QLatin1Char('}');
    };
    const auto value = [&](const char *family, const char *labels = "") {
        EXPECT_TRUE(m.samples.contains(key(family, labels)))
            << key(family, labels).toStdString() << "\n"
            << err.constData();
        return m.samples.value(key(family, labels), -1);
    };
    EXPECT_EQ(value("server_console_last_run_success", R"(operation="backup")"), c.ok ? 1 : 0);
    EXPECT_EQ(value("server_console_runs_total", R"(operation="backup",outcome="success")"),
              c.ok ? 1 : 0);
    EXPECT_EQ(value("server_console_runs_total", R"(operation="backup",outcome="failure")"),
              c.ok ? 0 : 1);
    const double attempt =
        value("server_console_last_attempt_timestamp_seconds", R"(operation="backup")");
    EXPECT_NEAR(attempt, QDateTime::currentSecsSinceEpoch(), 120);
    EXPECT_GE(value("server_console_last_duration_seconds", R"(operation="backup")"), 0);
    EXPECT_EQ(m.types.value(QStringLiteral("server_console_runs_total")),
              QStringLiteral("counter"));
    if (c.ok) {
        const QStringList files = BackupFiles::backupsIn(folder.path(QStringLiteral("backups")));
        ASSERT_EQ(files.size(), 1);
        const double size = QFileInfo(folder.path(QStringLiteral("backups/") + files[0])).size();
        EXPECT_EQ(value("server_console_last_backup_size_bytes"), size);
        EXPECT_EQ(value("server_console_stored_backups"), 1);
        EXPECT_EQ(value("server_console_stored_backups_size_bytes"), size);
        const double age = value("server_console_newest_backup_age_seconds");
        EXPECT_GE(age, 0);
        EXPECT_LT(age, 120);
    } else {
        EXPECT_FALSE(m.samples.contains(key("server_console_newest_backup_age_seconds")));
        EXPECT_FALSE(m.samples.contains(key("server_console_stored_backups")));
    }
    if (const QString promtool = QStandardPaths::findExecutable(QStringLiteral("promtool"));
        !promtool.isEmpty()) {
        QProcess check;
        check.setStandardInputFile(metrics);
        check.start(promtool, {QStringLiteral("check"), QStringLiteral("metrics")});
        ASSERT_TRUE(check.waitForFinished(30000));
        EXPECT_EQ(check.exitCode(), 0) << check.readAll().constData();
    }

    const QByteArray calls = readFile(folder.path(QStringLiteral("calls.txt")));
    if (!c.notified) {
        EXPECT_TRUE(calls.isEmpty()) << calls.constData();
        return;
    }
    EXPECT_EQ(calls.count("args:"), 1) << calls.constData();
    const QByteArray host = QSysInfo::machineHostName().toUtf8();
    const QByteArray verb = c.ok ? "succeeded" : "failed";
    EXPECT_TRUE(calls.startsWith("args: [[" + host + "] backup " + verb + "]\nenv: backup|" +
                                 c.notified + "|"))
        << calls.constData();
    EXPECT_TRUE(calls.contains("backup on " + host + " " + verb + " at ")) << calls.constData();
    EXPECT_TRUE(calls.contains("(started by command line)")) << calls.constData();
    if (!c.ok) {
        // The reason, in the environment and in the message.
        const QByteArray reason = calls.split('\n').value(1).split('|').value(2);
        EXPECT_TRUE(reason.contains(folder.path(QStringLiteral("backups")).toUtf8()))
            << calls.constData();
        EXPECT_TRUE(calls.contains("Reason: " + reason)) << calls.constData();
    }
    EXPECT_FALSE(err.contains("cannot deliver")) << err.constData();
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, MonitoredBackup,
    ::testing::Values(BackupCase{"succeeds", true, "failure", true, nullptr},
                      BackupCase{"fails", false, "failure", false, "failed"},
                      BackupCase{"succeeds_told_always", true, "always", true, "succeeded"},
                      BackupCase{"fails_told_never", false, "never", false, nullptr}),
    [](const auto &info) { return std::string(info.param.name); });

// Each --run is a console of its own: the one after a failure knows of it from the journal
// and tells of the recovery.
TEST(MonitoredBackupRecovery, IsToldByTheNextRun) {
    SC_REQUIRE_TEST_DATABASE(config);
    ConsoleFolder folder;
    folder.writeConfig(config, "[notify]\ncommand=" + writeRecorder(folder).toUtf8() + "\n");
    const QDir backups(folder.path(QStringLiteral("backups")));
    ASSERT_TRUE(QDir(backups).removeRecursively());
    QByteArray err;
    EXPECT_EQ(runToEnd(folder, {QStringLiteral("--run"), QStringLiteral("backup")}, &err), 1);
    ASSERT_TRUE(backups.mkpath(QStringLiteral(".")));
    for (int run = 0; run < 2; ++run) {
        QTest::qWait(1100); // a backup's name has the second it started in
        EXPECT_EQ(runToEnd(folder, {QStringLiteral("--run"), QStringLiteral("backup")}, &err), 0)
            << err.constData();
    }
    const QByteArray calls = readFile(folder.path(QStringLiteral("calls.txt")));
    EXPECT_EQ(calls.count("args:"), 2) << calls.constData();
    EXPECT_TRUE(calls.contains("\nenv: backup|failed|")) << calls.constData();
    EXPECT_TRUE(calls.contains("backup succeeded again]\nenv: backup|recovered|\n"))
        << calls.constData();
}

// A restore is monitored like every other run: its failure is told.
TEST(MonitoredRestore, AFailureIsTold) {
    ConsoleFolder folder;
    folder.writeConfig({}, "[notify]\ncommand=" + writeRecorder(folder).toUtf8() + "\n");
    QByteArray err;
    EXPECT_EQ(runToEnd(folder,
                       {QStringLiteral("--run"), QStringLiteral("restore"),
                        folder.path(QStringLiteral("absent.sql"))},
                       &err),
              1);
    const QByteArray calls = readFile(folder.path(QStringLiteral("calls.txt")));
    EXPECT_EQ(calls.count("args:"), 1) << calls.constData() << err.constData();
    EXPECT_TRUE(calls.contains("\nenv: restore|failed|cannot read ")) << calls.constData();
}

// Wrong notify and metrics values are named in the log with what is off; the backup runs.
TEST(MonitoredBackupSettings, WrongValuesAreLoggedAndTheOperationRuns) {
    ConsoleFolder folder;
    folder.writeConfig({}, "[notify]\non=errors\nwebhook=hooks.example.org/x\ncommand=mail 'x\n"
                           "[metrics]\ntextfile=metrics.prom\n");
    QByteArray err;
    // No database: the backup fails, and says so, rather than the console refusing to start.
    EXPECT_EQ(runToEnd(folder, {QStringLiteral("--run"), QStringLiteral("backup")}, &err), 1)
        << err.constData();
    for (const char *says : {"notify/on='errors' must be failure, always or never; notifications "
                             "are sent on failures only",
                             "notify/webhook='hooks.example.org/x' must be an http:// or https:// "
                             "address; nothing is posted to the webhook",
                             "notify/command='mail 'x' has a ' that is not closed; the notify "
                             "command is not run",
                             "metrics/textfile='metrics.prom' must be an absolute file path; no "
                             "metrics file is written",
                             "backup: failed"})
        EXPECT_TRUE(err.contains(says)) << says << "\n" << err.constData();
    EXPECT_FALSE(QFile::exists(folder.path(QStringLiteral("metrics.prom"))));
}

// The notification of a failure goes to the webhook through two failed attempts; a command that
// fails is logged and journaled, and the program still exits with the backup's outcome.
TEST(MonitoredBackupDelivery, RetriesTheWebhookAndJournalsWhatFails) {
    ConsoleFolder folder;
    test::HttpListener listener({500, 500, 200});
    folder.writeConfig({}, "[notify]\ncommand=" + writeRecorder(folder, 3).toUtf8() + "\nwebhook=" +
                               listener.url(QStringLiteral("/hook")).toEncoded() + "\n");
    ASSERT_TRUE(QDir(folder.path(QStringLiteral("backups"))).removeRecursively());

    QByteArray err;
    EXPECT_EQ(runToEnd(folder, {QStringLiteral("--run"), QStringLiteral("backup")}, &err), 1)
        << err.constData();
    ASSERT_EQ(listener.requests().size(), 3) << err.constData();
    const QJsonObject json = QJsonDocument::fromJson(listener.requests().last().body).object();
    EXPECT_EQ(json.value("operation").toString(), QStringLiteral("backup"));
    EXPECT_EQ(json.value("outcome").toString(), QStringLiteral("failed"));
    EXPECT_TRUE(err.contains("notify: sent \"[")) << err.constData();

    EXPECT_EQ(readFile(folder.path(QStringLiteral("calls.txt"))).count("args:"), 1);
    EXPECT_TRUE(err.contains("notify: cannot deliver")) << err.constData();
    const QList<RunRecord> notify = notifyRecords(folder);
    ASSERT_EQ(notify.size(), 1);
    EXPECT_FALSE(notify[0].ok);
    EXPECT_TRUE(notify[0].reason.contains(QStringLiteral("exited with status 3")))
        << notify[0].reason.toStdString();
    EXPECT_EQ(notify[0].trigger, RunRecord::Trigger::CommandLine);
}

// --headless stopped while a notification is on its way: it waits a few seconds for it, then
// logs and journals it as undelivered; the notify command dies with what it started.
TEST(MonitoredHeadlessStop, TellsOfTheNotificationItCouldNotDeliver) {
    ConsoleFolder folder;
    const QString notify =
        writeScript(folder, "notify", "sleep 300 &\necho $! > \"$(dirname \"$0\")/child\"\nwait\n");
    folder.writeConfig(
        {}, "[schedule]\ncatch_up_backup=false\n[notify]\ncommand=" + notify.toUtf8() + "\n");
    // The newest good backup three days old: overdue at the start.
    ASSERT_TRUE(folder.journal().append(
        test::outcomeRecord("backup", QDateTime::currentDateTime().addDays(-3), true,
                            folder.path(QStringLiteral("backups/BACKUP1.sql")))));

    QProcess process;
    folder.start(process, {QStringLiteral("--headless")});
    QByteArray seen;
    ASSERT_TRUE(ConsoleFolder::waitForError(process, seen, "alert: ")) << seen.constData();
    const QString childFile = folder.path(QStringLiteral("child"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return readFile(childFile).endsWith('\n'); }, 10000));
    const pid_t child = readFile(childFile).trimmed().toInt();
    ASSERT_GT(child, 0);
    ::kill(pid_t(process.processId()), SIGTERM);
    ASSERT_TRUE(process.waitForFinished(30000));
    seen += process.readAllStandardError();
    EXPECT_EQ(process.exitCode(), 0) << seen.constData();
    EXPECT_TRUE(seen.contains("notify: waiting up to 5 s for the notifications under way"))
        << seen.constData();
    EXPECT_TRUE(seen.contains("notify: cannot deliver \"[")) << seen.constData();
    EXPECT_TRUE(seen.contains("the console stopped before it was (waited 5 s)"))
        << seen.constData();
    const QList<RunRecord> undelivered = notifyRecords(folder);
    ASSERT_EQ(undelivered.size(), 1);
    EXPECT_FALSE(undelivered[0].ok);
    EXPECT_TRUE(undelivered[0].reason.contains(QStringLiteral("the console stopped")))
        << undelivered[0].reason.toStdString();
    EXPECT_EQ(undelivered[0].trigger, RunRecord::Trigger::Schedule);
    // The sleep the command started went with it.
    bool gone = false;
    for (int i = 0; i < 100 && !gone; ++i) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(child));
        gone = !stat.open(QIODevice::ReadOnly) || stat.readAll().contains(") Z ");
        if (!gone)
            QTest::qWait(50);
    }
    EXPECT_TRUE(gone) << "process " << child << " outlived the console's notify command";
}

struct HeadlessCase {
    const char *name;
    bool catchUp;        // schedule/catch_up_backup, with the test database to back up
    const char *waitFor; // on stderr, before five minutes of checks
    int warnings;
};

void PrintTo(const HeadlessCase &c, std::ostream *os) { *os << c.name; }

class MonitoredHeadless : public ::testing::TestWithParam<HeadlessCase> {};

// --headless with a backup 30 hours old, on a clock sixty times as fast: the warning goes out
// once, not at every minute's check; none when the catch-up backup at the start ends the age.
TEST_P(MonitoredHeadless, OverdueBackupIsToldOncePerEpisode) {
    const HeadlessCase &c = GetParam();
    SC_REQUIRE_FAKETIME();
    QString config;
    if (c.catchUp) {
        SC_REQUIRE_TEST_DATABASE(database);
        config = database;
    }
    ConsoleFolder folder;
    folder.writeConfig(config, QByteArray("[schedule]\ncatch_up_backup=") +
                                   (c.catchUp ? "true" : "false") +
                                   "\n[notify]\ncommand=" + writeRecorder(folder).toUtf8() + "\n");
    // Thursday noon, far from the scheduled runs; the backup of the day before at 06:00.
    ASSERT_TRUE(folder.journal().append(
        test::outcomeRecord("backup", QDateTime(QDate(2026, 12, 9), QTime(6, 0), QTimeZone::utc()),
                            true, folder.path(QStringLiteral("backups/BACKUP1.sql")))));

    QProcess process;
    folder.start(process, {QStringLiteral("--headless")},
                 QStringLiteral("@2026-12-10 12:00:00 x60"));
    QByteArray seen;
    ASSERT_TRUE(ConsoleFolder::waitForError(process, seen, c.waitFor)) << seen.constData();
    QTest::qWait(5000);
    ::kill(pid_t(process.processId()), SIGTERM);
    ASSERT_TRUE(process.waitForFinished(10000));
    seen += process.readAllStandardError();
    const QByteArray calls = readFile(folder.path(QStringLiteral("calls.txt")));
    EXPECT_EQ(calls.count("|warning|"), c.warnings) << calls.constData() << seen.constData();
    EXPECT_EQ(seen.count("] WARNING: backup overdue\n"), c.warnings) << seen.constData();
    EXPECT_EQ(calls.count("args:"), c.warnings) << calls.constData();
}

INSTANTIATE_TEST_SUITE_P(Starts, MonitoredHeadless,
                         ::testing::Values(HeadlessCase{"overdue", false, "alert: ", 1},
                                           HeadlessCase{"caught_up", true, "backup: created ", 0}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace sc
