/*
 * Tests two folder sweeps. removeLeftovers deletes hidden .part files of the backup naming that
 * predate the process start and hold no lock. removeFailedRunBackups deletes backups without a
 * manifest whose stamp matches the start of a run the journal records as failed. Each test fills a
 * temporary folder, runs one sweep, then checks which files still exist and that each removal is
 * logged.
 */
#include "backup/folder/Leftovers.h"
#include "backup/folder/BackupStamp.h"
#include "console/backup/BackupSetSupport.h"
#include "console/backup/ToolTestSupport.h"
#include "core/ProcessStart.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/file.h>

namespace sc {
namespace {

TEST(Leftovers, GoUnlessTheyAreNewerThanTheProcessOrLockedByALiveRun) {
    QTemporaryDir folder;
    test::LogCapture log;
    ASSERT_TRUE(processStartTime().isValid());
    ASSERT_LE(processStartTime(), QDateTime::currentDateTime());
    // A minute before the process began, so files set to this time count as left by an earlier
    // process.
    const QDateTime old = processStartTime().addSecs(-60);
    const QStringList gone = {QStringLiteral(".BACKUP191221353180400.sql.part"),
                              QStringLiteral(".BACKUP191221353180400.sql.manifest.json.part")};
    const QStringList stay = {QStringLiteral(".BACKUP201221354180400.sql.gz.part"), // locked
                              QStringLiteral(".BACKUP211221355180400.sql.part"),    // new
                              QStringLiteral("BACKUP181221352180400.sql"),
                              QStringLiteral(".other.part")};
    for (const QString &name : gone + stay) {
        test::writeFile(folder.filePath(name), "partial");
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // The second kept name keeps its fresh modification time, later than the process start, so
        // it stands for a file of the current process; the file must be open for writing to set
        // its time.
        if (name != stay[1]) {
            ASSERT_TRUE(file.setFileTime(old, QFileDevice::FileModificationTime));
        }
    }
    QFile live(folder.filePath(stay[0]));
    ASSERT_TRUE(live.open(QIODevice::ReadOnly));
    // A non-blocking exclusive lock held through the sweep marks the first kept name as belonging
    // to a live run, and the sweep must leave it although it is old.
    ASSERT_EQ(::flock(live.handle(), LOCK_EX | LOCK_NB), 0);

    removeLeftovers(folder.path());

    for (const QString &name : gone) {
        EXPECT_FALSE(QFile::exists(folder.filePath(name))) << name.toStdString();
        EXPECT_TRUE(log.text().contains("removed " + folder.filePath(name).toUtf8()));
    }
    for (const QString &name : stay)
        EXPECT_TRUE(QFile::exists(folder.filePath(name))) << name.toStdString();
}

// Outcome records default to failed; only a passed ok marks the run as successful.
RunRecord record(RunRecord::Event event, const QDateTime &time, bool ok = false) {
    RunRecord r;
    r.operation = QStringLiteral("backup");
    r.event = event;
    r.time = time;
    r.ok = ok;
    return r;
}

// A backup of the console's name without a manifest goes only when the journal shows it as the
// stamp of a backup run that failed (its start's second or the next).
TEST(Leftovers, BackupsOfFailedRunsWithoutManifestGo) {
    QTemporaryDir folder;
    test::LogCapture log;
    // The 700 milliseconds show that stamps match by whole second: the run's start second and the
    // next go, and the one after stays.
    const QDateTime day(QDate(2026, 12, 10), QTime(18, 4, 0, 700));
    using E = RunRecord::Event;
    const QList<RunRecord> journal = {
        record(E::Start, day),
        record(E::Outcome, day.addSecs(40)), // failed
        record(E::Start, day.addDays(1)),
        record(E::Outcome, day.addDays(1).addSecs(40), true),
        record(E::Start, day.addDays(2)), // no outcome: a console killed mid-run
        record(E::Start, day.addDays(3)),
        record(E::Outcome, day.addDays(3).addSecs(9)), // failed
    };
    auto name = [](const QDateTime &at, Settings::Compression c = Settings::Compression::None) {
        return backupFileName(backupStamp(at), c);
    };
    const QStringList gone = {name(day), name(day.addSecs(1)),
                              name(day.addDays(3), Settings::Compression::Zstd)};
    const QStringList stay = {
        name(day.addSecs(2)), // not the failed run's second
        name(day.addDays(1)), // its run succeeded
        name(day.addDays(2)), // its run has no outcome
        name(day.addDays(4)), // no run in the journal
        test::writeBackup(folder.path(), day.addDays(3).addSecs(1), "dump"), // has its manifest
    };
    for (const QString &file : gone + stay.mid(0, 4))
        test::writeFile(folder.filePath(file), "a dump cut short");

    removeFailedRunBackups(folder.path(), journal);

    for (const QString &file : gone) {
        EXPECT_FALSE(QFile::exists(folder.filePath(file))) << file.toStdString();
        EXPECT_TRUE(log.text().contains("removed " + folder.filePath(file).toUtf8() +
                                        ", left without a manifest by a backup run that failed"))
            << log.text().constData();
    }
    for (const QString &file : stay)
        EXPECT_TRUE(QFile::exists(folder.filePath(file))) << file.toStdString();
}

} // namespace
} // namespace sc
