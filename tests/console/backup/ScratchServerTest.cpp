/*
 * Drives ScratchServer through its signals: start() and then a wait on ready or failed, stop() and
 * then a wait on stopped, with a QSignalSpy catching each emission. The first test needs a real
 * MariaDB server program. It checks the running server's settings through the mariadb client, then
 * checks that its process and folder are gone after the stop. A parameterised test makes the start
 * fail, mostly with a shell script installed as sbin/mariadbd, and matches the failure text. The
 * last test plants folders with owner markers and checks which of them removeAbandoned deletes.
 */
#include "backup/ScratchServer.h"
#include "console/backup/BackupSetSupport.h"
#include "console/backup/ToolTestSupport.h"
#include "core/ProcessStart.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>

namespace sc {
namespace {

// Hidden folders that a server made under parent; after a stop or a failed start there must be
// none.
QStringList drillFolders(const QString &parent) {
    return QDir(parent).entryList({QStringLiteral(".server-console-drill-*")},
                                  QDir::Dirs | QDir::Hidden);
}

// Signal 0 sends nothing; kill returns 0 only while a process with that number exists and may be
// signalled.
bool processLives(qint64 pid) { return ::kill(pid_t(pid), 0) == 0; }

// The pid the server wrote into its folder.
qint64 serverPid(const ScratchServer &server) {
    // A missing or unreadable file gives 0, which the caller's ASSERT_GT then rejects.
    QFile file(QDir(server.folder()).filePath(QStringLiteral("server.pid")));
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toLongLong() : 0;
}

QString query(const ScratchServer &server, const QString &sql) {
    QProcess client;
    // --no-defaults keeps option files from changing the connection. -N drops column names, -B
    // gives tab-separated rows, and -e runs sql. Standard error is appended so that a failing
    // statement shows its error in the compared text.
    client.start(QStringLiteral("mariadb"),
                 {QStringLiteral("--no-defaults"), QStringLiteral("--socket=") + server.socket(),
                  QStringLiteral("-uroot"), QStringLiteral("-NBe"), sql});
    // If the client is still running after 30 s, only the output produced so far is compared.
    client.waitForFinished(30000);
    return QString::fromUtf8(client.readAllStandardOutput() + client.readAllStandardError())
        .trimmed();
}

TEST(ScratchServer, RunsPrivatelyWithSmallBuffersThenLeavesNothing) {
    const QString program = ScratchServer::findProgram({});
    if (program.isEmpty())
        GTEST_SKIP() << "no MariaDB server program here";
    QTemporaryDir parent;
    ScratchServer server(program, parent.path());
    QSignalSpy ready(&server, &ScratchServer::ready);
    QSignalSpy failed(&server, &ScratchServer::failed);
    server.start();
    // Ready may already have been emitted during start(); wait() then times out, but the spy still
    // holds the signal. The message is the text of the first failed emission, or empty if there
    // was none.
    ASSERT_TRUE(ready.wait(120000) || !ready.isEmpty())
        << failed.value(0).value(0).toString().toStdString();
    ASSERT_TRUE(failed.isEmpty());
    // 0x0077 covers the group and other bits of QFile::Permissions, so the folder must be open to
    // its owner only.
    EXPECT_EQ(QFileInfo(server.folder()).permissions() & 0x0077, 0) << "others may enter";

    // Networking is off, the buffer pool is 64 MiB (1048576 bytes each), and the log is not
    // flushed at each commit.
    EXPECT_EQ(query(server, QStringLiteral("SELECT @@skip_networking, "
                                           "@@innodb_buffer_pool_size DIV 1048576, "
                                           "@@innodb_flush_log_at_trx_commit")),
              QStringLiteral("1\t64\t0"));
    // Its own system tables, none of the live server's databases, and stored routines work
    // (a backup may hold them).
    EXPECT_EQ(query(server, QStringLiteral("SHOW DATABASES LIKE 'hospital'")), QString());
    // With -N, only the CALL prints anything, so the procedure's 7 is the whole output.
    EXPECT_EQ(query(server, QStringLiteral("CREATE DATABASE d; CREATE PROCEDURE d.p() SELECT 7; "
                                           "CALL d.p()")),
              QStringLiteral("7"));
    // Read while the server runs, because the pid file goes away with the folder.
    const qint64 pid = serverPid(server);
    ASSERT_GT(pid, 0);

    QSignalSpy stopped(&server, &ScratchServer::stopped);
    server.stop();
    ASSERT_TRUE(stopped.wait(60000));
    // An empty message in stopped means the stop went without trouble.
    EXPECT_EQ(stopped.value(0).value(0).toString(), QString());
    EXPECT_FALSE(processLives(pid));
    EXPECT_TRUE(drillFolders(parent.path()).isEmpty());
}

// One way for start() to fail; reason must appear within the message that failed carries.
struct StartFailure {
    const char *name;
    const char *program; // below the test's folder unless absolute; nullptr: the stand-in
    const char *init;    // what the stand-in does when told to initialise its folder
    const char *serve;   // and when started as the server
    const char *parent;  // below the test's folder
    const char *reason;
};

// Lets gtest print a case by its name instead of dumping its bytes.
void PrintTo(const StartFailure &c, std::ostream *os) { *os << c.name; }

// A stand-in server program beside a share/mysql folder, as the real one is installed.
QString fakeServer(const QTemporaryDir &dir, const StartFailure &c) {
    // The three scripts are empty files; finding them beside the program is enough to pass the
    // check that /bin/true fails.
    QDir(dir.path()).mkpath(QStringLiteral("share/mysql"));
    for (const char *name : {"mysql_system_tables.sql", "mysql_performance_tables.sql",
                             "mysql_system_tables_data.sql"})
        test::writeFile(dir.filePath(QStringLiteral("share/mysql/") + QLatin1String(name)), "");
    QDir(dir.path()).mkpath(QStringLiteral("sbin"));
    // The serve text runs after the case as well, so the init text must exit to stop a --bootstrap
    // run going on to serve.
    return test::writeScript(dir, QStringLiteral("sbin/mariadbd"),
                             QStringLiteral("case \"$*\" in\n*--bootstrap*)\n%1\n;;\nesac\n%2\n")
                                 .arg(QLatin1String(c.init), QLatin1String(c.serve)));
}

class ScratchServerStartFailure : public ::testing::TestWithParam<StartFailure> {};

TEST_P(ScratchServerStartFailure, FailsPromptlyWithItsReasonAndLeavesNothing) {
    const StartFailure &c = GetParam();
    QTemporaryDir dir;
    // A null program gets the script; an absolute path is used as it is; anything else is relative
    // to dir.
    const QString program = !c.program                        ? fakeServer(dir, c)
                            : QDir::isAbsolutePath(c.program) ? QString::fromLatin1(c.program)
                                                              : dir.filePath(c.program);
    const QString parent = dir.filePath(QLatin1String(c.parent));
    // "missing" leaves the parent uncreated, which is what NoSuchWorkFolder needs.
    if (QLatin1String(c.parent) != QLatin1String("missing")) {
        ASSERT_TRUE(QDir().mkpath(parent));
    }
    ScratchServer server(program, parent);
    // ServerNeverReady expects "within 2 s", so these limits keep the test from waiting out the
    // script's sleep 600.
    server.setLimits({2000, 2000});
    QSignalSpy ready(&server, &ScratchServer::ready);
    QSignalSpy failed(&server, &ScratchServer::failed);
    server.start();
    // Failed may already have been emitted inside start(), for example when the program is not
    // there.
    ASSERT_TRUE(!failed.isEmpty() || failed.wait(30000)) << "no end within 30 s";
    EXPECT_TRUE(ready.isEmpty());
    EXPECT_TRUE(failed.value(0).value(0).toString().contains(QLatin1String(c.reason)))
        << failed.value(0).value(0).toString().toStdString();
    EXPECT_TRUE(drillFolders(parent).isEmpty());
}

// InitialisationFails expects only the [ERROR] line's text after the exit status; the [Note] line
// is left out. ServerNeverReady expects the script's output in its reason, and exec lets sleep
// take the script's process.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScratchServerStartFailure,
    ::testing::Values(
        StartFailure{"NoSuchProgram", "nowhere/mariadbd", "", "", "work",
                     "nowhere/mariadbd is not there or cannot be run"},
        StartFailure{"ProgramWithoutItsSystemTables", "/bin/true", "", "", "work",
                     "cannot find the system tables' scripts of /bin/true"},
        StartFailure{"NoSuchWorkFolder", nullptr, "exit 0", "exit 0", "missing",
                     "cannot make a folder for the server in"},
        StartFailure{"SocketPathTooLong", nullptr, "exit 0", "exit 0",
                     "a-folder-name-long-enough-to-push-the-socket-path-past-its-limit-of-107",
                     "is too long"},
        StartFailure{"InitialisationFails", nullptr,
                     "echo '2026-01-01 [Note] hello'; echo '2026-01-01 [ERROR] disk on fire'; "
                     "exit 1",
                     "exit 0", "work",
                     "could not initialise its folder (exit status 1): disk on fire"},
        StartFailure{"ServerEndsAtOnce", nullptr, "exit 0",
                     "echo '[ERROR] Can not create socket'; exit 1", "work",
                     "ended (exit status 1): Can not create socket"},
        StartFailure{"ServerNeverReady", nullptr, "exit 0", "echo starting; exec sleep 600", "work",
                     "was not ready within 2 s: starting"}),
    [](const ::testing::TestParamInfo<StartFailure> &info) { return info.param.name; });

TEST(ScratchServer, FoldersOfEndedConsolesGoWithTheirServers) {
    QTemporaryDir parent;
    test::LogCapture log;
    // A server left running by a console that died: a process of its own (here a sleep),
    // detached as such a server is once its console is gone.
    qint64 orphanPid = 0;
    // The sleep is started detached, so the test does not own it; only removeAbandoned may end it.
    ASSERT_TRUE(
        QProcess::startDetached(QStringLiteral("sleep"), {QStringLiteral("600")}, {}, &orphanPid));
    // A marker names a process by its number and its start ticks, so a reused number with another
    // start does not count as the same process.
    const QByteArray self = processStartTicks(::getpid());
    struct Folder {
        const char *name;
        QByteArray marker;
        bool stays;
    };
    // dead1's console number is not expected to be running, and its server line names the sleep.
    // dead2 pairs this process's number with start 1. live matches this process exactly.
    // not-a-drill lacks the prefix, so it stays even though its console is gone.
    const Folder folders[] = {
        {".server-console-drill-dead1",
         "console 999999999 12345\nserver " + QByteArray::number(orphanPid) + ' ' +
             processStartTicks(orphanPid) + '\n',
         false},
        // The same process number with another start time is another process.
        {".server-console-drill-dead2", "console " + QByteArray::number(::getpid()) + " 1\n",
         false},
        {".server-console-drill-live",
         "console " + QByteArray::number(::getpid()) + ' ' + self + '\n', true},
        {"not-a-drill", "console 999999999 12345\n", true},
    };
    for (const Folder &f : folders) {
        QDir(parent.path()).mkpath(QLatin1String(f.name) + QStringLiteral("/data"));
        test::writeFile(parent.filePath(QLatin1String(f.name) + QStringLiteral("/owner")),
                        f.marker);
    }

    // Each planted folder has a data subfolder and an owner file holding its marker.
    ScratchServer::removeAbandoned(parent.path());

    for (const Folder &f : folders)
        EXPECT_EQ(QFileInfo::exists(parent.filePath(QLatin1String(f.name))), f.stays) << f.name;
    // Empty start ticks mean the sleep process no longer exists.
    EXPECT_TRUE(processStartTicks(orphanPid).isEmpty()) << "the left server still runs";
    EXPECT_TRUE(log.text().contains(
        QStringLiteral("and stopped its server (process %1), left behind by a console")
            .arg(orphanPid)
            .toUtf8()))
        << log.text().toStdString();
}

} // namespace
} // namespace sc
