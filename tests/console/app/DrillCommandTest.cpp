#include "backup/ScratchServer.h"
#include "support/TestSupport.h"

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
        const QStringList files =
            QDir(folder).entryList({QStringLiteral("BACKUP*.sql")}, QDir::Files);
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
    console.start(QStringLiteral(SC_CONSOLE_BINARY),
                  {QStringLiteral("--config"), config, QStringLiteral("--run"),
                   QStringLiteral("drill"), backup()});
    QString pidFile;
    for (int i = 0; i < 6000 && pidFile.isEmpty(); ++i) {
        for (const QString &name : drillFolders())
            if (QFile::exists(QDir(work).filePath(name + QStringLiteral("/server.pid"))))
                pidFile = QDir(work).filePath(name + QStringLiteral("/server.pid"));
        QThread::msleep(10);
    }
    ASSERT_FALSE(pidFile.isEmpty()) << "the throwaway server did not start";
    QThread::msleep(100); // the file may be seen before the number is written into it
    QFile pid(pidFile);
    ASSERT_TRUE(pid.open(QIODevice::ReadOnly));
    const pid_t server = pid_t(pid.readAll().trimmed().toLongLong());
    ASSERT_GT(server, 0);
    ::kill(pid_t(console.processId()), SIGKILL);
    ASSERT_TRUE(console.waitForFinished(10000));

    bool serverGone = false;
    for (int i = 0; i < 1000 && !serverGone; ++i) {
        serverGone = ::kill(server, 0) != 0;
        QThread::msleep(10);
    }
    EXPECT_TRUE(serverGone) << "the server outlived its console";
    ASSERT_EQ(drillFolders().size(), 1);

    QByteArray err;
    EXPECT_EQ(run({QStringLiteral("--run"), QStringLiteral("drill"), backup()}, &err), 0)
        << err.constData();
    EXPECT_TRUE(log().contains("left behind by a console that ended during a drill"))
        << log().constData();
    EXPECT_TRUE(drillFolders().isEmpty());
    EXPECT_EQ(verified().value("result"), QJsonValue(true));
}

} // namespace
