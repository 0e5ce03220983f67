/*
 * Runs the console program as a child process against a live test database of its own, with
 * off-site copies sent through rclone to loopback sftp or webdav servers for the servers'
 * recipients. The fixture seeds 2000 rows and points the journal, rclone config and recipients at
 * the test's folder and servers; each test then sets its remote and runs operations one after
 * another. The main test chains backup, binlog archiving, off-site copy, verify, status, fetch and
 * two restores, so each step depends on files an earlier one left locally or on the remote. The
 * other two check that a failed drill keeps the backup from leaving and that an unreachable remote
 * turns status into a warning.
 */
#include "backup/binlog/ArchiveIndex.h"
#include "backup/binlog/BinlogArchiver.h"
#include "backup/folder/BackupFiles.h"
#include "console/app/ConsoleProcess.h"
#include "console/app/LiveDatabaseCommand.h"
#include "console/backup/BackupSetSupport.h"
#include "core/RunOwner.h"
#include "core/Settings.h"
#include "support/OffsiteServers.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <gtest/gtest.h>

namespace sc {
namespace {

// The real program with a live database of the test's own and off-site copies to a loopback
// remote.
class OffsiteCommand : public test::LiveDatabaseCommand,
                       public ::testing::WithParamInterface<const char *> {
protected:
    // One server set serves every test of the suite; the third test builds its own instead,
    // because it stops its sftp server.
    static test::OffsiteServers &servers() { return test::OffsiteServers::shared(); }

    void SetUp() override {
        // The macro guards the rest of the setup on the shared servers.
        SC_REQUIRE_OFFSITE_SERVERS(servers());
        setUpLive(QStringLiteral("offsite_live"));
        // setUpLive can leave live null, and then there is nothing to seed or configure.
        if (!live)
            return;
        // Seeds rows 1 to 2000 from the sequence table; seq 3, for example, gives barcode 'b3',
        // quantity 3, amount 7.5 and a sale three minutes after the base time. The later UPDATE
        // (quantities below 100, 99 rows) and DELETE (quantities above 1900, 100 rows) each touch
        // a known slice of them.
        live->exec(QStringLiteral(
            "INSERT INTO pharmacycash (barcode, quantity, amount, saledate) SELECT CONCAT('b', "
            "seq), seq, seq * 2.5, '2026-12-01' + INTERVAL seq MINUTE FROM seq_1_to_2000"));
        set("state/journal", dir.filePath(QStringLiteral("journal.jsonl")));
        set("verify/drill", QStringLiteral("off"));
        set("offsite/rclone_config", servers().rcloneConfig());
        set("offsite/recipients", servers().recipients());
    }
};

// Every TEST_P runs twice, once per remote kind, and reads the kind back with GetParam.
INSTANTIATE_TEST_SUITE_P(Remotes, OffsiteCommand, ::testing::Values("sftp", "webdav"));

// --run backup waits for its copy; the copy checks out; the archive files follow with --run
// offsite; everything comes back with the private key into a folder of its own, from which the
// backup restores equal to the live database at the backup, and a restore to a moment between
// two later changes holds the first and not the second.
TEST_P(OffsiteCommand, BackupCopiedFetchedAndRestoredEqual) {
    const bool sftp = QLatin1String(GetParam()) == QLatin1String("sftp");
    // The remote's name carries liveName, so each test and parameter run writes to a folder of its
    // own.
    const auto remote = sftp ? servers().sftp(QStringLiteral("app-") + liveName)
                             : servers().webdav(QStringLiteral("app-") + liveName);
    set("offsite/remote", remote.remote);
    set("backup/compress", QStringLiteral("zstd"));
    // run yields the exit status and everything the program printed, which each assertion shows on
    // failure.
    const auto [backedUp, backupSaid] = run({QStringLiteral("--run"), QStringLiteral("backup")});
    ASSERT_EQ(backedUp, 0) << backupSaid.toStdString();
    // The folder holds just this backup, so the first name listed is it.
    const QString backup = BackupFiles::backupsIn(folder).value(0);
    EXPECT_TRUE(backupSaid.contains(QStringLiteral("offsite: copied %1 ").arg(backup)))
        << backupSaid.toStdString();
    EXPECT_TRUE(backupSaid.contains(
        QStringLiteral("offsite: copied %1 ").arg(BackupFiles::manifestNameOf(backup))));
    // On the remote's own disk the backup lies under its name plus ".age", not as plain text.
    EXPECT_TRUE(QFile::exists(QDir(remote.disk).filePath(backup + QStringLiteral(".age"))));
    // Checksums at the backup, for comparing the plain restore later.
    const QStringList atBackup = checksums(liveName);

    // Two changes a second apart, archived into a file the server then closes.
    const Settings settings = Settings::load(config);
    // The archiver starts before the two changes, so both reach the binlog archive.
    BinlogArchiver archiver(settings);
    archiver.start();
    live->exec(
        QStringLiteral("UPDATE pharmacycash SET quantity = quantity + 1 WHERE quantity < 100"));
    const QStringList beforeMoment = checksums(liveName);
    // moment is the next whole second; at 12.700 s, for example, it is 13 s. Waiting until 50 ms
    // past it puts the UPDATE before moment and the DELETE after it, and a whole second fits the
    // seconds-only --at text below.
    const QDateTime moment = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch() + 1);
    QTest::qWait(int(QDateTime::currentDateTime().msecsTo(moment)) + 50);
    live->exec(QStringLiteral("DELETE FROM pharmacycash WHERE quantity > 1900"));
    // The server's GTID position right after the DELETE, which the newest archived file must end
    // at.
    const std::string state = live->rows(QStringLiteral("SELECT @@gtid_binlog_pos")).at(0).at(0);
    // Flushing closes the current binary log, so the archiver can take a finished file holding
    // both changes.
    live->exec(QStringLiteral("FLUSH BINARY LOGS"));
    // An index that can't be read counts as empty, so the wait below keeps polling instead of
    // failing.
    const auto listed = [](const QString &archiveFolder) {
        QString error;
        const std::optional<ArchiveIndex> index = ArchiveIndex::read(archiveFolder, &error);
        return index ? index->files() : QList<ArchivedFile>();
    };
    const QString archive = BinlogArchiver::folderOf(settings);
    // Waits up to 60 s for the archive to reach state.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return !listed(archive).isEmpty() &&
                   listed(archive).last().end.text().toStdString() == state;
        },
        60000));
    // The second run of the offsite operation is what carries the binlog files, reported under
    // binlog/.
    const auto [copied, copySaid] = run({QStringLiteral("--run"), QStringLiteral("offsite")});
    ASSERT_EQ(copied, 0) << copySaid.toStdString();
    EXPECT_TRUE(copySaid.contains(QLatin1String("offsite: copied binlog/")))
        << copySaid.toStdString();

    // The private key for the recipients; verify and fetch both need it to read the remote copies.
    const QStringList withKey = {QStringLiteral("--identity"), servers().identity()};
    const auto [verified, verifySaid] =
        run(QStringList{QStringLiteral("--run"), QStringLiteral("offsite-verify")} + withKey);
    EXPECT_EQ(verified, 0) << verifySaid.toStdString();
    EXPECT_TRUE(verifySaid.contains(QLatin1String("plain SHA-256 matches")));
    // status's exit code isn't checked; only its text, caught through the pointer, matters here.
    QString statusSaid;
    run({QStringLiteral("--run"), QStringLiteral("status")}, &statusSaid);
    EXPECT_TRUE(statusSaid.contains(QStringLiteral("offsite OK: newest verified off-site copy")))
        << statusSaid.toStdString();

    // A folder apart from the backup folder, so the restores read only what came back from the
    // remote.
    const QString back = dir.filePath(QStringLiteral("fetched"));
    const auto [fetched, fetchSaid] =
        run(QStringList{QStringLiteral("--run"), QStringLiteral("offsite-fetch"), backup,
                        QStringLiteral("--to"), back} +
            withKey);
    ASSERT_EQ(fetched, 0) << fetchSaid.toStdString();
    // Fetch writes an archive index into binlog/ of the target folder.
    EXPECT_TRUE(fetchSaid.contains(QStringLiteral("wrote the archive index %1/binlog/%2")
                                       .arg(back, QLatin1String(ArchiveIndex::kFileName))))
        << fetchSaid.toStdString();
    // Described from the fetched files as the archive described its own.
    EXPECT_EQ(listed(QDir(back).filePath(QStringLiteral("binlog"))), listed(archive));
    // Restores the fetched file by path into a new database, which must match the live one at the
    // backup.
    const QString into = liveName + QStringLiteral("_from_remote");
    const auto [restored, restoreSaid] =
        run({QStringLiteral("--run"), QStringLiteral("restore"), QDir(back).filePath(backup),
             QStringLiteral("--into"), into});
    ASSERT_EQ(restored, 0) << restoreSaid.toStdString();
    EXPECT_EQ(checksums(into), atBackup);

    set("backup/folder", back);
    // With the backup folder now pointing at the fetched copy, --at picks its backup and binlog
    // archive from there.
    const QString intoMoment = liveName + QStringLiteral("_at");
    const auto [restoredAt, restoreAtSaid] =
        run({QStringLiteral("--run"), QStringLiteral("restore"), QStringLiteral("--at"),
             moment.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QLatin1Char('Z'),
             QStringLiteral("--into"), intoMoment});
    ASSERT_EQ(restoredAt, 0) << restoreAtSaid.toStdString();
    // The restore holds the UPDATE but not the DELETE.
    EXPECT_EQ(checksums(intoMoment), beforeMoment);
    // The DELETE did change the live data, so the equality above tells the two states apart.
    EXPECT_NE(beforeMoment, checksums(liveName));
}

// A backup whose drill failed never leaves, and --run backup says so with its failure.
TEST_F(OffsiteCommand, ABackupThatFailedItsDrillIsNotCopied) {
    const auto remote = servers().sftp(QStringLiteral("drill-") + liveName);
    set("offsite/remote", remote.remote);
    set("verify/drill", QStringLiteral("on"));
    set("verify/server", dir.filePath(QStringLiteral("no-such-mariadbd")));
    // With the drill on and a server program that isn't there, the drill fails.
    const auto [backedUp, said] = run({QStringLiteral("--run"), QStringLiteral("backup")});
    EXPECT_EQ(backedUp, 1) << said.toStdString();
    EXPECT_TRUE(said.contains(QLatin1String("drill: failed"))) << said.toStdString();
    // No line from the off-site step appears at all.
    EXPECT_FALSE(said.contains(QLatin1String("offsite:"))) << said.toStdString();
    // Hidden files count too, so not even a partial upload may be left on the remote.
    EXPECT_TRUE(QDir(remote.disk).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// A remote that is away: the copy fails with the reason, and the status says how old the
// newest verified copy is.
TEST_F(OffsiteCommand, RemoteAwayStatusSaysTheCopyIsStale) {
    // Servers of its own, since stopping sftp on the shared set would break the other tests.
    test::OffsiteServers away;
    SC_REQUIRE_OFFSITE_SERVERS(away);
    set("offsite/rclone_config", away.rcloneConfig());
    set("offsite/remote", away.sftp(QStringLiteral("away")).remote);
    set("offsite/timeout", QStringLiteral("20"));
    // With sftp stopped and the 20 s timeout set above, the copy fails rather than waits.
    away.stopSftp();
    // Gives --run offsite a backup to try to copy.
    test::writeBackup(folder, QDateTime::currentDateTime(), "-- dump\n");
    const QDateTime now = QDateTime::currentDateTime();
    // A successful copy of BACKUP1.sql 40 hours back, stamped with the run's owner and appended to
    // the journal, gives status a newest verified copy to measure the age of.
    RunRecord old = test::outcomeRecord("offsite-copy", now.addSecs(-40 * 3600), true,
                                        QStringLiteral("BACKUP1.sql"));
    QString error;
    RunOwner::of(Settings::load(config, &error)).stamp(old);
    ASSERT_TRUE(Journal(dir.filePath(QStringLiteral("journal.jsonl"))).append(old));
    const auto [copied, copySaid] = run({QStringLiteral("--run"), QStringLiteral("offsite")});
    // Exit status 1, with the refused connection in the text.
    EXPECT_EQ(copied, 1);
    EXPECT_TRUE(copySaid.contains(QLatin1String("connection refused"))) << copySaid.toStdString();
    QString statusSaid;
    run({QStringLiteral("--run"), QStringLiteral("status")}, &statusSaid);
    // The warning names the old copy, its age in hours and that the last copy failed.
    EXPECT_TRUE(statusSaid.contains(QLatin1String("offsite WARNING: newest verified off-site "
                                                  "copy BACKUP1.sql")))
        << statusSaid.toStdString();
    EXPECT_TRUE(statusSaid.contains(QLatin1String("(40 h ago); the last copy failed: ")));
}

} // namespace
} // namespace sc
