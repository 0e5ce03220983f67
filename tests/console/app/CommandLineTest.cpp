/*
 * Starts the built console program as a child process with a settings file made in a temporary
 * folder. It checks exit statuses, text on standard output and error, and the log file. SetUp
 * writes a password, a log path and a journal path, and makes the file readable by others, so the
 * program's warning about that can be checked. start() only launches the process and waits until
 * it has started; each test then waits, reads the output and, in the headless case, sends the
 * signal itself.
 */
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>

namespace {

// Runs the real program with a settings file of the test.
class CommandLineTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString config;
    // Written into the settings file; the headless test checks that the log never contains it.
    const QByteArray password = "pw-that-must-not-leak-4711";

    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        config = dir.filePath("console.conf");
        QFile file(config);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[database]\npassword=" + password +
                   "\n[log]\nfile=" + dir.filePath("console.log").toUtf8() +
                   "\n[state]\njournal=" + dir.filePath("journal.jsonl").toUtf8() + "\n");
        file.close();
        // Readable by others on purpose: the console must warn, without naming the password.
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                            QFileDevice::ReadOther);
    }

    // Gives an empty array when the log cannot be opened, so a missing log fails the contains
    // checks instead of the helper.
    QByteArray log() {
        QFile file(dir.filePath("console.log"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    void start(QProcess &process, const QStringList &arguments) {
        process.setProgram(QStringLiteral(SC_CONSOLE_BINARY));
        process.setArguments(arguments);
        // Keeps stdout and stderr apart, since the tests read each one on its own.
        process.setProcessChannelMode(QProcess::SeparateChannels);
        process.start();
        ASSERT_TRUE(process.waitForStarted());
    }
};

TEST_F(CommandLineTest, HeadlessRunsUntilASignalAndEndsWithStatusZero) {
    // One process per signal, all writing the same log. Stderr is read until the running message
    // appears or five seconds pass without output, so the signal comes only after startup.
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        QProcess process;
        start(process, {QStringLiteral("--config"), config, QStringLiteral("--headless")});
        process.setReadChannel(QProcess::StandardError);
        QByteArray err;
        while (!err.contains("clock and schedule running") && process.waitForReadyRead(5000))
            err += process.readAllStandardError();
        ASSERT_TRUE(err.contains("clock and schedule running")) << err.constData();
        ::kill(static_cast<pid_t>(process.processId()), signal);
        ASSERT_TRUE(process.waitForFinished(5000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 0);
    }
    // Read once after all three runs, so these checks cover what any run wrote.
    const QByteArray text = log();
    EXPECT_TRUE(text.contains("headless: stopped"));
    EXPECT_TRUE(text.contains("other users may read it"));
    EXPECT_FALSE(text.contains(password));
}

// The real program's exit status for what ends the command line early; every row of the
// options is in OptionsTest, in process.
TEST_F(CommandLineTest, OptionsAndTheirExitStatus) {
    struct Case {
        QStringList arguments;
        int status;
        const char *output;
    };
    const Case cases[] = {
        {{QStringLiteral("--version")}, 0, "server-console 1."},
        {{QStringLiteral("--help")}, 0, "--headless"},
        {{QStringLiteral("--bogus")}, 2, "bogus"},
        {{QStringLiteral("--run"), QStringLiteral("format-disk")}, 2, "format-disk"},
        {{QStringLiteral("--dry-run")}, 2, "--dry-run goes only with --run prune"},
        {{QStringLiteral("--run"), QStringLiteral("restore")}, 2, "--run restore needs the backup"},
        {{QStringLiteral("--config"), QStringLiteral("/nonexistent/x.conf"),
          QStringLiteral("--headless")},
         2,
         "/nonexistent/x.conf"},
    };
    // Each case must end within five seconds. The expected text is searched in stdout and stderr
    // together, because the rows do not fix which channel each message uses.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        QProcess process;
        start(process, c.arguments);
        ASSERT_TRUE(process.waitForFinished(5000));
        EXPECT_EQ(process.exitCode(), c.status);
        const QByteArray output = process.readAllStandardOutput() + process.readAllStandardError();
        EXPECT_TRUE(output.contains(c.output)) << output.constData();
    }
}

// A wrong settings file stops the start in every mode, before the log or the server is
// touched, naming the file, line, key and value.
TEST_F(CommandLineTest, WrongSettingsStopEveryMode) {
    const QString wrong = dir.filePath("wrong.conf");
    QFile file(wrong);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The port value sits on the second line of the file, which the expected message names. The
    // log path given here must never be created, which shows that the check comes before the log
    // is opened.
    file.write("[database]\nport=98596\n[log]\nfile=" + dir.filePath("wrong.log").toUtf8() + "\n");
    file.close();
    const QStringList modes[] = {{},
                                 {QStringLiteral("--headless")},
                                 {QStringLiteral("--run"), QStringLiteral("stock-reset")}};
    for (const QStringList &mode : modes) {
        SCOPED_TRACE(mode.join(' ').toStdString());
        QProcess process;
        start(process, QStringList{QStringLiteral("--config"), wrong} + mode);
        ASSERT_TRUE(process.waitForFinished(10000));
        EXPECT_EQ(process.exitCode(), 2);
        const QByteArray errors = process.readAllStandardError();
        EXPECT_TRUE(errors.contains(wrong.toUtf8() + ":2: database/port='98596' is not within"))
            << errors.constData();
        EXPECT_FALSE(QFile::exists(dir.filePath("wrong.log")));
    }
}

} // namespace
