/*
 * Runs the off-site copy against real SFTP and WebDAV test servers provided by
 * test::OffsiteServers. Each test writes backups into a temporary folder and builds Settings with
 * offsiteSettings. It then runs an OffsiteCopyOperation, or in one case an OffsiteQueue directly,
 * and waits for its finished or copied signal. After that it inspects the remote's disk with
 * filesOn and checks what fetchOffsite, verifyOffsite and pruneOffsite return and say. The
 * parameterised fixture runs each TEST_P once per remote kind. OffsiteStopped uses a server set of
 * its own, whose SFTP server it stops during an upload.
 */
#include "backup/binlog/ArchiveIndex.h"
#include "backup/folder/BackupFiles.h"
#include "backup/folder/StoredBackups.h"
#include "backup/offsite/OffsiteCopyOperation.h"
#include "backup/offsite/OffsiteRetention.h"
#include "backup/offsite/OffsiteVerify.h"
#include "console/backup/BackupSetSupport.h"
#include "core/Log.h"
#include "core/Settings.h"
#include "support/OffsiteServers.h"
#include "support/TestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace sc {
namespace {

using Remote = test::OffsiteServers::Remote;

// Seeded by the size, so equal sizes give equal bytes and different sizes give different contents.
// The retention test relies on this by using 1000 plus the number of days ago.
QByteArray noise(qsizetype size) {
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(size);
    generator.fillRange(reinterpret_cast<quint32 *>(bytes.data()), size / 4);
    return bytes;
}

// The files on a remote's disk, by path below it.
QStringList filesOn(const QString &disk) {
    QStringList files;
    // QDir::Hidden is needed so dot-named partial uploads are listed too. Paths are made relative
    // to the disk and sorted so they compare directly with a sorted expected list.
    QDirIterator it(disk, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(disk).relativeFilePath(it.next()));
    files.sort();
    return files;
}

// Copies of the backups in folder to remote, encrypted to the servers' key.
Settings offsiteSettings(const test::OffsiteServers &servers, const Remote &remote,
                         const QString &folder) {
    Settings settings;
    settings.backupFolder = folder;
    settings.offsite.remote = remote.remote;
    settings.offsite.rcloneConfig = servers.rcloneConfig();
    settings.offsite.recipients = servers.recipients();
    // Retention is off here. The retention test sets its own policy before calling pruneOffsite.
    settings.offsite.retention.enabled = false;
    return settings;
}

class OffsiteCopy : public ::testing::TestWithParam<const char *> {
protected:
    QTemporaryDir dir;
    // Built from dir, which is declared first and so already exists when this initialiser runs.
    QString folder = dir.filePath(QStringLiteral("backups"));
    Settings settings;

    void SetUp() override {
        SC_REQUIRE_OFFSITE_SERVERS(servers());
        QDir().mkpath(folder);
    }

    static test::OffsiteServers &servers() { return test::OffsiteServers::shared(); }

    // Any kind other than "sftp" gives a WebDAV remote. The call replaces settings, so changes to
    // settings must come after it.
    Remote remoteFor(const char *kind, const QString &name) {
        const Remote r = QLatin1String(kind) == QLatin1String("sftp") ? servers().sftp(name)
                                                                      : servers().webdav(name);
        settings = offsiteSettings(servers(), r, folder);
        return r;
    }

    // One run of the off-site copy; its failure, empty after a success.
    QString copy(QList<OffsiteQueue::Copy> *copies = nullptr) {
        OffsiteCopyOperation operation(settings);
        QSignalSpy finished(&operation, &OffsiteCopyOperation::finished);
        QObject::connect(&operation, &OffsiteCopyOperation::copied,
                         [copies](const OffsiteQueue::Copy &c) {
                             if (copies)
                                 copies->append(c);
                         });
        operation.run();
        EXPECT_TRUE(finished.wait(300000));
        return operation.failure();
    }
};

// Every TEST_P of the fixture runs twice, once with "sftp" and once with "webdav".
INSTANTIATE_TEST_SUITE_P(Remotes, OffsiteCopy, ::testing::Values("sftp", "webdav"));

// The backup, its accounts file and its manifest leave encrypted, checked; they come back
// decrypted and equal; a byte flipped on the server's disk afterwards is found by the check.
TEST_P(OffsiteCopy, EncryptedCheckedFetchedBackAndFlippedByteFound) {
    const Remote remote = remoteFor(GetParam(), QStringLiteral("round-trip"));
    // A dump header followed by 3 MiB (3 << 20 bytes) of noise.
    const QByteArray content = "-- MariaDB dump\n" + noise(3 << 20);
    const QString backup = test::writeBackup(folder, QDateTime::currentDateTime(), content);
    test::addAccounts(folder, backup, "CREATE USER 'a'@'%';\n");
    QList<OffsiteQueue::Copy> copies;
    ASSERT_EQ(copy(&copies), QString());
    // One copy each for the backup, its accounts file and its manifest, with the manifest expected
    // last.
    ASSERT_EQ(copies.size(), 3);
    EXPECT_EQ(copies.last().entry.item.remotePath, BackupFiles::manifestNameOf(backup));
    const QStringList files = {backup, BackupFiles::accountsOf(backup),
                               BackupFiles::manifestNameOf(backup)};
    QStringList expected;
    // Each file should leave an .age object and an .offsite.json record, so six entries are
    // expected on the remote.
    for (const QString &f : files)
        expected << f + QStringLiteral(".age") << f + QStringLiteral(".offsite.json");
    expected.sort();
    EXPECT_EQ(filesOn(remote.disk), expected);
    const QByteArray stored = test::readFile(QDir(remote.disk).filePath(backup + ".age"));
    EXPECT_TRUE(stored.startsWith("age-encryption.org/v1\n"));
    // A 64-byte slice taken 1 MiB into the plain content must not appear anywhere in the stored
    // object.
    EXPECT_FALSE(stored.contains(content.mid(1 << 20, 64)));

    // Copied once: a second run finds nothing to copy.
    copies.clear();
    EXPECT_EQ(copy(&copies), QString());
    EXPECT_TRUE(copies.isEmpty());

    const QString back = dir.filePath(QStringLiteral("back"));
    QStringList said;
    ASSERT_EQ(fetchOffsite(settings, backup, servers().identity(), back, &said), QString());
    for (const QString &f : files)
        EXPECT_EQ(test::readFile(QDir(back).filePath(f)), test::readFile(QDir(folder).filePath(f)))
            << f.toStdString();
    EXPECT_EQ(verifyOffsite(settings, servers().identity(), &said), QString());

    QFile object(QDir(remote.disk).filePath(backup + ".age"));
    ASSERT_TRUE(object.open(QIODevice::ReadWrite));
    // peek does not move the position, so the write replaces exactly the byte just read, with one
    // bit flipped (0x20).
    object.seek(object.size() / 2);
    const char byte = object.peek(1).at(0);
    object.write(QByteArray(1, char(byte ^ 0x20)));
    object.close();
    said.clear();
    // No identity is given, yet the changed object is expected to be found. The failure text must
    // name the object and exactly one message must name the backup.
    const QString found = verifyOffsite(settings, {}, &said);
    EXPECT_TRUE(found.contains(backup + QStringLiteral(".age"))) << found.toStdString();
    EXPECT_EQ(said.filter(backup).size(), 1) << said.join('\n').toStdString();
    // Fetched from a changed object, nothing stands under the backup's name.
    const QString again = dir.filePath(QStringLiteral("again"));
    EXPECT_NE(fetchOffsite(settings, backup, servers().identity(), again, &said), QString());
    EXPECT_FALSE(QFileInfo::exists(QDir(again).filePath(backup)));
    EXPECT_EQ(QDir(again).entryList(QDir::Files | QDir::Hidden).filter(backup).size(), 1)
        << "only the manifest, fetched before the backup";
}

// Unencrypted, as offsite/encrypt=none allows: the object is the file itself, checked and
// fetched back the same way, without a key.
TEST_P(OffsiteCopy, UnencryptedCopyIsCheckedAndFetchedToo) {
    const Remote remote = remoteFor(GetParam(), QStringLiteral("plain"));
    // With encryption off, the object is the backup itself under its own name, without the .age
    // suffix.
    settings.offsite.encrypt = Settings::Offsite::Encrypt::None;
    const QByteArray content = "-- MariaDB dump\n" + noise(1 << 20);
    const QString backup = test::writeBackup(folder, QDateTime::currentDateTime(), content);
    ASSERT_EQ(copy(), QString());
    EXPECT_EQ(test::readFile(QDir(remote.disk).filePath(backup)), content);
    QStringList said;
    EXPECT_EQ(verifyOffsite(settings, {}, &said), QString());
    const QString back = dir.filePath(QStringLiteral("back"));
    // Fetched with an empty identity, since nothing needs decrypting.
    ASSERT_EQ(fetchOffsite(settings, backup, {}, back, &said), QString());
    EXPECT_EQ(test::readFile(QDir(back).filePath(backup)), content);
}

// Every backup that retention drops goes from the remote, objects and records; the dry run only
// says so; the newest copy stays whatever the policy.
TEST_P(OffsiteCopy, RemoteRetentionWithBackdatedSetsAndItsDryRun) {
    const Remote remote = remoteFor(GetParam(), QStringLiteral("retention"));
    const QDateTime now = QDateTime::currentDateTime();
    QStringList backups;
    // prepend reverses the order: backups[0] is today's, [1] yesterday's, [2] 40 days old and [3]
    // 90 days old.
    for (int daysAgo : {90, 40, 1, 0})
        backups.prepend(test::writeBackup(folder, now.addDays(-daysAgo), noise(1000 + daysAgo)));
    ASSERT_EQ(copy(), QString());
    const QStringList all = filesOn(remote.disk);
    // Four backups, each stored as backup and manifest, each with an object and a record.
    ASSERT_EQ(all.size(), 4 * 4);

    // Keeps two days. Today's and yesterday's sets fill the slots, so the 40- and 90-day sets are
    // the two that go.
    settings.offsite.retention = {true, 2, 0, 0, 0};
    QStringList said;
    // true asks for a dry run: two "would remove" messages are expected and the remote must be
    // unchanged.
    ASSERT_EQ(pruneOffsite(settings, true, &said), QString());
    EXPECT_EQ(said.filter(QStringLiteral("would remove")).size(), 2)
        << said.join('\n').toStdString();
    EXPECT_EQ(filesOn(remote.disk), all);

    ASSERT_EQ(pruneOffsite(settings, false, &said), QString());
    QStringList left = filesOn(remote.disk);
    // Two sets remain, four files each.
    EXPECT_EQ(left.size(), 2 * 4);
    EXPECT_TRUE(left.filter(backups[2]).isEmpty() && left.filter(backups[3]).isEmpty());

    // With every count at zero, the newest set is still expected to stay, all four of its files.
    settings.offsite.retention = {true, 0, 0, 0, 0};
    said.clear();
    ASSERT_EQ(pruneOffsite(settings, false, &said), QString());
    left = filesOn(remote.disk);
    EXPECT_EQ(left.size(), 4);
    EXPECT_EQ(left.filter(backups[0]).size(), 4) << said.join('\n').toStdString();
}

// The archive files a backup needs come back with an index made from their content, never
// from a file that is not a binary log (the fetch fails naming it) and never over an index
// already in the folder.
TEST_F(OffsiteCopy, FetchedArchiveFileNotABinaryLogOrAnIndexThereFailsTheFetch) {
    // TEST_F on the parameterised fixture; GetParam is never called, so the remote kind is fixed
    // to sftp.
    remoteFor("sftp", QStringLiteral("archive"));
    const QString backup = test::writeBackup(folder, QDateTime::currentDateTime(), "-- dump\n");
    QString error;
    std::optional<Manifest> manifest = manifestOf(folder, backup, &error);
    ASSERT_TRUE(manifest) << error.toStdString();
    // The manifest now points into the second archive file. The fetch is expected to bring that
    // file and never the first (checked at the end of each case).
    manifest->binaryLog = BinaryLogPosition{true, QStringLiteral("mariadb-bin.000002"), 4, {}};
    ASSERT_TRUE(manifest->replaceIn(folder, 0600, &error)) << error.toStdString();
    const QString archive = QDir(folder).filePath(QStringLiteral("binlog"));
    ASSERT_TRUE(QDir().mkpath(archive));
    ArchiveIndex index;
    // Both archive files are listed with their true size and SHA-256, so only a check of their
    // content can reject them.
    for (const char *name : {"mariadb-bin.000001", "mariadb-bin.000002"}) {
        const QByteArray content = QByteArray("not a binary log: ") + name;
        test::writeFile(QDir(archive).filePath(QLatin1String(name)), content);
        ArchivedFile listed;
        listed.name = QLatin1String(name);
        listed.size = content.size();
        listed.sha256 = QString::fromLatin1(
            QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex());
        index.add(listed);
    }
    ASSERT_TRUE(index.write(archive, 0600, &error)) << error.toStdString();
    ASSERT_EQ(copy(), QString());

    // An index holding only the header, placed in the fetch target by the second case.
    const QByteArray otherIndex = QByteArray(ArchiveIndex::kHeader) + "\n";
    const struct {
        const char *what;
        bool indexThere;
        const char *says;
    } cases[] = {
        {"a file that is not a binary log", false,
         "binlog/mariadb-bin.000002: not a binary-log file"},
        {"an index there already", true, "binlog/archive-index.tsv is there already"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString back = dir.filePath(QLatin1String(c.what));
        const QString backIndex = QDir(back).filePath(QStringLiteral("binlog/archive-index.tsv"));
        if (c.indexThere) {
            ASSERT_TRUE(QDir().mkpath(QFileInfo(backIndex).path()));
            test::writeFile(backIndex, otherIndex);
        }
        QStringList said;
        const QString failed = fetchOffsite(settings, backup, servers().identity(), back, &said);
        EXPECT_TRUE(failed.contains(QLatin1String(c.says))) << failed.toStdString();
        // A pre-existing index must be left byte for byte. Without one, no index may be written.
        EXPECT_EQ(test::readFile(backIndex), c.indexThere ? otherIndex : QByteArray());
        EXPECT_TRUE(said.filter(QStringLiteral("archive index")).isEmpty())
            << said.join('\n').toStdString();
        // Fetched before the check, which names it; the one before the backup's never.
        EXPECT_EQ(QFileInfo::exists(QDir(back).filePath("binlog/mariadb-bin.000002")),
                  !c.indexThere);
        // The file before the one the backup starts in is never fetched, in either case.
        EXPECT_FALSE(QFileInfo::exists(QDir(back).filePath("binlog/mariadb-bin.000001")));
    }
}

// The password of the WebDAV remote stays in rclone's config: never in an argv (as /proc shows
// every process) nor in the log.
TEST(OffsiteSecrets, RemotePasswordNeverInArgvOrLog) {
    test::OffsiteServers &servers = test::OffsiteServers::shared();
    SC_REQUIRE_OFFSITE_SERVERS(servers);
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("console.log"));
    ASSERT_TRUE(Log::open(log));
    const Settings settings =
        offsiteSettings(servers, servers.webdav(QStringLiteral("secrets")), dir.path());
    // 8 MiB, so the copy lasts long enough for the polling loop below to see the rclone processes.
    test::writeBackup(dir.path(), QDateTime::currentDateTime(), noise(8 << 20));
    const QByteArray config = test::readFile(servers.rcloneConfig());
    // 7 is the length of "pass = ". The value runs from there to the end of its line.
    const qsizetype pass = config.indexOf("pass = ") + 7;
    const QByteArray obscured = config.mid(pass, config.indexOf('\n', pass) - pass);
    ASSERT_FALSE(obscured.isEmpty());

    OffsiteCopyOperation operation(settings);
    QSignalSpy finished(&operation, &OffsiteCopyOperation::finished);
    operation.run();
    int rclonesSeen = 0;
    QByteArray leaked;
    // Polls about every 20 ms. isEmpty is checked first so a finished signal that already arrived
    // ends the loop.
    while (finished.isEmpty() && !finished.wait(20)) {
        for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            // Reads the command line of every process under /proc and keeps only those containing
            // the rclone command patterns.
            const QByteArray argv = test::readFile(QStringLiteral("/proc/%1/cmdline").arg(pid));
            if (!argv.contains("rclone\0rcat") && !argv.contains("rclone\0lsjson") &&
                !argv.contains("rclone\0cat"))
                continue;
            ++rclonesSeen;
            // leaked holds the last command line found with the password, its obscured form or the
            // config path.
            if (argv.contains(servers.webdavPassword().toUtf8()) || argv.contains(obscured) ||
                argv.contains(servers.rcloneConfig().toUtf8()))
                leaked = argv;
        }
    }
    Log::close();
    // The first argument of finished is the success flag.
    ASSERT_EQ(finished.value(0).value(0).toBool(), true) << operation.failure().toStdString();
    EXPECT_GT(rclonesSeen, 0);
    EXPECT_EQ(leaked, QByteArray());
    const QByteArray logged = test::readFile(log);
    EXPECT_TRUE(logged.contains("offsite: copied")) << logged.toStdString();
    EXPECT_FALSE(logged.contains(servers.webdavPassword().toUtf8()) || logged.contains(obscured));
}

// What keeps the copies from starting says what is wrong, and nothing reaches the remote.
TEST(OffsiteProblems, ClearErrors) {
    test::OffsiteServers &servers = test::OffsiteServers::shared();
    SC_REQUIRE_OFFSITE_SERVERS(servers);
    QTemporaryDir dir;
    const QString notAKey = dir.filePath(QStringLiteral("recipients"));
    test::writeFile(notAKey, "# keys\nAGE-SECRET-KEY-1QQQQ\n");
    const QString empty = dir.filePath(QStringLiteral("empty"));
    test::writeFile(empty, "# none yet\n");
    struct Case {
        const char *name;
        std::function<void(Settings &)> change;
        const char *says;
    };
    // Each case changes one setting of an otherwise working configuration and names the text its
    // failure must contain.
    const Case cases[] = {
        {"a recipients file with a private key",
         [&](Settings &s) { s.offsite.recipients = notAKey; }, ", line 2: not an age public key"},
        {"a recipients file without keys", [&](Settings &s) { s.offsite.recipients = empty; },
         "holds no age public key"},
        {"no recipients file",
         [&](Settings &s) { s.offsite.recipients = dir.filePath(QStringLiteral("gone")); },
         "cannot read offsite/recipients"},
        {"no recipients", [](Settings &s) { s.offsite.recipients.clear(); },
         "offsite/encrypt=age needs offsite/recipients"},
        {"no rclone", [&](Settings &s) { s.tools.rclone = dir.filePath(QStringLiteral("rclone")); },
         "rclone did not start"},
        {"an unknown remote",
         [](Settings &s) { s.offsite.remote = QStringLiteral("nosuch:backups"); },
         "didn't find section in config file"},
    };
    test::writeBackup(dir.path(), QDateTime::currentDateTime(), "-- dump\n");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The same remote name is used in every case, and its disk must still be empty after each
        // one.
        const Remote remote = servers.sftp(QStringLiteral("problems"));
        Settings settings = offsiteSettings(servers, remote, dir.path());
        c.change(settings);
        OffsiteCopyOperation operation(settings);
        QSignalSpy finished(&operation, &OffsiteCopyOperation::finished);
        operation.run();
        ASSERT_TRUE(finished.wait(60000));
        EXPECT_FALSE(finished.value(0).value(0).toBool());
        EXPECT_TRUE(operation.failure().contains(QLatin1String(c.says)))
            << operation.failure().toStdString();
        EXPECT_EQ(filesOn(remote.disk), QStringList());
    }
}

// A backup that is no longer the file its manifest describes is tried again, then fails saying
// so, and nothing of it stands on the remote under a final name.
TEST(OffsiteChanged, AFileThatNoLongerMatchesItsManifestIsNotCopied) {
    test::OffsiteServers &servers = test::OffsiteServers::shared();
    SC_REQUIRE_OFFSITE_SERVERS(servers);
    QTemporaryDir dir;
    const Remote remote = servers.sftp(QStringLiteral("changed"));
    const Settings settings = offsiteSettings(servers, remote, dir.path());
    const QString backup =
        test::writeBackup(dir.path(), QDateTime::currentDateTime(), "-- dump\n", false);
    QList<OffsiteQueue::Copy> copies;
    OffsiteCopyOperation operation(settings);
    QSignalSpy finished(&operation, &OffsiteCopyOperation::finished);
    QObject::connect(&operation, &OffsiteCopyOperation::copied,
                     [&copies](const OffsiteQueue::Copy &c) { copies.append(c); });
    operation.run();
    ASSERT_TRUE(finished.wait(120000));
    EXPECT_FALSE(finished.value(0).value(0).toBool());
    ASSERT_FALSE(copies.isEmpty());
    EXPECT_FALSE(copies[0].ok);
    // retries equal to kAttempts - 1 means every attempt was used before the copy failed.
    EXPECT_EQ(copies[0].retries, OffsiteQueue::kAttempts - 1);
    EXPECT_TRUE(copies[0].reason.contains(QLatin1String("is not the file its manifest describes")))
        << copies[0].reason.toStdString();
    // No file whose path contains the backup's name may be on the remote, not even a partial one.
    EXPECT_TRUE(filesOn(remote.disk).filter(backup).isEmpty())
        << filesOn(remote.disk).join(' ').toStdString();
}

// A remote that goes away in the middle of a copy: the copy is tried again, then fails with
// the reason, and nothing stands on the remote under a final name.
TEST(OffsiteStopped, RetriedThenFailedNothingHalfCopied) {
    // A local instance rather than the shared one, because its SFTP server is stopped below.
    test::OffsiteServers servers;
    SC_REQUIRE_OFFSITE_SERVERS(servers);
    QTemporaryDir dir;
    const Remote remote = servers.sftp(QStringLiteral("stopped"));
    Settings settings = offsiteSettings(servers, remote, dir.path());
    settings.offsite.timeoutSeconds = 60;
    const QString backup =
        test::writeBackup(dir.path(), QDateTime::currentDateTime(), noise(96 << 20));
    OffsiteQueue queue(settings);
    QSignalSpy copied(&queue, &OffsiteQueue::copied);
    QString error;
    queue.enqueue(OffsiteSelection::backupEntries(settings, backup, &error));
    // Stopped once the upload is under way.
    while (filesOn(remote.disk).isEmpty() && copied.isEmpty())
        QTest::qWait(5);
    servers.stopSftp();
    // QSignalSpy::wait waits for a new emission, so it is called only if no copied signal has
    // arrived yet.
    if (copied.isEmpty()) {
        ASSERT_TRUE(copied.wait(300000));
    }
    const auto first = copied.value(0).value(0).value<OffsiteQueue::Copy>();
    EXPECT_FALSE(first.ok);
    EXPECT_EQ(first.retries, OffsiteQueue::kAttempts - 1);
    EXPECT_FALSE(first.reason.isEmpty());
    // Anything left on the remote must be a dot-named .part file, never a final name.
    for (const QString &file : filesOn(remote.disk))
        EXPECT_TRUE(file.startsWith(QLatin1Char('.')) && file.endsWith(QLatin1String(".part")))
            << file.toStdString();
}

} // namespace
} // namespace sc
