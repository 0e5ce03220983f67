#include "backup/ScratchServer.h"
#include "backup/folder/BackupFiles.h"
#include "backup/folder/StoredBackups.h"
#include "console/backup/BackupSetSupport.h"
#include "support/TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>

namespace {

// The real program with a copy of the test database's settings: the backup folder, the log
// and the drill's work folder are the test's own.
class DrillCommand : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString config;
    QString folder;
    QString work;

    void SetUp() override {
        SC_REQUIRE_TEST_DATABASE(testConfig);
        if (sc::ScratchServer::findProgram({}).isEmpty())
            GTEST_SKIP() << "no MariaDB server program here";
        folder = dir.filePath(QStringLiteral("backups"));
        work = dir.filePath(QStringLiteral("work"));
        ASSERT_TRUE(QDir().mkpath(folder) && QDir().mkpath(work));
        config = dir.filePath(QStringLiteral("console.conf"));
        ASSERT_TRUE(QFile::copy(testConfig, config));
        QSettings ini(config, QSettings::IniFormat);
        ini.setValue("backup/folder", folder);
        ini.setValue("log/file", dir.filePath(QStringLiteral("console.log")));
        ini.setValue("verify/workdir", work);
    }

    int run(const QStringList &arguments, QByteArray *err = nullptr) {
        QProcess process;
        process.start(QStringLiteral(SC_CONSOLE_BINARY),
                      QStringList{QStringLiteral("--config"), config} + arguments);
        EXPECT_TRUE(process.waitForFinished(180000));
        if (err)
            *err = process.readAllStandardError();
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    QString backup() const {
        const QStringList files = sc::BackupFiles::backupsIn(folder);
        return files.isEmpty() ? QString() : QDir(folder).filePath(files.first());
    }

    QJsonObject verified() const {
        QFile file(backup() + QStringLiteral(".manifest.json"));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return QJsonDocument::fromJson(file.readAll()).object().value("verified").toObject();
    }

    QStringList drillFolders() const {
        return QDir(work).entryList({QStringLiteral(".server-console-drill-*")},
                                    QDir::Dirs | QDir::Hidden);
    }

    // Starts --run drill on the backup and waits until its throwaway server runs; its pid.
    pid_t startDrill(QProcess &console) {
        console.start(QStringLiteral(SC_CONSOLE_BINARY),
                      {QStringLiteral("--config"), config, QStringLiteral("--run"),
                       QStringLiteral("drill"), backup()});
        for (int i = 0; i < 6000; ++i) {
            for (const QString &name : drillFolders()) {
                QFile pid(QDir(work).filePath(name + QStringLiteral("/server.pid")));
                if (pid.open(QIODevice::ReadOnly)) {
                    const pid_t server = pid_t(pid.readAll().trimmed().toLongLong());
                    if (server > 0)
                        return server;
                }
            }
            QThread::msleep(10);
        }
        return 0;
    }

    static bool ends(pid_t process) {
        for (int i = 0; i < 1000; ++i) {
            if (::kill(process, 0) != 0)
                return true;
            QThread::msleep(10);
        }
        return false;
    }

    QByteArray log() const {
        QFile file(dir.filePath(QStringLiteral("console.log")));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

// A backup is drilled before --run backup ends; --run drill drills a file by hand, and refuses
// one the console did not write.
TEST_F(DrillCommand, FollowsEachBackupAndRunsByHand) {
    QByteArray err;
    ASSERT_EQ(run({QStringLiteral("--run"), QStringLiteral("backup")}, &err), 0) << err.constData();
    EXPECT_EQ(verified().value("result"), QJsonValue(true)) << log().constData();
    EXPECT_TRUE(log().contains("drill: " + QFileInfo(backup()).fileName().toUtf8() +
                               " loads and checks ok"));

    EXPECT_EQ(run({QStringLiteral("--run"), QStringLiteral("drill"), backup()}, &err), 0)
        << err.constData();
    EXPECT_TRUE(err.contains("drill: succeeded")) << err.constData();

    const QString foreign = dir.filePath(QStringLiteral("dump.sql"));
    QFile::copy(backup(), foreign);
    EXPECT_EQ(run({QStringLiteral("--run"), QStringLiteral("drill"), foreign}, &err), 1);
    EXPECT_TRUE(err.contains("drill: failed")) << err.constData();
    EXPECT_TRUE(log().contains("drill: failed: dump.sql: no manifest")) << log().constData();
    EXPECT_TRUE(drillFolders().isEmpty());
}

// A console killed during a drill takes its server with it; the next start removes the
// folder it left.
TEST_F(DrillCommand, AConsoleKilledMidDrillLeavesNothingAfterTheNextStart) {
    {
        QSettings ini(config, QSettings::IniFormat);
        ini.setValue("verify/drill", "off");
    }
    ASSERT_EQ(run({QStringLiteral("--run"), QStringLiteral("backup")}), 0);
    ASSERT_TRUE(verified().isEmpty()) << "verify/drill=off still drilled";

    QProcess console;
    const pid_t server = startDrill(console);
    ASSERT_GT(server, 0) << "the throwaway server did not start";
    ::kill(pid_t(console.processId()), SIGKILL);
    ASSERT_TRUE(console.waitForFinished(10000));
    EXPECT_TRUE(ends(server)) << "the server outlived its console";
    ASSERT_EQ(drillFolders().size(), 1);

    QByteArray err;
    EXPECT_EQ(run({QStringLiteral("--run"), QStringLiteral("drill"), backup()}, &err), 0)
        << err.constData();
    EXPECT_TRUE(log().contains("left behind by a console that ended during a drill"))
        << log().constData();
    EXPECT_TRUE(drillFolders().isEmpty());
    EXPECT_EQ(verified().value("result"), QJsonValue(true));
}

// A console told to stop during a drill stops the server and removes its folder on its way out.
TEST_F(DrillCommand, AConsoleStoppedMidDrillCleansUpAtOnce) {
    {
        QSettings ini(config, QSettings::IniFormat);
        ini.setValue("verify/drill", "off");
    }
    ASSERT_EQ(run({QStringLiteral("--run"), QStringLiteral("backup")}), 0);
    QProcess console;
    const pid_t server = startDrill(console);
    ASSERT_GT(server, 0) << "the throwaway server did not start";
    ::kill(pid_t(console.processId()), SIGTERM);
    ASSERT_TRUE(console.waitForFinished(30000));
    EXPECT_EQ(console.exitCode(), 128 + SIGTERM);
    EXPECT_TRUE(ends(server));
    EXPECT_TRUE(drillFolders().isEmpty());
    EXPECT_TRUE(log().contains("stopped before its end, the console is closing"));
}

// The prune after a backup waits for its drill's verdict: with the default retention, twenty
// daily backups that passed their drill and two of today, a backup whose drill fails
// (verify/server=/bin/false) is not counted as good, so today's newest good backup stays; the
// prune comes after the drill.
TEST_F(DrillCommand, ThePruneAfterABackupWaitsForItsDrillsVerdict) {
    {
        QSettings ini(config, QSettings::IniFormat);
        ini.setValue("verify/drill", "on");
        ini.setValue("verify/server", "/bin/false");
    }
    const QDateTime now = QDateTime::currentDateTime();
    const QDateTime today = now.date().startOfDay();
    QStringList daily;
    for (int d = 1; d <= 20; ++d)
        daily << sc::test::writeBackup(folder, QDateTime(today.date().addDays(-d), QTime(18, 4)),
                                       "dump of day " + QByteArray::number(d));
    const qint64 sinceMidnight = today.secsTo(now);
    const QString todaysFirst =
        sc::test::writeBackup(folder, today.addSecs(sinceMidnight / 3), "first of today");
    const QString todaysNewest =
        sc::test::writeBackup(folder, today.addSecs(sinceMidnight * 2 / 3), "second of today");
    for (const QString &name : daily + QStringList{todaysFirst, todaysNewest}) {
        QString error;
        sc::Manifest m = *sc::manifestOf(folder, name, &error);
        m.verified = {{"result", true}};
        ASSERT_TRUE(m.replaceIn(folder, 0600, &error)) << error.toStdString();
    }

    QByteArray err;
    EXPECT_EQ(run({QStringLiteral("--run"), QStringLiteral("backup")}, &err), 1) << err.constData();
    EXPECT_TRUE(QFile::exists(QDir(folder).filePath(todaysNewest))) << log().constData();
    for (int d = 1; d <= 13; ++d)
        EXPECT_TRUE(QFile::exists(QDir(folder).filePath(daily[d - 1]))) << d;
    // The new backup stays, not good: its drill failed.
    QString made;
    for (const QString &name : sc::BackupFiles::backupsIn(folder))
        if (!daily.contains(name) && name != todaysFirst && name != todaysNewest)
            made = name;
    ASSERT_FALSE(made.isEmpty()) << log().constData();
    QString error;
    const auto manifest = sc::manifestOf(folder, made, &error);
    ASSERT_TRUE(manifest) << error.toStdString();
    EXPECT_TRUE(manifest->drillFailed());
    EXPECT_TRUE(manifest->drillDue);
    // The drill's verdict first, then the prune, then the drill's outcome in the journal.
    const QByteArray text = log().mid(log().indexOf("backup: created "));
    const qsizetype verdict = text.indexOf("drill: failed: " + made.toUtf8());
    ASSERT_GE(verdict, 0) << text.constData();
    EXPECT_GT(text.indexOf("prune: removed "), verdict) << text.constData();
}

// A backup whose drill is due and has no result (a console killed during it) is "not drilled":
// --run status says so, and it is drilled at the next verify and at the next start.
TEST_F(DrillCommand, AnUndrilledBackupIsDrilledAtTheNextVerifyAndStart) {
    {
        QSettings ini(config, QSettings::IniFormat);
        ini.setValue("verify/drill", "off");
        ini.setValue("schedule/catch_up_backup", "false");
    }
    ASSERT_EQ(run({QStringLiteral("--run"), QStringLiteral("backup")}), 0);
    const QString name = QFileInfo(backup()).fileName();
    const auto leaveUndrilled = [&] {
        QString error;
        sc::Manifest m = *sc::manifestOf(folder, name, &error);
        m.drillDue = true;
        m.verified = {};
        ASSERT_TRUE(m.replaceIn(folder, 0600, &error)) << error.toStdString();
    };
    leaveUndrilled();
    {
        QSettings ini(config, QSettings::IniFormat);
        ini.setValue("verify/drill", "on");
    }
    QProcess status;
    status.start(
        QStringLiteral(SC_CONSOLE_BINARY),
        {QStringLiteral("--config"), config, QStringLiteral("--run"), QStringLiteral("status")});
    ASSERT_TRUE(status.waitForFinished(30000));
    const QByteArray said = status.readAllStandardOutput();
    // The journal is shared with other tests: its last drill may have failed (CRITICAL).
    const QByteArray drillLine =
        said.mid(said.indexOf("\ndrill "), said.indexOf("\nrepair ") - said.indexOf("\ndrill "));
    EXPECT_TRUE(drillLine.contains("not drilled")) << said.constData();
    EXPECT_TRUE(drillLine.contains(backup().toUtf8())) << said.constData();
    EXPECT_FALSE(said.contains("backup OK")) << said.constData();
    EXPECT_NE(status.exitCode(), 0);

    QByteArray err;
    EXPECT_EQ(run({QStringLiteral("--run"), QStringLiteral("verify")}, &err), 0) << err.constData();
    EXPECT_EQ(verified().value("result"), QJsonValue(true)) << log().constData();
    EXPECT_TRUE(log().contains("drill: " + backup().toUtf8() + " has no drill result"))
        << log().constData();

    leaveUndrilled();
    QProcess console;
    console.start(QStringLiteral(SC_CONSOLE_BINARY),
                  {QStringLiteral("--config"), config, QStringLiteral("--headless")});
    for (int i = 0; i < 1800 && verified().isEmpty(); ++i)
        QThread::msleep(100);
    ::kill(pid_t(console.processId()), SIGTERM);
    ASSERT_TRUE(console.waitForFinished(30000));
    EXPECT_EQ(verified().value("result"), QJsonValue(true)) << log().constData();
}

} // namespace
