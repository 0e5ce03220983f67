/*
 * Tests that a headless console keeps an archive of the server's binary logs, and that logs the
 * server purged while no console ran count as a gap. SetUp starts a throwaway server, writes a
 * config for it, connects and creates a notes table; the other helpers depend on it. run launches
 * the program once and returns its exit code with its output. pitrLine picks the status line that
 * starts with "pitr ". archiveCaughtUp waits until the archive reaches the server's current GTID
 * position. streamRuns looks for a process whose command line names the archive folder. TearDown
 * stops a console that is still running.
 */
#include "backup/binlog/BinlogArchiver.h"
#include "console/app/ConsoleProcess.h"
#include "console/backup/ToolTestSupport.h"
#include "core/Settings.h"
#include "support/TestSupport.h"
#include "support/ThrowawayServer.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <csignal>
#include <gtest/gtest.h>

namespace sc {
namespace {

// The program with the archive kept by a --headless console, on a server of the test's own.
class PointInTimeCommand : public ::testing::Test {
protected:
    void SetUp() override {
        // Without a configured test server the test is skipped, so server_ and db_ stay empty.
        if (test::testDatabaseConfig().isEmpty())
            GTEST_SKIP() << "no test server";
        server_.emplace();
        folder_.writeConfig(server_->config());
        settings_ = Settings::load(folder_.config());
        db_.emplace(settings_);
        db_->query(QStringLiteral("CREATE TABLE notes (id INT PRIMARY KEY)"));
    }

    void TearDown() override {
        // A console the test started and never killed would outlive it; terminate lets it shut
        // down, waiting up to 30 s.
        if (console_.state() != QProcess::NotRunning) {
            console_.terminate();
            console_.waitForFinished(30000);
        }
    }

    std::pair<int, QString> run(const QStringList &arguments) {
        QProcess process;
        folder_.start(process, arguments);
        EXPECT_TRUE(process.waitForFinished(120000));
        // Standard output and standard error are joined into one string, so a caller's search
        // covers both.
        return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput() +
                                                      process.readAllStandardError())};
    }
    QString pitrLine() {
        const QString status = run({QStringLiteral("--run"), QStringLiteral("status")}).second;
        for (const QString &line : status.split('\n'))
            if (line.startsWith(QLatin1String("pitr ")))
                return line;
        // With no "pitr " line the whole status output is returned, so a failing startsWith check
        // prints all of it.
        return status;
    }
    bool archiveCaughtUp() {
        return test::waitForArchive(BinlogArchiver::folderOf(settings_),
                                    db_->lastValue(QStringLiteral("SELECT @@gtid_binlog_pos")));
    }
    void write(int from, int count) {
        for (int id = from; id < from + count; ++id)
            db_->query(QStringLiteral("INSERT INTO notes VALUES (%1)").arg(id));
    }
    // Whether a mariadb-binlog stream into this console's archive runs.
    bool streamRuns() const {
        const QByteArray archive = QFile::encodeName(BinlogArchiver::folderOf(settings_));
        // Any process whose cmdline holds the archive folder's encoded path counts as a running
        // stream.
        for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
            if (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().contains(archive))
                return true;
        }
        return false;
    }

    std::optional<test::ThrowawayServer> server_;
    test::ConsoleFolder folder_;
    Settings settings_;
    std::optional<test::ServerConnection> db_;
    QProcess console_;
};

// A console killed outright leaves no stream; files the server purged while no console ran
// are a gap: status critical, a restore across it refused, until the next backup.
TEST_F(PointInTimeCommand, AGapWhileTheConsoleIsDownIsCriticalUntilTheNextBackup) {
    ASSERT_EQ(run({QStringLiteral("--run"), QStringLiteral("backup")}).first, 0);
    folder_.start(console_, {QStringLiteral("--headless")});
    write(1, 5);
    ASSERT_TRUE(archiveCaughtUp());
    EXPECT_TRUE(pitrLine().startsWith(QLatin1String("pitr OK: restorable from")))
        << pitrLine().toStdString();

    ::kill(pid_t(console_.processId()), SIGKILL);
    console_.waitForFinished(10000);
    // SIGKILL leaves the console no chance to stop its stream, so the test waits until no process
    // names the archive.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !streamRuns(); }, 10000));
    write(6, 5);
    db_->query(QStringLiteral("FLUSH BINARY LOGS"));
    const QString current = db_->query(QStringLiteral("SHOW MASTER STATUS")).value(0);
    // The server keeps a file a stream it has not yet seen go still reads.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // The purge is retried because the server keeps files that a stream it has not yet
            // seen end still reads. The loop ends once the current file is the only one listed.
            db_->query(QStringLiteral("PURGE BINARY LOGS TO '%1'").arg(current));
            return db_->query(QStringLiteral("SHOW BINARY LOGS")) == QStringList(current);
        },
        30000));
    write(11, 5);

    folder_.start(console_, {QStringLiteral("--headless")});
    ASSERT_TRUE(archiveCaughtUp());
    const auto [status, text] = run({QStringLiteral("--run"), QStringLiteral("status")});
    // Exit status 2 goes with the CRITICAL pitr line checked next.
    EXPECT_EQ(status, 2) << text.toStdString();
    EXPECT_TRUE(pitrLine().startsWith(QLatin1String("pitr CRITICAL: point-in-time recovery "
                                                    "broken after the newest backup")))
        << pitrLine().toStdString();
    // Waiting past a whole second puts the restore moment, written to the second, after the writes
    // above.
    QTest::qWait(1100);
    const auto [refused, why] =
        run({QStringLiteral("--run"), QStringLiteral("restore"), QStringLiteral("--at"),
             QDateTime::currentDateTimeUtc().toString("yyyy-MM-dd HH:mm:ss") + "Z"});
    EXPECT_EQ(refused, 1);
    EXPECT_TRUE(why.contains(QLatin1String("does not lead from the backup"))) << why.toStdString();

    // A backup taken after the gap makes the status OK again.
    ASSERT_EQ(run({QStringLiteral("--run"), QStringLiteral("backup")}).first, 0);
    EXPECT_TRUE(pitrLine().startsWith(QLatin1String("pitr OK: restorable from")))
        << pitrLine().toStdString();
}

} // namespace
} // namespace sc
