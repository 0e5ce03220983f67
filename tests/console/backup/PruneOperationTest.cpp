#include "backup/PruneOperation.h"
#include "backup/binlog/ArchiveIndex.h"
#include "backup/binlog/BinlogArchiver.h"
#include "backup/folder/BackupFiles.h"
#include "backup/folder/BackupStamp.h"
#include "backup/folder/StoredBackups.h"
#include "console/backup/BackupSetSupport.h"
#include "console/backup/ToolTestSupport.h"
#include "core/Settings.h"
#include "core/UndoFiles.h"

#include <QDir>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace sc {
namespace {

// Sixty days of backups, Sunday 13 December 2026 and the 59 days before, with the default
// policy (14 days, 8 weeks, 12 months, at least 3 good), among files the console did not make.
class PruneOperationTest : public ::testing::Test {
protected:
    QTemporaryDir folder;
    test::LogCapture log;
    Settings settings;
    QStringList kept; // what must stay, besides the backups of keptDays

    QString backupOfDay(int daysBefore) const {
        return backupFileName(backupStamp(day(daysBefore)));
    }
    static QDateTime day(int daysBefore) {
        return QDateTime(QDate(2026, 12, 13), QTime(18, 4, 0)).addDays(-daysBefore);
    }

    void SetUp() override {
        settings.backupFolder = folder.path();
        for (int d = 0; d < 60; ++d)
            test::writeBackup(folder.path(), day(d), "dump of day " + QByteArray::number(d),
                              d != 1 && d != 30);
        test::writeFile(folder.filePath(BackupFiles::pinOf(backupOfDay(45))), "");
        // Not the console's: a foreign file, a name outside the pattern, a backup without
        // manifest and one whose manifest is not JSON.
        const QString noManifest = backupFileName(backupStamp(day(70)));
        const QString badManifest = backupFileName(backupStamp(day(71)));
        kept = {QStringLiteral("notes.txt"), QStringLiteral("BACKUP123.sql"), noManifest,
                badManifest, badManifest + QStringLiteral(".manifest.json")};
        for (const QString &name : kept)
            test::writeFile(folder.filePath(name), "not the console's");
    }

    QStringList files() const {
        QStringList names = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden);
        names.sort();
        return names;
    }

    bool prune(bool dryRun) {
        PruneOperation operation(settings);
        QSignalSpy finished(&operation, &PruneOperation::finished);
        operation.run(dryRun);
        EXPECT_TRUE(test::waitForSignal(finished));
        return finished.value(0).value(0).toBool();
    }
};

TEST_F(PruneOperationTest, RemovesExactlyWhatThePolicyDoesNotKeep) {
    const QStringList before = files();
    ASSERT_TRUE(prune(true));
    EXPECT_EQ(files(), before) << "a dry run removed files";

    // Derived by hand: the newest good backup of the last 14 days with one (day 1 is bad), of
    // 8 ISO weeks (Monday to Sunday) and of the 3 months there are; the bad ones (1, 30); the
    // pinned one (45).
    QSet<int> keptDays = {0, 1, 21, 28, 30, 35, 42, 43, 45, 49};
    for (int d = 2; d <= 14; ++d)
        keptDays.insert(d);
    QStringList expected = kept;
    expected << BackupFiles::pinOf(backupOfDay(45));
    for (int d : keptDays)
        expected << backupOfDay(d) << backupOfDay(d) + QStringLiteral(".manifest.json");
    expected.sort();

    const QByteArray dryLog = log.text();
    EXPECT_EQ(dryLog.count("prune: would remove "), 60 - keptDays.size());
    for (int d = 0; d < 60; ++d)
        EXPECT_EQ(dryLog.contains("would remove " + backupOfDay(d).toUtf8() + ":"),
                  !keptDays.contains(d))
            << d;

    ASSERT_TRUE(prune(false));
    EXPECT_EQ(files(), expected);
    const QByteArray text = log.text();
    EXPECT_EQ(text.count("prune: removed "), 60 - keptDays.size());
    EXPECT_TRUE(text.contains("left alone, not made by the console: "));
    for (const QString &name : kept)
        EXPECT_TRUE(text.contains(name.toUtf8())) << name.toStdString();
}

// Undo records go after undo/keep_days, with their marker; the newer ones and what is not a
// record stay.
TEST_F(PruneOperationTest, RemovesTheUndoRecordsOlderThanTheirDays) {
    settings.undo.keepDays = 30;
    const QString undo = UndoFiles::folderOf(folder.path());
    ASSERT_TRUE(QDir().mkpath(undo));
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QString old = UndoFiles::idFor(now.addDays(-31), QStringLiteral("cleanup"));
    const QString recent = UndoFiles::idFor(now.addDays(-29), QStringLiteral("stock-reset"));
    const QStringList stays = {UndoFiles::recordName(recent), UndoFiles::undoneName(recent),
                               QStringLiteral("notes.undo"),
                               QLatin1Char('.') + UndoFiles::recordName(old) + ".part"};
    for (const QString &name :
         stays + QStringList{UndoFiles::recordName(old), UndoFiles::undoneName(old)})
        test::writeFile(QDir(undo).filePath(name), "");
    const auto undoFiles = [&] {
        QStringList names = QDir(undo).entryList(QDir::Files | QDir::Hidden);
        names.sort();
        return names;
    };
    const QStringList before = undoFiles();
    ASSERT_TRUE(prune(true));
    EXPECT_EQ(undoFiles(), before);
    EXPECT_TRUE(log.text().contains("prune: would remove the undo record " + old.toUtf8() +
                                    ": older than 30 days (undo/keep_days)"));
    ASSERT_TRUE(prune(false));
    QStringList expected = stays;
    expected.sort();
    EXPECT_EQ(undoFiles(), expected);
}

// The archived binary logs go up to the oldest kept backup's file (day 49's), never one a kept
// backup needs, nor the file being written; a dry run only names them.
TEST_F(PruneOperationTest, ArchivedBinaryLogsBeforeTheOldestKeptBackupGo) {
    const auto logOfDay = [](int d) {
        return QStringLiteral("binlog.%1").arg(1000 - d, 6, 10, QLatin1Char('0'));
    };
    for (int d = 0; d < 60; ++d) {
        QString error;
        std::optional<Manifest> m = manifestOf(folder.path(), backupOfDay(d), &error);
        ASSERT_TRUE(m) << error.toStdString();
        m->binaryLog =
            BinaryLogPosition{true, logOfDay(d), 4, QStringLiteral("0-1-%1").arg(100 - d)};
        ASSERT_TRUE(m->replaceIn(folder.path(), 0600, &error)) << error.toStdString();
    }
    const QDir archive(BinlogArchiver::folderOf(settings));
    ASSERT_TRUE(archive.mkpath("."));
    ArchiveIndex index;
    for (int d = 59; d >= 0; --d) {
        test::writeFile(archive.filePath(logOfDay(d)), "log");
        index.add({logOfDay(d), 3, QString(64, QLatin1Char('a')), {}, {}, 0, 0});
    }
    test::writeFile(archive.filePath(logOfDay(-1)), "being written");
    QString error;
    ASSERT_TRUE(index.write(archive.path(), 0600, &error)) << error.toStdString();

    ASSERT_TRUE(prune(true));
    EXPECT_EQ(log.text().count("would remove binlog."), 10);
    EXPECT_EQ(archive.entryList(QDir::Files).size(), 62);

    ASSERT_TRUE(prune(false));
    QStringList left = archive.entryList({QStringLiteral("binlog.*")}, QDir::Files, QDir::Name);
    EXPECT_EQ(left.first(), logOfDay(49));
    EXPECT_EQ(left.size(), 51);
    const std::optional<ArchiveIndex> after = ArchiveIndex::read(archive.path(), &error);
    ASSERT_TRUE(after) << error.toStdString();
    ASSERT_EQ(after->files().size(), 50);
    EXPECT_EQ(after->files().first().name, logOfDay(49));
}

TEST_F(PruneOperationTest, WrongSettingRemovesNothing) {
    settings.problems.insert(QStringLiteral("retention/keep_daily"),
                             QStringLiteral("retention/keep_daily in x: \"-1\" must be ..."));
    const QStringList before = files();
    EXPECT_FALSE(prune(false));
    EXPECT_EQ(files(), before);
    EXPECT_TRUE(log.text().contains("prune: failed: retention/keep_daily"));
}

// A backup whose restore drill failed is kept for whoever looks into why, and does not count
// as good: the newest good backup is the one before it.
TEST(PruneAfterDrills, AFailedDrillMakesABackupNotGood) {
    struct Case {
        const char *name;
        QJsonObject newestVerified; // of day 0
        QList<int> removedDays;
    };
    const Case cases[] = {
        {"no_drill", {}, {1, 2, 3}},
        {"drill_passed", {{"result", true}}, {1, 2, 3}},
        {"drill_failed", {{"result", false}, {"reason", "the load failed"}}, {2, 3}},
    };
    for (const Case &c : cases) {
        QTemporaryDir folder;
        test::LogCapture log;
        Settings settings;
        settings.backupFolder = folder.path();
        settings.retention = {true, 1, 0, 0, 1};
        QStringList names;
        for (int d = 0; d < 4; ++d)
            names << test::writeBackup(
                folder.path(), QDateTime(QDate(2026, 12, 13), QTime(18, 4)).addDays(-d), "dump");
        QString error;
        Manifest newest = *manifestOf(folder.path(), names[0], &error);
        newest.verified = c.newestVerified;
        ASSERT_TRUE(newest.replaceIn(folder.path(), 0600, &error)) << error.toStdString();

        PruneOperation operation(settings);
        QSignalSpy finished(&operation, &PruneOperation::finished);
        operation.run(false);
        ASSERT_TRUE(test::waitForSignal(finished));
        for (int d = 0; d < 4; ++d)
            EXPECT_EQ(QFile::exists(folder.filePath(names[d])), !c.removedDays.contains(d))
                << c.name << " day " << d;
    }
}

// A backup whose drill is due is good only once a drill passed: undrilled backups (a console
// killed during their drill) fill no slot and never make a prune remove the last backups that
// passed, and they stay. With drills off they count as any backup.
TEST(PruneAfterDrills, UndrilledBackupsNeverCostTheLastVerifiedOnes) {
    struct Case {
        const char *name;
        Settings::Drill::Mode drill;
        QList<int> removedDays;
    };
    const Case cases[] = {
        {"drill_on", Settings::Drill::Mode::On, {7, 8, 9}},
        {"drill_off", Settings::Drill::Mode::Off, {3, 4, 5, 6, 7, 8, 9}},
    };
    for (const Case &c : cases) {
        QTemporaryDir folder;
        test::LogCapture log;
        Settings settings;
        settings.backupFolder = folder.path();
        settings.drill.mode = c.drill;
        settings.retention = {true, 1, 0, 0, 3};
        // Days 0 to 3 have no drill result yet; days 4 to 9 passed theirs.
        QStringList names;
        for (int d = 0; d < 10; ++d) {
            names << test::writeBackup(
                folder.path(), QDateTime(QDate(2026, 12, 13), QTime(18, 4)).addDays(-d), "dump");
            QString error;
            Manifest m = *manifestOf(folder.path(), names.last(), &error);
            m.drillDue = true;
            if (d >= 4)
                m.verified = {{"result", true}};
            ASSERT_TRUE(m.replaceIn(folder.path(), 0600, &error)) << error.toStdString();
        }

        PruneOperation operation(settings);
        QSignalSpy finished(&operation, &PruneOperation::finished);
        operation.run(false);
        ASSERT_TRUE(test::waitForSignal(finished));
        for (int d = 0; d < 10; ++d)
            EXPECT_EQ(QFile::exists(folder.filePath(names[d])), !c.removedDays.contains(d))
                << c.name << " day " << d;
    }
}

// A manifest whose backup is missing (a prune cut short between the two) goes, in the dry run's
// list too; one whose dump is still being published, and files not named as the console's, stay.
TEST(PruneOrphans, ManifestsWithoutTheirBackupGo) {
    QTemporaryDir folder;
    test::LogCapture log;
    Settings settings;
    settings.backupFolder = folder.path();
    const QDateTime day(QDate(2026, 12, 13), QTime(18, 4));
    const QString kept = test::writeBackup(folder.path(), day, "dump");
    const QString orphan = test::writeBackup(folder.path(), day.addDays(-1), "dump");
    const QString publishing = test::writeBackup(folder.path(), day.addDays(-2), "dump");
    ASSERT_TRUE(QFile::remove(folder.filePath(orphan)));
    ASSERT_TRUE(QFile::rename(folder.filePath(publishing),
                              folder.filePath(BackupFiles::partOf(publishing))));
    const QString foreign = QStringLiteral("notes.sql.manifest.json");
    test::writeFile(folder.filePath(foreign), "{}");
    const QString orphanManifest = BackupFiles::manifestNameOf(orphan);

    for (const bool dryRun : {true, false}) {
        PruneOperation operation(settings);
        QSignalSpy finished(&operation, &PruneOperation::finished);
        operation.run(dryRun);
        ASSERT_TRUE(test::waitForSignal(finished));
        EXPECT_TRUE(finished.value(0).value(0).toBool());
        EXPECT_EQ(QFile::exists(folder.filePath(orphanManifest)), dryRun);
    }
    const QByteArray text = log.text();
    EXPECT_TRUE(text.contains("prune: would remove " + orphanManifest.toUtf8() +
                              ": a manifest whose backup is missing"))
        << text.constData();
    EXPECT_TRUE(text.contains("prune: removed " + orphanManifest.toUtf8() +
                              ": a manifest whose backup is missing"))
        << text.constData();
    // Only the file not named as the console's is left alone as not its own.
    const qsizetype leftAlone = text.indexOf("left alone, not made by the console: ");
    ASSERT_GE(leftAlone, 0) << text.constData();
    EXPECT_EQ(text.mid(leftAlone, text.indexOf('\n', leftAlone) - leftAlone),
              "left alone, not made by the console: " + foreign.toUtf8());
    for (const QString &name : {kept, BackupFiles::manifestNameOf(kept),
                                BackupFiles::manifestNameOf(publishing), foreign})
        EXPECT_TRUE(QFile::exists(folder.filePath(name))) << name.toStdString();
}

} // namespace
// A backup and its accounts file are one: a prune removes them together, an accounts file
// whose backup is gone goes as a leftover, and an accounts file not as written makes its backup
// not good (kept, and verify names it).
TEST(PrunePairs, TheAccountsFileGoesWithItsBackup) {
    QTemporaryDir folder;
    test::LogCapture log;
    Settings settings;
    settings.backupFolder = folder.path();
    settings.retention = {true, 1, 1, 1, 1};
    const QDateTime day(QDate(2026, 12, 13), QTime(18, 4));
    QStringList names;
    for (int d = 0; d < 4; ++d) {
        names << test::writeBackup(folder.path(), day.addDays(-d), "dump");
        test::addAccounts(folder.path(), names.last(), "CREATE USER IF NOT EXISTS `ann`@`%`;\n");
    }
    const QString changed = names[2];
    test::writeFile(folder.filePath(BackupFiles::accountsOf(changed)), "GRANT ALL;\n");
    const QString orphan = names[3];
    ASSERT_TRUE(QFile::remove(folder.filePath(orphan)));
    ASSERT_TRUE(QFile::remove(folder.filePath(BackupFiles::manifestNameOf(orphan))));

    const QList<StoredBackup> stored = surveyBackups(folder.path());
    ASSERT_EQ(stored.size(), 3);
    for (const StoredBackup &b : stored) {
        if (b.name != changed) {
            EXPECT_EQ(b.condition, StoredBackup::Condition::Ok) << b.detail.toStdString();
            continue;
        }
        EXPECT_EQ(b.condition, StoredBackup::Condition::Truncated);
        EXPECT_EQ(b.detail, QStringLiteral("its accounts file %1: 11 bytes, 37 written")
                                .arg(BackupFiles::accountsOf(changed)));
    }
    EXPECT_TRUE(foreignFiles(folder.path(), stored).isEmpty());

    PruneOperation operation(settings);
    QSignalSpy finished(&operation, &PruneOperation::finished);
    operation.run(false);
    ASSERT_TRUE(test::waitForSignal(finished));
    EXPECT_TRUE(finished.value(0).value(0).toBool()) << log.text().toStdString();
    QStringList left = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden);
    QStringList expected;
    for (const QString &name : {names[0], changed})
        expected << name << BackupFiles::accountsOf(name) << BackupFiles::manifestNameOf(name);
    left.sort();
    expected.sort();
    EXPECT_EQ(left, expected) << log.text().toStdString();
    const QByteArray text = log.text();
    EXPECT_TRUE(text.contains(
        ("prune: removed " + names[1] + ", its accounts file and its manifest").toUtf8()))
        << text.toStdString();
    EXPECT_TRUE(text.contains(("prune: removed " + BackupFiles::accountsOf(orphan) +
                               ": an accounts file whose backup is missing")
                                  .toUtf8()))
        << text.toStdString();
}

} // namespace sc
