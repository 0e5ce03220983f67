/*
 * Runs the console binary with --run for each operation in a parameter table and checks what it
 * leaves behind: exit code, the "succeeded" or "failed" line on standard error, the dump files in
 * the backup folder, and the journal records. Each run gets a copy of the test database's
 * settings, redirected so that its backup folder, log and journal all sit in a temporary folder.
 * The journal is read back in two parts. The first two records must be the operation's start and
 * outcome. Any further records are the drill that follows a successful backup.
 */
#include "backup/folder/BackupFiles.h"
#include "core/Journal.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using sc::Journal;
using sc::RunRecord;

// One row of the table. When status is 0, standard error must say "succeeded" and the outcome must
// be ok; for any other status it must say "failed".
struct RunCase {
    const char *operation;
    bool folderExists;
    int status;
    int backups; // files in the backup folder afterwards
};

// Lets gtest show a failing case by its operation name.
void PrintTo(const RunCase &c, std::ostream *os) { *os << c.operation; }

class RunOperationCommand : public ::testing::TestWithParam<RunCase> {};

// The real program, with a copy of the test database's settings whose backup folder is the
// test's own.
TEST_P(RunOperationCommand, WaitsForTheToolAndExitsWithTheOutcome) {
    SC_REQUIRE_TEST_DATABASE(config);
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("backups"));
    // When folderExists is false the folder is never made, so the backup and verify rows expect
    // exit 1 and no files.
    if (GetParam().folderExists) {
        ASSERT_TRUE(QDir().mkpath(folder));
    }
    const QString copy = dir.filePath(QStringLiteral("console.conf"));
    ASSERT_TRUE(QFile::copy(config, copy));
    {
        QSettings ini(copy, QSettings::IniFormat);
        ini.setValue("backup/folder", folder);
        ini.setValue("log/file", dir.filePath(QStringLiteral("console.log")));
        // The journal is new to this run, so every record read back below comes from this one
        // process.
        ini.setValue("state/journal", dir.filePath(QStringLiteral("journal.jsonl")));
    }

    QProcess process;
    process.start(QStringLiteral(SC_CONSOLE_BINARY),
                  {QStringLiteral("--config"), copy, QStringLiteral("--run"),
                   QLatin1String(GetParam().operation)});
    ASSERT_TRUE(process.waitForFinished(120000));
    const QByteArray err = process.readAllStandardError();
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), GetParam().status) << err.constData();
    // For example, row {"prune", false, 1, 0} needs "prune: failed" on standard error.
    EXPECT_TRUE(err.contains(QByteArray(GetParam().operation) +
                             (GetParam().status == 0 ? ": succeeded" : ": failed")))
        << err.constData();
    const QStringList files = sc::BackupFiles::backupsIn(folder);
    ASSERT_EQ(files.size(), GetParam().backups) << err.constData();
    if (!files.isEmpty()) {
        QFile dump(QDir(folder).filePath(files.first()));
        ASSERT_TRUE(dump.open(QIODevice::ReadOnly));
        EXPECT_TRUE(dump.readAll().contains("-- Dump completed"));
    }

    // The journal: the start, then the outcome with why it failed or what it wrote.
    // A backup's drill follows it, under the same trigger, on the file it wrote.
    QList<RunRecord> records = Journal(dir.filePath(QStringLiteral("journal.jsonl"))).read();
    // Records after the start and outcome; for a backup this must be the drill's start and
    // outcome.
    const QList<RunRecord> drill = records.mid(2);
    records = records.mid(0, 2);
    if (!files.isEmpty()) {
        ASSERT_EQ(drill.size(), 2) << err.constData();
        EXPECT_EQ(drill[0].operation, QLatin1String("drill"));
        EXPECT_EQ(drill[1].event, RunRecord::Event::Outcome);
        EXPECT_TRUE(drill[1].ok) << drill[1].reason.toStdString();
        EXPECT_EQ(drill[1].trigger, RunRecord::Trigger::CommandLine);
        // The drill ran on the dump file that the backup wrote.
        EXPECT_EQ(drill[1].file, QDir(folder).filePath(files.first()));
    } else {
        EXPECT_TRUE(drill.isEmpty()) << err.constData();
    }
    ASSERT_EQ(records.size(), 2) << err.constData();
    for (const RunRecord &r : records) {
        EXPECT_EQ(r.operation, QLatin1String(GetParam().operation));
        EXPECT_EQ(r.trigger, RunRecord::Trigger::CommandLine);
    }
    EXPECT_EQ(records[0].event, RunRecord::Event::Start);
    const RunRecord &outcome = records[1];
    EXPECT_EQ(outcome.event, RunRecord::Event::Outcome);
    EXPECT_EQ(outcome.ok, GetParam().status == 0);
    EXPECT_GE(outcome.durationMs, 0);
    // The reported duration may exceed the gap between the two records' times by up to 50 ms.
    // Records 1000 ms apart allow a durationMs of at most 1050.
    EXPECT_LE(outcome.durationMs, records[0].time.msecsTo(outcome.time) + 50);
    // A reason is present exactly when the run failed.
    EXPECT_EQ(outcome.reason.isEmpty(), outcome.ok) << outcome.reason.toStdString();
    if (!outcome.ok) {
        EXPECT_TRUE(err.contains(outcome.reason.toUtf8())) << outcome.reason.toStdString();
    }
    if (!files.isEmpty()) {
        EXPECT_EQ(outcome.file, QDir(folder).filePath(files.first()));
        EXPECT_EQ(outcome.size, QFileInfo(outcome.file).size());
        EXPECT_GT(outcome.size, 0);
    } else {
        EXPECT_TRUE(outcome.file.isEmpty()) << outcome.file.toStdString();
        // With no file written, the outcome carries no path and a size of -1.
        EXPECT_EQ(outcome.size, -1);
    }
}

// "backup" and "verify" each appear twice, so the name generator must tell their rows apart.
INSTANTIATE_TEST_SUITE_P(
    Operations, RunOperationCommand,
    ::testing::Values(RunCase{"backup", true, 0, 1}, RunCase{"backup", false, 1, 0},
                      RunCase{"repair", true, 0, 0}, RunCase{"verify", true, 0, 0},
                      RunCase{"verify", false, 1, 0}, RunCase{"prune", false, 1, 0}),
    [](const auto &info) {
        // For example, {"verify", false, 1, 0} is named "verify_without_folder" and {"repair",
        // true, 0, 0} is named "repair".
        return std::string(info.param.operation) +
               (info.param.folderExists ? "" : "_without_folder");
    });

} // namespace
