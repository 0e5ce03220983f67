// Two settings files of one host, two databases on one server: each is its own console, with
// its own journal, lock, status and metrics, by default and with one journal set by hand.
#include "ConsoleProcess.h"
#include "support/TestDatabase.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>

namespace sc {
namespace {

using test::ConsoleFolder;

// Exit code and both output streams of one finished run; exitCode stays -1 only if the field is
// never set.
struct Result {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

class StatePerSettingsCommand : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Read when the fixture is constructed, before SetUp changes the variable, so TearDown can put
    // back the caller's value.
    QByteArray savedState = qgetenv("XDG_STATE_HOME");

    void SetUp() override {
        // The consoles started here inherit it: their default state folders go below.
        qputenv("XDG_STATE_HOME", dir.filePath(QStringLiteral("state")).toUtf8());
    }
    void TearDown() override { qputenv("XDG_STATE_HOME", savedState); }

    // name.conf for the database of the test server's settings in config, with its own backup
    // folder, log and metrics file, then extra.
    QString writeConfig(const QString &config, const QString &name, const QString &database,
                        const QByteArray &extra = {}) const {
        // Each line of the server settings is copied except lines starting with journal=, folder=
        // or file=, in any section. Any name= line is rewritten to the given database. Only the
        // paths appended below then decide where this console writes.
        QByteArray text;
        QFile db(config);
        EXPECT_TRUE(db.open(QIODevice::ReadOnly));
        for (const QByteArray &line : db.readAll().split('\n'))
            if (line.startsWith("name="))
                text += "name=" + database.toUtf8() + '\n';
            else if (!line.startsWith("journal=") && !line.startsWith("folder=") &&
                     !line.startsWith("file="))
                text += line + '\n';
        // Per-console folder: for name "first" this gives dir/first/backups, dir/first/console.log
        // and dir/first/metrics.prom.
        const QByteArray own = dir.filePath(name).toUtf8();
        QDir().mkpath(own + "/backups");
        // extra is appended last, so it can add a whole section such as [state] after [verify].
        text += "\n[backup]\nfolder=" + own + "/backups\n[log]\nfile=" + own +
                "/console.log\n[metrics]\ntextfile=" + own +
                "/metrics.prom\n[verify]\ndrill=off\n" + extra;
        const QString path = dir.filePath(name + QStringLiteral(".conf"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        file.close();
        // The settings file is left readable and writable by its owner only.
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        return path;
    }
    static void start(QProcess &process, const QString &config, const QStringList &arguments) {
        process.setProgram(QStringLiteral(SC_CONSOLE_BINARY));
        process.setArguments(QStringList{QStringLiteral("--config"), config} + arguments);
        // Reads on this process come from standard error, where the console logs lines such as
        // "next repair".
        process.setReadChannel(QProcess::StandardError);
        process.start();
    }
    static Result run(const QString &config, const QStringList &arguments) {
        QProcess process;
        start(process, config, arguments);
        // On a timeout the expectation fails, but the result is still returned, so callers see
        // whatever exit code Qt reports.
        EXPECT_TRUE(process.waitForFinished(120000));
        return {process.exitCode(), process.readAllStandardOutput(),
                process.readAllStandardError()};
    }
    QByteArray metricsOf(const QString &name) const {
        QFile file(dir.filePath(name + QStringLiteral("/metrics.prom")));
        // A missing metrics file gives an empty array, so a contains() check on it is false rather
        // than an error.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // A console stopped by SIGTERM must still exit with code 0.
    static void stop(QProcess &process) {
        ::kill(pid_t(process.processId()), SIGTERM);
        EXPECT_TRUE(process.waitForFinished(20000));
        EXPECT_EQ(process.exitCode(), 0);
    }
};

TEST_F(StatePerSettingsCommand, ABackupOfOneDatabaseNeverVouchesForTheOther) {
    SC_REQUIRE_TEST_DATABASE(config);
    const test::TestDatabase firstDb(config, QStringLiteral("first"));
    const test::TestDatabase secondDb(config, QStringLiteral("second"));
    const QString first =
        writeConfig(config, QStringLiteral("first"), firstDb.settings().database.name);
    const QString second =
        writeConfig(config, QStringLiteral("second"), secondDb.settings().database.name);

    // Only the first settings file gets a backup; the second must still find none of its own.
    const Result backup = run(first, {QStringLiteral("--run"), QStringLiteral("backup")});
    ASSERT_EQ(backup.exitCode, 0) << backup.err.constData();

    const Result firstStatus = run(first, {QStringLiteral("--run"), QStringLiteral("status")});
    EXPECT_TRUE(firstStatus.out.contains("backup OK")) << firstStatus.out.constData();
    const Result secondStatus = run(second, {QStringLiteral("--run"), QStringLiteral("status")});
    EXPECT_EQ(secondStatus.exitCode, 2) << secondStatus.out.constData();
    EXPECT_TRUE(secondStatus.out.contains("backup CRITICAL: no good backup"))
        << secondStatus.out.constData();
    // The second status must not mention any path under the first console's folder.
    EXPECT_FALSE(secondStatus.out.contains(dir.filePath(QStringLiteral("first")).toUtf8()))
        << secondStatus.out.constData();
    // Each journal in a state folder of its own.
    const QStringList folders = QDir(dir.filePath(QStringLiteral("state/server-console")))
                                    .entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // By now exactly one state folder exists below XDG_STATE_HOME/server-console, and it starts
    // with "first-". The second console's status run made none.
    ASSERT_EQ(folders.size(), 1) << folders.join(' ').toStdString();
    EXPECT_TRUE(folders[0].startsWith(QStringLiteral("first-")));

    // Side by side, each with its schedule; a second console of one settings file is refused
    // and told which settings file the running one has.
    QProcess a;
    QProcess b;
    QByteArray seenA;
    QByteArray seenB;
    start(a, first, {QStringLiteral("--headless")});
    // Each console is left running once it logs "next repair", so both hold their locks when the
    // third one starts.
    ASSERT_TRUE(ConsoleFolder::waitForError(a, seenA, "next repair")) << seenA.constData();
    start(b, second, {QStringLiteral("--headless")});
    ASSERT_TRUE(ConsoleFolder::waitForError(b, seenB, "next repair")) << seenB.constData();
    // A third console on the first settings file must exit with 2 and name both the running
    // process's id and its settings file.
    const Result again = run(first, {QStringLiteral("--headless")});
    EXPECT_EQ(again.exitCode, 2);
    EXPECT_TRUE(again.err.contains("another console is running with these settings: process " +
                                   QByteArray::number(a.processId())))
        << again.err.constData();
    EXPECT_TRUE(again.err.contains("with the settings file " + first.toUtf8()))
        << again.err.constData();
    // Both consoles are stopped before their metrics files are read.
    stop(a);
    stop(b);

    // The second console's metrics hold none of the first one's runs; the first's name its
    // database.
    EXPECT_FALSE(metricsOf(QStringLiteral("second")).contains("server_console_runs_total"))
        << metricsOf(QStringLiteral("second")).constData();
    EXPECT_TRUE(metricsOf(QStringLiteral("first"))
                    .contains("server_console_runs_total{database=\"" +
                              firstDb.settings().database.name.toUtf8() + "\""))
        << metricsOf(QStringLiteral("first")).constData();
}

// One journal set by hand for both: they share its folder, so one console runs at a time, and
// still neither vouches for the other.
TEST_F(StatePerSettingsCommand, OneJournalByHandKeepsTheirRunsApart) {
    SC_REQUIRE_TEST_DATABASE(config);
    const test::TestDatabase firstDb(config, QStringLiteral("first"));
    const test::TestDatabase secondDb(config, QStringLiteral("second"));
    // Both settings files point at the same journal under dir/j, so both consoles share its
    // folder.
    const QByteArray journal =
        "[state]\njournal=" + dir.filePath(QStringLiteral("j/journal.jsonl")).toUtf8() + "\n";
    const QString first =
        writeConfig(config, QStringLiteral("first"), firstDb.settings().database.name, journal);
    const QString second =
        writeConfig(config, QStringLiteral("second"), secondDb.settings().database.name, journal);

    ASSERT_EQ(run(first, {QStringLiteral("--run"), QStringLiteral("backup")}).exitCode, 0);
    // The shared journal holds the first console's backup, yet the second still reports no good
    // backup of its own.
    const Result secondStatus = run(second, {QStringLiteral("--run"), QStringLiteral("status")});
    EXPECT_EQ(secondStatus.exitCode, 2) << secondStatus.out.constData();
    EXPECT_TRUE(secondStatus.out.contains("backup CRITICAL: no good backup"))
        << secondStatus.out.constData();
    const Result firstStatus = run(first, {QStringLiteral("--run"), QStringLiteral("status")});
    EXPECT_TRUE(firstStatus.out.contains("backup OK")) << firstStatus.out.constData();

    QProcess a;
    QByteArray seen;
    start(a, first, {QStringLiteral("--headless")});
    ASSERT_TRUE(ConsoleFolder::waitForError(a, seen, "next repair")) << seen.constData();
    // With the shared folder, the second settings file is refused while the first console runs,
    // and the error names the first one's settings file.
    const Result refused = run(second, {QStringLiteral("--headless")});
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_TRUE(refused.err.contains("with the settings file " + first.toUtf8()))
        << refused.err.constData();
    stop(a);
}

} // namespace
} // namespace sc
