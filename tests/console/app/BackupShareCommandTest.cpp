/*
 * Runs the built console program as a separate process against a temporary backup folder and
 * settings file. It checks the exit status, standard error and the files left in the folder. SetUp
 * creates the folder and writes an INI file that names it and a log file; set() changes keys
 * before a run; run() starts the program with --config plus the given arguments and waits for it
 * to end. Backups come from test::writeBackup, and their returned names and
 * BackupFiles::manifestNameOf give the file lists that the tests compare.
 */
#include "backup/folder/BackupFiles.h"
#include "console/backup/BackupSetSupport.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <gtest/gtest.h>

namespace sc {
namespace {

// The real program on a backup folder of the test's own.
class BackupShareCommand : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString folder;
    QString config;

    void SetUp() override {
        folder = dir.filePath(QStringLiteral("backups"));
        ASSERT_TRUE(QDir().mkpath(folder));
        config = dir.filePath(QStringLiteral("console.conf"));
        set("backup/folder", folder);
        set("log/file", dir.filePath(QStringLiteral("console.log")));
    }

    // Each call opens the INI file again, and QSettings writes the value when it is destroyed at
    // the end of the call, so the next run() reads it.
    void set(const char *key, const QString &value) {
        QSettings ini(config, QSettings::IniFormat);
        ini.setValue(QLatin1String(key), value);
    }

    // Exit status and stderr of a run.
    std::pair<int, QByteArray> run(const QStringList &arguments) {
        QProcess process;
        process.start(QStringLiteral(SC_CONSOLE_BINARY),
                      QStringList{QStringLiteral("--config"), config} + arguments);
        // On a timeout the failure is recorded, but whatever exit code and stderr exist are still
        // returned.
        EXPECT_TRUE(process.waitForFinished(120000));
        return {process.exitCode(), process.readAllStandardError()};
    }

    QString at(const QString &name) const { return QDir(folder).filePath(name); }
};

TEST_F(BackupShareCommand, VerifyReportsEachDamageAndFails) {
    const QDateTime first(QDate(2026, 12, 10), QTime(18, 4, 0));
    QStringList names;
    for (int i = 0; i < 4; ++i)
        names << test::writeBackup(folder, first.addDays(i), QByteArray(4096, char('a' + i)));
    auto [status, err] = run({QStringLiteral("--run"), QStringLiteral("verify")});
    EXPECT_EQ(status, 0) << err.constData();
    EXPECT_EQ(err.count(": ok\n"), 4) << err.constData();

    // Each of the first three backups gets a different damage: one byte at offset 2000 is
    // overwritten, the second is cut from 4096 to 4000 bytes, and the third loses its manifest.
    // The fourth stays whole.
    QFile flipped(at(names[0]));
    ASSERT_TRUE(flipped.open(QIODevice::ReadWrite));
    flipped.seek(2000);
    flipped.write("A");
    flipped.close();
    ASSERT_TRUE(QFile::resize(at(names[1]), 4000));
    ASSERT_TRUE(QFile::remove(at(BackupFiles::manifestNameOf(names[2]))));

    std::tie(status, err) = run({QStringLiteral("--run"), QStringLiteral("verify")});
    EXPECT_EQ(status, 1) << err.constData();
    EXPECT_TRUE(err.contains(names[0].toUtf8() + ": CHANGED")) << err.constData();
    EXPECT_TRUE(err.contains(names[1].toUtf8() + ": TRUNCATED")) << err.constData();
    EXPECT_TRUE(err.contains(names[2].toUtf8() + ": MISSING MANIFEST")) << err.constData();
    EXPECT_TRUE(err.contains(names[3].toUtf8() + ": ok")) << err.constData();
    EXPECT_TRUE(err.contains("The check of the backups failed: 3 of 4 backups")) << err.constData();
    EXPECT_TRUE(err.contains("verify: failed"));
}

TEST_F(BackupShareCommand, PruneDryRunSaysWhatPruneRemoves) {
    set("retention/keep_daily", QStringLiteral("1"));
    set("retention/keep_weekly", QStringLiteral("0"));
    set("retention/keep_monthly", QStringLiteral("0"));
    set("retention/min_verified", QStringLiteral("1"));
    // The retention settings above keep one daily backup, so of three backups one day apart, the
    // dry run must name the two oldest and the real prune must leave only the newest with its
    // manifest.
    const QDateTime first(QDate(2026, 12, 10), QTime(18, 4, 0));
    QStringList names;
    for (int i = 0; i < 3; ++i)
        names << test::writeBackup(folder, first.addDays(i), "dump " + QByteArray::number(i));
    const QStringList before = QDir(folder).entryList(QDir::Files);

    auto [status, err] =
        run({QStringLiteral("--run"), QStringLiteral("prune"), QStringLiteral("--dry-run")});
    EXPECT_EQ(status, 0) << err.constData();
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), before);
    for (const QString &gone : {names[0], names[1]})
        EXPECT_TRUE(err.contains("would remove " + gone.toUtf8())) << err.constData();

    std::tie(status, err) = run({QStringLiteral("--run"), QStringLiteral("prune")});
    EXPECT_EQ(status, 0) << err.constData();
    EXPECT_EQ(QDir(folder).entryList(QDir::Files),
              (QStringList{names[2], BackupFiles::manifestNameOf(names[2])}));
    EXPECT_EQ(err.count("prune: removed "), 2) << err.constData();
}

TEST_F(BackupShareCommand, WrongSettingStopsTheOperation) {
    set("retention/keep_weekly", QStringLiteral("-3"));
    test::writeBackup(folder, QDateTime(QDate(2026, 12, 10), QTime(18, 4, 0)), "dump");
    const QStringList before = QDir(folder).entryList(QDir::Files);
    const auto [status, err] = run({QStringLiteral("--run"), QStringLiteral("prune")});
    EXPECT_EQ(status, 1);
    EXPECT_TRUE(err.contains(config.toUtf8() + ':')) << err.constData();
    EXPECT_TRUE(err.contains("retention/keep_weekly='-3' is not within")) << err.constData();
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), before);
}

// A console killed mid-dump leaves its partial dump; the next start removes it.
TEST_F(BackupShareCommand, NextStartRemovesThePartialDumpOfAKilledConsole) {
    // Needs the test database settings. The test's settings file is replaced by a copy of them,
    // readable and writable only by the owner, and the folder and log keys are set again because
    // the copy overwrote them.
    SC_REQUIRE_TEST_DATABASE(testConfig);
    ASSERT_TRUE(QFile::remove(config) && QFile::copy(testConfig, config));
    QFile::setPermissions(config, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    set("backup/folder", folder);
    set("log/file", dir.filePath(QStringLiteral("console.log")));
    // The real dump, then a pause that keeps the dump unfinished.
    const QString pidFile = dir.filePath(QStringLiteral("tool.pid"));
    const QString dump = QSettings(testConfig, QSettings::IniFormat).value("tools/dump").toString();
    QTemporaryDir tools;
    QFile script(tools.filePath(QStringLiteral("slow-dump")));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // The script writes its own process id, runs the configured dump tool (or the default named
    // here when none is set) with the arguments it was given, then turns into a one-minute sleep,
    // so the dump is never finished.
    script.write(QStringLiteral("#!/bin/sh\necho $$ >'%1'\n%2 \"$@\"\nexec sleep 60\n")
                     .arg(pidFile, dump.isEmpty() ? QStringLiteral("mariadb-dump") : dump)
                     .toUtf8());
    script.close();
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    set("tools/dump", script.fileName());

    QProcess console;
    console.start(
        QStringLiteral(SC_CONSOLE_BINARY),
        {QStringLiteral("--config"), config, QStringLiteral("--run"), QStringLiteral("backup")});
    ASSERT_TRUE(console.waitForStarted());
    QString partial;
    // Polls every 100 ms for at most 600 rounds, about a minute, until a non-empty .part file is
    // present and the pid file exists.
    for (int i = 0; i < 600 && partial.isEmpty(); ++i) {
        QTest::qWait(100);
        for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
            if (name.endsWith(QLatin1String(".part")) && QFileInfo(at(name)).size() > 0 &&
                QFile::exists(pidFile))
                partial = name;
    }
    ::kill(pid_t(console.processId()), SIGKILL);
    console.waitForFinished();
    // Keeps the script's pid so its sleep can be killed after the next run; toInt gives 0 when the
    // file holds no number, and a zero pid is not killed.
    const pid_t tool = pid_t(QString::fromLatin1(test::readFile(pidFile)).trimmed().toInt());
    ASSERT_FALSE(partial.isEmpty()) << "no partial dump appeared";
    ASSERT_TRUE(QFile::exists(at(partial)));

    QTest::qWait(1100); // the next console starts later than the partial file's last change
    const auto [status, err] = run({QStringLiteral("--run"), QStringLiteral("verify")});
    if (tool > 0)
        ::kill(tool, SIGKILL);
    EXPECT_EQ(status, 0) << err.constData();
    EXPECT_FALSE(QFile::exists(at(partial))) << err.constData();
    EXPECT_TRUE(err.contains("removed " + at(partial).toUtf8())) << err.constData();
}

} // namespace
} // namespace sc
