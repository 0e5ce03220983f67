// --run status, as monitoring runs it: the health checks and their exit code.
#include "ConsoleProcess.h"
#include "backup/folder/BackupStamp.h"
#include "backup/folder/Manifest.h"
#include "core/RunLock.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace sc {
namespace {

using test::ConsoleFolder;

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
    ASSERT_TRUE(folder.journal().append(test::outcomeRecord("repair", now.addSecs(-3600), true)));
    if (c.backupHoursAgo >= 0) {
        const QString file = folder.path(QStringLiteral("backups/BACKUP1.sql"));
        // The health check counts only a backup that is still there.
        QFile backup(file);
        ASSERT_TRUE(backup.open(QIODevice::WriteOnly));
        backup.close();
        ASSERT_TRUE(folder.journal().append(test::outcomeRecord(
            "backup", now.addSecs(qint64(-c.backupHoursAgo * 3600)), true, file)));
        if (c.drillFails) {
            ASSERT_TRUE(folder.journal().append(
                test::outcomeRecord("drill", now.addSecs(-60), false, file)));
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
    ASSERT_TRUE(folder.journal().append(
        test::outcomeRecord("backup", now.addSecs(8759 * 3600), true, file)));
    for (int day = 3; day >= 1; --day)
        ASSERT_TRUE(
            folder.journal().append(test::outcomeRecord("backup", now.addDays(-day), false)));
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

// What the newest backup's manifest says of its dump reaches the status, and an older one's
// does not: its tables that made it lock, and a server without a binary log.
TEST(StatusCommandTest, TheNewestManifestSaysHowItsDumpReadTheDatabase) {
    ConsoleFolder folder;
    folder.writeConfig({}, "[database]\nsocket=/nonexistent/mysqld.sock\npassword=p\n");
    const QDateTime now = QDateTime::currentDateTime();
    const QString backups = folder.path(QStringLiteral("backups"));
    struct Made {
        qint64 hoursAgo;
        QStringList lockedBy;
        bool binaryLog;
    };
    for (const Made &m : {Made{30, {QStringLiteral("oldcache")}, true},
                          Made{2, {QStringLiteral("labcache")}, false}}) {
        Manifest manifest;
        manifest.started = now.addSecs(-m.hoursAgo * 3600);
        manifest.file = backupFileName(backupStamp(manifest.started), Compression::None);
        QFile file(QDir(backups).filePath(manifest.file));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.close();
        manifest.ended = manifest.started.addSecs(60);
        manifest.compression = QStringLiteral("none");
        manifest.sha256 = QString(64, QLatin1Char('0'));
        manifest.consistency = QStringLiteral("lock");
        manifest.lockedBy = m.lockedBy;
        manifest.binaryLog.emplace().enabled = m.binaryLog;
        QString error;
        ASSERT_TRUE(manifest.writeInto(backups, 0600, &error)) << error.toStdString();
        ASSERT_TRUE(folder.journal().append(
            test::outcomeRecord("backup", manifest.started, true, file.fileName())));
    }
    QProcess process;
    folder.start(process, {QStringLiteral("--run"), QStringLiteral("status")});
    ASSERT_TRUE(process.waitForFinished(10000));
    const QByteArray out = process.readAllStandardOutput();
    EXPECT_TRUE(out.contains("consistency WARNING: the newest backup locked the database's "
                             "tables for its whole dump, holding every writer, because these "
                             "tables have no transactions: labcache;"))
        << out.constData();
    EXPECT_FALSE(out.contains("oldcache")) << out.constData();
    EXPECT_TRUE(out.contains("binlog OK: the server writes no binary log")) << out.constData();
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
        ASSERT_TRUE(folder.journal().append(
            test::outcomeRecord("backup", now.addSecs(-3600), true, backup)));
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

} // namespace
} // namespace sc
