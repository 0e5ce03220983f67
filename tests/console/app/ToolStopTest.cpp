#include "backup/folder/BackupFiles.h"
// The console and its tools under signals, with the real tools held mid-run by a table lock
// of the test: nothing may outlive the console, and nothing secret may stay on disk.
#include "console/db/DatabaseTest.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTime>
#include <csignal>
#include <cstring>

namespace sc::test {
namespace {

// The state letter of a process (R, S, Z, ...), or 0 when there is none.
char processState(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = stat.readAll();
    return text.at(text.lastIndexOf(')') + 2);
}

bool gone(qint64 pid) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 10000) {
        const char state = processState(pid);
        if (state == 0 || state == 'Z')
            return true;
        QThread::msleep(50);
    }
    return false;
}

// The processes whose parent is pid.
QList<qint64> childrenOf(qint64 pid) {
    QList<qint64> children;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool ok = false;
        const qint64 candidate = entry.toLongLong(&ok);
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!ok || !stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields[1].toLongLong() == pid)
            children.append(candidate);
    }
    return children;
}

QByteArray quoted(const QString &value) {
    QByteArray text = value.toUtf8();
    text.replace('\\', "\\\\").replace('"', "\\\"");
    return '"' + text + '"';
}

class ToolStopTest : public DatabaseTest {
protected:
    QTemporaryDir dir;
    QString config;
    QString backups;
    QString runtime; // where the console makes its option folders
    QProcess console;

    void SetUp() override {
        DatabaseTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        backups = dir.filePath("backups");
        runtime = dir.filePath("runtime");
        ASSERT_TRUE(QDir().mkpath(backups));
        ASSERT_TRUE(QDir().mkpath(runtime));
        const Settings &s = db->settings();
        config = dir.filePath("console.conf");
        QFile file(config);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[database]\nhost=" + quoted(s.database.host) + "\nport=" +
                   QByteArray::number(s.database.port) + "\nsocket=" + quoted(s.database.socket) +
                   "\nname=" + quoted(s.database.name) + "\nuser=" + quoted(s.database.user) +
                   "\npassword=" + quoted(s.database.password) +
                   "\n[tools]\nsocket=" + quoted(s.tools.socket) +
                   (s.tools.port ? "\nport=" + QByteArray::number(s.tools.port) : QByteArray()) +
                   "\n[backup]\nfolder=" + quoted(backups) +
                   "\n[log]\nfile=" + quoted(dir.filePath("console.log")) + "\n");
        file.close();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        console.setProcessEnvironment(environment);
    }

    void TearDown() override {
        if (console.state() != QProcess::NotRunning) {
            console.kill();
            console.waitForFinished();
        }
        if (db)
            db->exec(QStringLiteral("UNLOCK TABLES"));
    }

    // Starts `--run operation` against a locked table and returns the tool's process once
    // the tool waits for the lock, or 0.
    qint64 startHeldTool(const QString &operation) {
        db->exec(QStringLiteral("LOCK TABLES products WRITE"));
        console.start(QStringLiteral(SC_CONSOLE_BINARY),
                      {QStringLiteral("--config"), config, QStringLiteral("--run"), operation});
        if (!console.waitForStarted())
            return 0;
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 60000) {
            for (const auto &row : db->rows(QStringLiteral("SHOW PROCESSLIST")))
                if (row.size() > 6 && row[6].find("metadata lock") != std::string::npos) {
                    const QList<qint64> children = childrenOf(console.processId());
                    return children.size() == 1 ? children.first() : 0;
                }
            QThread::msleep(100);
        }
        return 0;
    }

    QStringList left(const QString &folder) const {
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    QByteArray log() const {
        QFile file(dir.filePath("console.log"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

struct StopCase {
    const char *operation;
    int signal;
    friend void PrintTo(const StopCase &c, std::ostream *os) {
        *os << c.operation << " SIG" << sigabbrev_np(c.signal);
    }
};

class ToolStopCases : public ToolStopTest, public ::testing::WithParamInterface<StopCase> {};

// A signal to `--run` stops the tool, removes the partial backup and the option file, says
// so and ends with 128 + the signal's number.
TEST_P(ToolStopCases, ASignalStopsTheToolAndLeavesNothing) {
    const StopCase &c = GetParam();
    const qint64 tool = startHeldTool(QLatin1String(c.operation));
    ASSERT_NE(tool, 0) << "the tool did not start or did not wait for the lock";
    ASSERT_EQ(left(runtime).size(), 1) << "the option folder is not where it belongs";
    ::kill(static_cast<pid_t>(console.processId()), c.signal);
    ASSERT_TRUE(console.waitForFinished(30000));
    const QByteArray errors = console.readAllStandardError();
    EXPECT_EQ(console.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(console.exitCode(), 128 + c.signal) << errors.constData();
    EXPECT_TRUE(errors.contains(QByteArray(c.operation) + ": failed: stopped by SIG" +
                                sigabbrev_np(c.signal)))
        << errors.constData();
    EXPECT_TRUE(gone(tool));
    EXPECT_EQ(left(runtime), QStringList());
    EXPECT_EQ(left(backups), QStringList());
}

INSTANTIATE_TEST_SUITE_P(Signals, ToolStopCases,
                         ::testing::Values(StopCase{"backup", SIGINT}, StopCase{"backup", SIGTERM},
                                           StopCase{"backup", SIGHUP}, StopCase{"repair", SIGINT}),
                         [](const auto &info) {
                             return std::string(info.param.operation) + "_" +
                                    sigabbrev_np(info.param.signal);
                         });

// The dump tool killed mid-run: a failed backup, and nothing left of it.
TEST_F(ToolStopTest, AKilledDumpToolIsAFailedBackup) {
    const qint64 tool = startHeldTool(QStringLiteral("backup"));
    ASSERT_NE(tool, 0);
    ::kill(static_cast<pid_t>(tool), SIGKILL);
    ASSERT_TRUE(console.waitForFinished(30000));
    const QByteArray errors = console.readAllStandardError();
    EXPECT_EQ(console.exitCode(), 1) << errors.constData();
    EXPECT_TRUE(errors.contains("backup: failed")) << errors.constData();
    EXPECT_EQ(left(runtime), QStringList());
    EXPECT_EQ(left(backups), QStringList());
}

// The console killed outright: its tool dies with it, and the option file it could not
// remove goes when the console next starts, which then backs up as usual.
TEST_F(ToolStopTest, AConsoleKilledOutrightTakesItsToolAndIsCleanedUpAfter) {
    const qint64 tool = startHeldTool(QStringLiteral("backup"));
    ASSERT_NE(tool, 0);
    const QStringList abandoned = left(runtime);
    ASSERT_EQ(abandoned.size(), 1);
    console.kill();
    ASSERT_TRUE(console.waitForFinished(30000));
    EXPECT_TRUE(gone(tool)) << "the dump tool outlived the console";
    EXPECT_EQ(left(runtime), abandoned);
    db->exec(QStringLiteral("UNLOCK TABLES"));
    // Into the next second: a backup of the killed run's second would meet its partial file,
    // which is the backup's own concern, not this test's.
    QThread::msleep(1010 - QTime::currentTime().msec());

    console.start(
        QStringLiteral(SC_CONSOLE_BINARY),
        {QStringLiteral("--config"), config, QStringLiteral("--run"), QStringLiteral("backup")});
    ASSERT_TRUE(console.waitForFinished(60000));
    EXPECT_EQ(console.exitCode(), 0) << console.readAllStandardError().constData();
    EXPECT_EQ(left(runtime), QStringList());
    EXPECT_TRUE(log().contains("removed " + QDir(runtime).filePath(abandoned.first()).toUtf8()))
        << log().constData();
    EXPECT_EQ(BackupFiles::backupsIn(backups).size(), 1);
}

} // namespace
} // namespace sc::test
