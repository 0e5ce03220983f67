/*
 * Checks that removeLeftovers deletes hidden partial backup files only when they are older than
 * the process and nothing holds a lock on them, and that it logs each removal. Finished backups,
 * new files, locked files and names outside the backup naming all stay.
 */
#include "backup/Leftovers.h"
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
    // Sixty seconds before the process began, so these files count as left by an earlier run.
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
        // QFile::setFileTime needs the file to be open.
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // stay[1] keeps the time of its writing, which is after the process start.
        if (name != stay[1]) {
            ASSERT_TRUE(file.setFileTime(old, QFileDevice::FileModificationTime));
        }
    }
    QFile live(folder.filePath(stay[0]));
    ASSERT_TRUE(live.open(QIODevice::ReadOnly));
    // The exclusive lock is held through the call, as a running backup would hold it.
    ASSERT_EQ(::flock(live.handle(), LOCK_EX | LOCK_NB), 0);

    removeLeftovers(folder.path());

    for (const QString &name : gone) {
        EXPECT_FALSE(QFile::exists(folder.filePath(name))) << name.toStdString();
        EXPECT_TRUE(log.text().contains("removed " + folder.filePath(name).toUtf8()));
    }
    for (const QString &name : stay)
        EXPECT_TRUE(QFile::exists(folder.filePath(name))) << name.toStdString();
}

} // namespace
} // namespace sc
