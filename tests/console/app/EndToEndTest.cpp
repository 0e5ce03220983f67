// The real program in a real X server (Xvfb), driven by xdotool as a person would.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>

namespace {

// Each test gets its own Xvfb display and a settings file whose log and journal sit in a temporary
// folder; TearDown kills a console still running, then stops Xvfb.
class EndToEndTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QProcess xvfb;
    QProcess console;
    QString display;
    QString config;

    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // -displayfd: the server picks a free display and writes its number when ready.
        xvfb.start(QStringLiteral("Xvfb"),
                   {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                    QStringLiteral("0"), QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"),
                    QStringLiteral("tcp")});
        // This fails when the Xvfb program cannot be launched at all.
        ASSERT_TRUE(xvfb.waitForStarted()) << "Xvfb is missing (scripts/setup installs it)";
        QByteArray number;
        // Reads until the display number's line is complete; each wait lasts at most 10 s, and a
        // silent server ends the loop with whatever was read so far.
        while (!number.contains('\n') && xvfb.waitForReadyRead(10000))
            number += xvfb.readAllStandardOutput();
        ASSERT_FALSE(number.trimmed().isEmpty());
        // Output "99\n" gives display ":99".
        display = QLatin1Char(':') + QString::fromLatin1(number.trimmed());

        config = dir.filePath("console.conf");
        QFile file(config);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Only the log and journal are set; every other setting is left to the program's defaults.
        file.write("[log]\nfile=" + dir.filePath("console.log").toUtf8() +
                   "\n[state]\njournal=" + dir.filePath("journal.jsonl").toUtf8() + "\n");
    }

    void TearDown() override {
        // The console is ended before Xvfb, so it never outlives its display.
        if (console.state() != QProcess::NotRunning) {
            console.kill();
            console.waitForFinished();
        }
        xvfb.terminate();
        xvfb.waitForFinished();
    }

    QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display);
        // Removing these keeps Qt from picking another platform or the session's Wayland display,
        // so the console opens on Xvfb.
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        return env;
    }

    // Runs a helper program (xdotool, import) on the test's display; returns its output.
    QString tool(const QString &program, const QStringList &arguments) {
        QProcess process;
        process.setProcessEnvironment(environment());
        process.start(program, arguments);
        process.waitForFinished(15000);
        // EXPECT rather than ASSERT, so a failing helper still returns its output to the caller.
        EXPECT_EQ(process.exitCode(), 0)
            << program.toStdString() << " " << arguments.join(' ').toStdString() << ": "
            << process.readAllStandardError().constData();
        // Trimmed, so a single line comes back with no trailing newline.
        return QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
    }

    // Starts the console and waits for its window; returns the X window id.
    QString startConsole() {
        console.setProcessEnvironment(environment());
        console.start(QStringLiteral(SC_CONSOLE_BINARY), {QStringLiteral("--config"), config});
        EXPECT_TRUE(console.waitForStarted());
        // --sync makes xdotool wait until a visible window with exactly this title exists; when
        // several match, only the first id is kept.
        return tool(QStringLiteral("xdotool"),
                    {QStringLiteral("search"), QStringLiteral("--sync"),
                     QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                     QStringLiteral("^Server Management$")})
            .section(QLatin1Char('\n'), 0, 0);
    }

    // Keeps a picture of the window beside the test results.
    void screenshot(const QString &window, const QString &name) {
        // SC_BINARY_DIR is the build folder, so pictures outlive the temporary folder removed
        // after the test.
        const QString folder = QStringLiteral(SC_BINARY_DIR "/test-artifacts");
        QDir().mkpath(folder);
        tool(QStringLiteral("import"),
             {QStringLiteral("-window"), window, folder + QLatin1Char('/') + name});
    }

    void expectEndsWithStatusZero() {
        // ASSERT stops here on a timeout, so exit status and code are read only from a process
        // that has ended.
        ASSERT_TRUE(console.waitForFinished(5000)) << "the console did not end";
        EXPECT_EQ(console.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(console.exitCode(), 0);
    }
};

TEST_F(EndToEndTest, WindowShowsWithItsTitleAndSizeAndEndsOnSigterm) {
    const QString window = startConsole();
    ASSERT_FALSE(window.isEmpty());
    const QString geometry =
        tool(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"), window});
    EXPECT_TRUE(geometry.contains(QLatin1String("Geometry: 370x519"))) << geometry.toStdString();
    // Let the clock tick once so that the picture shows the time, not the start text.
    QThread::msleep(1500);
    screenshot(window, QStringLiteral("console-window.png"));
    console.terminate();
    expectEndsWithStatusZero();
}

TEST_F(EndToEndTest, WindowEndsOnSighupAndSigint) {
    // The same fixture's console is started afresh for each signal, after the previous one has
    // ended.
    for (const int signal : {SIGHUP, SIGINT}) {
        SCOPED_TRACE(signal);
        ASSERT_FALSE(startConsole().isEmpty());
        ::kill(static_cast<pid_t>(console.processId()), signal);
        expectEndsWithStatusZero();
    }
}

// Exit sits at (80, 448), 161 x 33 pixels, in the window.
TEST_F(EndToEndTest, ClickOnExitEndsTheProgram) {
    const QString window = startConsole();
    ASSERT_FALSE(window.isEmpty());
    // Point (160, 464) is the centre of Exit: 80 + 161/2 and 448 + 33/2, rounded down.
    tool(QStringLiteral("xdotool"),
         {QStringLiteral("mousemove"), QStringLiteral("--window"), window, QStringLiteral("160"),
          QStringLiteral("464"), QStringLiteral("click"), QStringLiteral("1")});
    expectEndsWithStatusZero();
}

TEST_F(EndToEndTest, SpaceOnTheFocusedExitEndsTheProgram) {
    const QString window = startConsole();
    ASSERT_FALSE(window.isEmpty());
    // The window must have focus for the space key to reach its focused button; --sync waits until
    // it does.
    tool(QStringLiteral("xdotool"),
         {QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
    tool(QStringLiteral("xdotool"),
         {QStringLiteral("key"), QStringLiteral("--window"), window, QStringLiteral("space")});
    expectEndsWithStatusZero();
}

} // namespace
