#include "backup/BackupOperation.h"
#include "backup/folder/BackupFiles.h"
#include "backup/folder/BackupStamp.h"
#include "backup/folder/ManifestReader.h"
#include "backup/folder/StoredBackups.h"
#include "console/backup/BackupSetSupport.h"
#include "console/backup/ToolTestSupport.h"
#include "core/GeneralDate.h"
#include "core/Journal.h"
#include "db/DatabaseSurvey.h"
#include "support/TestDatabase.h"
#include "support/TestSupport.h"
#include "support/ThrowawayServer.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStorageInfo>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace sc {
namespace {

const QDateTime kDecember19 = QDateTime(QDate(2021, 12, 19), QTime(18, 4, 0));

// A backup of the test database into a folder of the test's own, at a moment of its choice.
class BackupOperationTest : public ::testing::Test {
protected:
    QTemporaryDir folder;
    test::LogCapture log;
    test::RecordingReporter reporter;
    Settings settings;
    QDateTime now = kDecember19;

    void SetUp() override {
        SC_REQUIRE_TEST_DATABASE(config);
        settings = Settings::load(config);
        settings.backupFolder = folder.path();
    }

    DatabaseSurvey survey() const {
        return [this](QString *error) { return surveyDatabase(settings.database, error); };
    }

    // Runs one backup to its end; whether it succeeded.
    bool backUp() {
        BackupOperation backup(
            settings, [this] { return now; }, survey());
        QSignalSpy finished(&backup, &BackupOperation::finished);
        backup.run(reporter);
        EXPECT_TRUE(test::waitForSignal(finished));
        return finished.value(0).value(0).toBool();
    }

    // Runs one backup as an account made for it, with this password.
    bool backUpAs(const QString &password) {
        test::ServerConnection db(settings);
        QString literal = password;
        literal.replace(QLatin1String("\\"), QLatin1String("\\\\"))
            .replace(QLatin1String("'"), QLatin1String("\\'"));
        db.query(QStringLiteral("CREATE USER 'sc_backup_account'@'localhost' IDENTIFIED BY '%1'")
                     .arg(literal));
        db.query(
            QStringLiteral("GRANT SELECT, LOCK TABLES, SHOW VIEW, TRIGGER, EVENT ON hospital.* TO "
                           "'sc_backup_account'@'localhost'"));
        const Settings::Database root = settings.database;
        settings.database.user = QStringLiteral("sc_backup_account");
        settings.database.password = password;
        const bool ok = backUp();
        settings.database = root;
        db.query(QStringLiteral("DROP USER 'sc_backup_account'@'localhost'"));
        return ok;
    }

    QStringList folderEntries() const {
        return QDir(folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    }

    // Runs one backup to its end: whether it succeeded and wrote the files of its moment.
    void expectBackupSucceeds() {
        EXPECT_TRUE(backUp()) << log.text().toStdString();
        EXPECT_EQ(folderEntries(),
                  (QStringList{QStringLiteral("BACKUP191221353180400.accounts.sql"),
                               QStringLiteral("BACKUP191221353180400.sql"),
                               QStringLiteral("BACKUP191221353180400.sql.manifest.json")}));
    }
};

TEST_F(BackupOperationTest, WritesACompleteDumpUnderTheFinalNameAndKeepsThePasswordSecret) {
    test::ServerConnection db(settings);
    db.query(QStringLiteral("CREATE TABLE sc_backup_probe (note VARCHAR(40))"));
    db.query(QStringLiteral("INSERT INTO sc_backup_probe VALUES ('first probe row'), "
                            "('second probe row')"));
    test::RecordingTool tool(settings.tools.dump);
    settings.tools.dump = tool.program();

    BackupOperation backup(
        settings, [this] { return now; }, survey());
    QSignalSpy finished(&backup, &BackupOperation::finished);
    ASSERT_NO_FATAL_FAILURE(test::runWithoutWaiting(backup, reporter, finished));
    db.query(QStringLiteral("DROP TABLE sc_backup_probe"));

    EXPECT_EQ(finished.count(), 1);
    EXPECT_TRUE(finished.first().first().toBool()) << log.text().toStdString();
    ASSERT_EQ(folderEntries(),
              (QStringList{QStringLiteral("BACKUP191221353180400.accounts.sql"),
                           QStringLiteral("BACKUP191221353180400.sql"),
                           QStringLiteral("BACKUP191221353180400.sql.manifest.json")}));
    QFile dump(folder.filePath(QStringLiteral("BACKUP191221353180400.sql")));
    ASSERT_TRUE(dump.open(QIODevice::ReadOnly));
    const QByteArray text = dump.readAll();
    EXPECT_TRUE(text.contains("CREATE TABLE `sc_backup_probe`"));
    EXPECT_TRUE(text.contains("'first probe row'"));
    EXPECT_TRUE(text.contains("'second probe row'"));
    EXPECT_TRUE(text.trimmed().split('\n').last().startsWith("-- Dump completed"));

    const QLocale locale = QLocale::system();
    EXPECT_EQ(reporter.status.value(StatusLine::Backup),
              QStringLiteral("Back Up Ready Created ON") +
                  locale.toString(now.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
                  locale.toString(now.time(), QLocale::LongFormat));
    EXPECT_TRUE(reporter.notices.isEmpty());
    EXPECT_TRUE(reporter.messages.isEmpty());
    EXPECT_TRUE(log.text().contains("backup: created"));
    test::expectSecretsKept(tool, settings.database.password, log.text());
}

// Passwords the option file carries whole: its special characters ('#' starts a comment,
// quotes and backslashes are special) and its longest line.
TEST_F(BackupOperationTest, PasswordsTheOptionFileCarriesReachTheServer) {
    for (const QString &password : {QStringLiteral(" a #\"'\\ b=c "), QString(3989, 'k')}) {
        SCOPED_TRACE(password.left(20).toStdString());
        EXPECT_TRUE(backUpAs(password)) << log.text().toStdString();
        now = now.addSecs(1);
    }
    EXPECT_EQ(BackupFiles::backupsIn(folder.path()).size(), 2);
}

// Without a socket of their own the tools must use the port, not their default socket.
TEST_F(BackupOperationTest, PortWithoutSocketConnectsOverTcp) {
    settings.tools.socket.clear();
    ASSERT_NE(settings.tools.port, 0);
    expectBackupSucceeds();
}

struct FailureCase {
    const char *name;
    std::function<void(Settings &, const QString &folder)> change;
    const char *fakeTool; // a script that stands in for the dump tool, or null
    bool startFails;      // the tool itself cannot start: a message box, not a notice
    const char *reason;
};

void PrintTo(const FailureCase &c, std::ostream *os) { *os << c.name; }

class BackupFailureTest : public BackupOperationTest,
                          public ::testing::WithParamInterface<FailureCase> {};

TEST_P(BackupFailureTest, LeavesNoFileAndSaysWhy) {
    GetParam().change(settings, folder.path());
    QTemporaryDir tools;
    if (GetParam().fakeTool)
        settings.tools.dump = test::writeScript(tools, QStringLiteral("mariadb-dump"),
                                                QLatin1String(GetParam().fakeTool));
    BackupOperation backup(
        settings, [this] { return now; }, survey());
    QSignalSpy finished(&backup, &BackupOperation::finished);
    backup.run(reporter);
    ASSERT_TRUE(test::waitForSignal(finished));
    QTest::qWait(50); // a second outcome would show here

    EXPECT_EQ(finished.count(), 1);
    EXPECT_FALSE(finished.first().first().toBool());
    EXPECT_EQ(folderEntries(), QStringList());
    EXPECT_FALSE(QFileInfo::exists(
        QDir(settings.backupFolder).filePath(QStringLiteral("BACKUP191221353180400.sql"))));
    EXPECT_EQ(reporter.status.value(StatusLine::Backup),
              QStringLiteral("Back Up Failed ON") + generalDateText(now));
    const QByteArray text = log.text();
    EXPECT_TRUE(text.contains("backup: failed: ")) << text.toStdString();
    EXPECT_TRUE(text.contains(GetParam().reason)) << text.toStdString();
    EXPECT_FALSE(text.contains(settings.database.password.toUtf8()));
    EXPECT_EQ(reporter.messages.size(), GetParam().startFails ? 1 : 0);
    EXPECT_EQ(reporter.notices.size(), GetParam().startFails ? 0 : 1);
}

void unchanged(Settings &, const QString &) {}

INSTANTIATE_TEST_SUITE_P(
    Causes, BackupFailureTest,
    ::testing::Values(
        FailureCase{"wrong_password",
                    [](Settings &s, const QString &) { s.database.password = "not-the-password"; },
                    nullptr, false, "Access denied"},
        FailureCase{"missing_tool",
                    [](Settings &s, const QString &folder) {
                        s.tools.dump = folder + QStringLiteral("/no-such-dump-tool");
                    },
                    nullptr, true, "no-such-dump-tool"},
        FailureCase{"folder_does_not_exist",
                    [](Settings &s, const QString &folder) {
                        s.backupFolder = folder + QStringLiteral("/missing");
                    },
                    nullptr, false, "/missing does not exist"},
        // Nobody, not even root, creates a file here.
        FailureCase{"folder_cannot_be_written",
                    [](Settings &s, const QString &) { s.backupFolder = QStringLiteral("/proc"); },
                    nullptr, false, "cannot create /proc/.BACKUP"},
        FailureCase{"no_folder_set", [](Settings &s, const QString &) { s.backupFolder.clear(); },
                    nullptr, false, "backup/folder"},
        // Neither the exit status nor the completion line alone makes a backup.
        FailureCase{"status_0_without_completion_line", unchanged,
                    "printf 'CREATE TABLE `products` (\\n'\n", false,
                    "does not end with its completion line"},
        FailureCase{
            "compressed_without_completion_line",
            [](Settings &s, const QString &) { s.backup.compress = Settings::Compression::Zstd; },
            "printf 'CREATE TABLE `products` (\\n'\n", false,
            "does not end with its completion line"},
        FailureCase{"wrong_setting",
                    [](Settings &s, const QString &) {
                        s.problems.insert("backup/compress",
                                          "backup/compress in x.conf: \"lz4\" must be none, "
                                          "gzip or zstd");
                    },
                    nullptr, false, "backup/compress in x.conf: \"lz4\""},
        // A tool that repeats the password in its error: the log shows a mask.
        FailureCase{"tool_says_the_password", unchanged,
                    "sed -n 's/^password=//p' \"${1#--defaults-file=}\" >&2\nexit 2\n", false,
                    "exit status 2: \"********\""},
        FailureCase{"completion_line_with_failure_status", unchanged,
                    "printf -- '-- Dump completed on 2021-12-19 18:04:01\\n'\n"
                    "echo 'mariadb-dump: Error 2013: Lost connection' >&2\nexit 2\n",
                    false, "exit status 2: mariadb-dump: Error 2013: Lost connection"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(BackupOperationTest, SecondStartInTheSameSecondIsRefused) {
    BackupOperation backup(
        settings, [this] { return now; }, survey());
    QSignalSpy finished(&backup, &BackupOperation::finished);
    backup.run(reporter);
    backup.run(reporter);
    ASSERT_TRUE(test::waitForSignal(finished));
    EXPECT_FALSE(finished.first().first().toBool()) << "the second start was not refused";
    EXPECT_TRUE(log.text().contains("backup: refused"));
    ASSERT_TRUE(finished.count() == 2 || finished.wait(60000));
    EXPECT_TRUE(finished.at(1).first().toBool()) << log.text().toStdString();
    EXPECT_EQ(QDir(folder.path()).entryList({QStringLiteral("BACKUP*.sql")}),
              (QStringList{QStringLiteral("BACKUP191221353180400.accounts.sql"),
                           QStringLiteral("BACKUP191221353180400.sql")}));

    now = now.addSecs(1);
    backup.run(reporter);
    ASSERT_TRUE(finished.count() == 3 || finished.wait(60000));
    EXPECT_TRUE(finished.at(2).first().toBool());
    EXPECT_EQ(folderEntries().size(), 6);
}

// A password the option file cannot carry (the tools would read it cut) is refused before
// the tool starts, without showing it.
TEST_F(BackupOperationTest, PasswordTooLongForTheToolsIsRefused) {
    const QString password = QString(3990, QLatin1Char('p'));
    const bool ok = backUpAs(password);
    EXPECT_FALSE(ok);
    EXPECT_EQ(folderEntries(), QStringList());
    ASSERT_EQ(reporter.messages.size(), 1);
    EXPECT_EQ(reporter.messages.first(), QStringLiteral("the database password is too long for "
                                                        "the tools: 3990 bytes written out, at "
                                                        "most 3989"));
    EXPECT_FALSE(log.text().contains(password.toUtf8()));
}

QByteArray withoutDates(QByteArray dump) {
    // The completion line carries the moment of the dump.
    QList<QByteArray> lines = dump.split('\n');
    lines.removeIf([](const QByteArray &l) { return l.startsWith("-- Dump completed"); });
    return lines.join('\n');
}

struct CompressionCase {
    Settings::Compression compression;
    const char *suffix;
    const char *decompressor; // a system program that reads the file back, or null
    const char *name;
};

class BackupCompressionTest : public BackupOperationTest,
                              public ::testing::WithParamInterface<CompressionCase> {};

// A compressed backup holds exactly the plain dump of the same data; its manifest describes the
// file as stored; backup and manifest are private whatever the umask.
TEST_P(BackupCompressionTest, StoresThePlainDumpWithItsManifest) {
    test::ServerConnection db(settings);
    db.query(QStringLiteral("CREATE TABLE sc_compress_probe (note VARCHAR(40))"));
    db.query(QStringLiteral("INSERT INTO sc_compress_probe VALUES ('compressed probe row')"));
    const mode_t umask = ::umask(022);
    const bool plainOk = backUp();
    settings.backup.compress = GetParam().compression;
    now = now.addSecs(1);
    const bool compressedOk = backUp();
    ::umask(umask);
    db.query(QStringLiteral("DROP TABLE sc_compress_probe"));
    ASSERT_TRUE(plainOk && compressedOk) << log.text().toStdString();

    const QString name = QStringLiteral("BACKUP191221353180401") + GetParam().suffix;
    const QString path = folder.filePath(name);
    const QByteArray stored = test::readFile(path);
    QByteArray content = stored;
    if (GetParam().decompressor) {
        QProcess tool;
        tool.start(QLatin1String(GetParam().decompressor), {QStringLiteral("-dc"), path});
        ASSERT_TRUE(tool.waitForFinished(60000));
        ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().constData();
        content = tool.readAllStandardOutput();
    }
    const QByteArray plain = test::readFile(folder.filePath("BACKUP191221353180400.sql"));
    EXPECT_TRUE(content.trimmed().split('\n').last().startsWith("-- Dump completed"));
    EXPECT_TRUE(content.contains("'compressed probe row'"));
    EXPECT_EQ(withoutDates(content), withoutDates(plain));

    QString error;
    const auto manifest = readManifest(test::readFile(path + ".manifest.json"), &error);
    ASSERT_TRUE(manifest) << error.toStdString();
    EXPECT_EQ(manifest->file, name);
    EXPECT_EQ(manifest->size, stored.size());
    EXPECT_EQ(manifest->sha256,
              QCryptographicHash::hash(stored, QCryptographicHash::Sha256).toHex());
    EXPECT_EQ(manifest->compression, QLatin1String(GetParam().name));
    EXPECT_EQ(manifest->started, now);
    EXPECT_EQ(manifest->database, settings.database.name);
    EXPECT_TRUE(manifest->tables.contains(QStringLiteral("sc_compress_probe")));
    EXPECT_TRUE(manifest->tables.contains(QStringLiteral("products")));
    EXPECT_TRUE(manifest->toolVersion.contains(QLatin1String("dump")))
        << manifest->toolVersion.toStdString();
    EXPECT_FALSE(manifest->serverVersion.isEmpty());
    for (const QString &file : {path, path + ".manifest.json"})
        EXPECT_EQ(QFileInfo(file).permissions(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                     QFileDevice::ReadUser | QFileDevice::WriteUser)
            << file.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Modes, BackupCompressionTest,
    ::testing::Values(CompressionCase{Settings::Compression::None, ".sql", nullptr, "none"},
                      CompressionCase{Settings::Compression::Gzip, ".sql.gz", "gzip", "gzip"},
                      CompressionCase{Settings::Compression::Zstd, ".sql.zst", "zstd", "zstd"}),
    [](const auto &info) { return std::string(info.param.name); });

// A site whose backup reader is a group gets the mode it set, even under a strict umask.
TEST_F(BackupOperationTest, FileModeOfTheSettingWhateverTheUmask) {
    settings.backup.fileMode = 0640;
    const mode_t umask = ::umask(077);
    expectBackupSucceeds();
    ::umask(umask);
    for (const QString &file : folderEntries()) {
        struct stat info = {};
        ASSERT_EQ(::stat(QFile::encodeName(folder.filePath(file)).constData(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0640u) << file.toStdString();
    }
}

// The accounts file: kept beside the dump with its size and SHA-256 in the manifest; when the
// dump tool fails for the accounts alone, the backup stands without it and the manifest, the
// log, the outcome and the run say why.
TEST_F(BackupOperationTest, AFailedAccountsDumpFailsTheAccountsFileNotTheBackup) {
    QTemporaryDir tools;
    const QString realDump = settings.tools.dump;
    for (const bool accountsFail : {false, true}) {
        SCOPED_TRACE(accountsFail ? "accounts fail" : "accounts kept");
        QTemporaryDir backups;
        settings.backupFolder = backups.path();
        settings.tools.dump = test::writeScript(
            tools, QStringLiteral("mariadb-dump"),
            QStringLiteral("for a in \"$@\"; do\n"
                           "  if [ \"$a\" = --system=users ] && [ %1 = 1 ]; then\n"
                           "    echo \"mariadb-dump: Got error: 1045: Access denied\" >&2; exit 2\n"
                           "  fi\n"
                           "done\n"
                           "exec '%2' \"$@\"\n")
                .arg(accountsFail ? 1 : 0)
                .arg(realDump));
        BackupOperation backup(
            settings, [this] { return now; }, survey());
        QSignalSpy finished(&backup, &BackupOperation::finished);
        backup.run(reporter);
        ASSERT_TRUE(test::waitForSignal(finished));
        ASSERT_TRUE(finished.value(0).value(0).toBool()) << log.text().toStdString();
        const QString name = QStringLiteral("BACKUP191221353180400.sql");
        const QString accounts = QStringLiteral("BACKUP191221353180400.accounts.sql");
        QString error;
        const std::optional<Manifest> manifest = manifestOf(backups.path(), name, &error);
        ASSERT_TRUE(manifest) << error.toStdString();
        const QStringList entries =
            QDir(backups.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
        const QByteArray text = log.text();
        if (accountsFail) {
            EXPECT_EQ(entries, (QStringList{name, BackupFiles::manifestNameOf(name)}));
            EXPECT_TRUE(manifest->accountsFile.isEmpty());
            EXPECT_TRUE(manifest->accountsFailure.contains(
                QLatin1String("exit status 2: mariadb-dump: Got error: 1045: Access denied")))
                << manifest->accountsFailure.toStdString();
            EXPECT_EQ(backup.accountsFailure(), manifest->accountsFailure);
            EXPECT_TRUE(text.contains("backup: the accounts file " + accounts.toUtf8() +
                                      " failed: exit status 2"))
                << text.toStdString();
            EXPECT_TRUE(text.contains("backup: created " + backups.filePath(name).toUtf8() +
                                      "; the accounts file failed: exit status 2"))
                << text.toStdString();
            continue;
        }
        EXPECT_EQ(entries, (QStringList{accounts, name, BackupFiles::manifestNameOf(name)}));
        EXPECT_TRUE(backup.accountsFailure().isEmpty());
        EXPECT_TRUE(manifest->accountsFailure.isEmpty());
        EXPECT_EQ(manifest->accountsFile, accounts);
        const QByteArray content = test::readFile(backups.filePath(accounts));
        EXPECT_EQ(manifest->accountsSize, content.size());
        EXPECT_EQ(manifest->accountsSha256,
                  QString::fromLatin1(
                      QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex()));
        EXPECT_TRUE(content.contains("CREATE USER IF NOT EXISTS `root`@")) << content.constData();
        EXPECT_FALSE(content.contains("CREATE TABLE"));
        EXPECT_TRUE(content.trimmed().split('\n').last().startsWith("-- Dump completed"));
    }
}

// The manifest is written before the dump takes its final name: a manifest that cannot be
// written (a folder stands where its temporary file goes) leaves no dump and no manifest.
TEST_F(BackupOperationTest, AManifestThatCannotBeWrittenLeavesNoBackup) {
    ASSERT_TRUE(QDir(folder.path())
                    .mkdir(BackupFiles::partOf(
                        BackupFiles::manifestNameOf(QStringLiteral("BACKUP191221353180400.sql")))));
    EXPECT_FALSE(backUp());
    EXPECT_EQ(folderEntries(), QStringList());
    EXPECT_TRUE(log.text().contains("backup: failed: cannot write the manifest "))
        << log.text().toStdString();
    EXPECT_EQ(reporter.notices.size(), 1);
}

// A dump under its final name without a manifest, left by a failed run of this console (the
// journal says so), goes at the next backup.
TEST_F(BackupOperationTest, NextRunRemovesTheDumpAFailedRunLeftWithoutManifest) {
    QTemporaryDir state;
    settings.journalFile = state.filePath(QStringLiteral("journal.jsonl"));
    const QDateTime failedAt = now.addDays(-1);
    for (const bool outcome : {false, true}) {
        RunRecord r;
        r.operation = QStringLiteral("backup");
        r.event = outcome ? RunRecord::Event::Outcome : RunRecord::Event::Start;
        r.time = outcome ? failedAt.addSecs(30) : failedAt;
        ASSERT_TRUE(Journal(settings.journalFile).append(r));
    }
    const QString leftover = folder.filePath(backupFileName(backupStamp(failedAt)));
    test::writeFile(leftover, "a dump whose manifest did not fit");
    EXPECT_TRUE(backUp()) << log.text().toStdString();
    EXPECT_FALSE(QFile::exists(leftover));
    EXPECT_TRUE(log.text().contains("backup: removed " + leftover.toUtf8()))
        << log.text().toStdString();
}

// The backup folder on a small tmpfs of the test's own.
class BackupFullDiskTest : public BackupOperationTest {
protected:
    QTemporaryDir mountPoint;
    bool mounted = false;

    void SetUp() override {
        BackupOperationTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        QProcess mount;
        mount.start(QStringLiteral("mount"),
                    {"-t", "tmpfs", "-o", "size=512k,mode=0700", "tmpfs", mountPoint.path()});
        mounted = mount.waitForFinished(10000) && mount.exitStatus() == QProcess::NormalExit &&
                  mount.exitCode() == 0;
        if (!mounted)
            GTEST_SKIP() << "cannot mount a tmpfs here (needs root): "
                         << mount.readAllStandardError().constData();
        settings.backupFolder = mountPoint.path();
    }
    void TearDown() override {
        if (mounted)
            QProcess::execute(QStringLiteral("umount"), {mountPoint.path()});
    }

    QStringList entries() const {
        return QDir(mountPoint.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
};

TEST_F(BackupFullDiskTest, FailsBeforeWritingWhenTheEstimateDoesNotFit) {
    // The previous backup is the estimate: 300 kB, 360 kB wanted, about 200 kB free.
    const QString previous =
        test::writeBackup(mountPoint.path(), now.addDays(-1), QByteArray(300 * 1000, 'x'));
    const QStringList before = entries();
    EXPECT_FALSE(backUp());
    EXPECT_EQ(entries(), before);
    EXPECT_EQ(test::readFile(mountPoint.filePath(previous)), QByteArray(300 * 1000, 'x'));
    const QByteArray text = log.text();
    EXPECT_TRUE(
        text.contains("backup: failed: not enough space on " + mountPoint.path().toUtf8() + ": "))
        << text.toStdString();
    EXPECT_TRUE(text.contains("kB free, about 360 kB needed")) << text.toStdString();
    EXPECT_EQ(reporter.notices.size(), 1);
}

// The space check counts the manifest: room for the dump's estimate but not for its manifest
// besides is too little.
TEST_F(BackupFullDiskTest, TheSpaceCheckCountsTheManifest) {
    // The previous backup is the estimate: 100 kB, 120 kB wanted for the dump; the filler
    // leaves that rounded up to whole pages.
    test::writeBackup(mountPoint.path(), now.addDays(-1), QByteArray(100 * 1000, 'x'));
    const qint64 page = 4096;
    const qint64 room = (120 * 1000 + page - 1) / page * page;
    test::writeFile(mountPoint.filePath(QStringLiteral("filler")),
                    QByteArray(QStorageInfo(mountPoint.path()).bytesAvailable() - room, 'f'));
    ASSERT_EQ(QStorageInfo(mountPoint.path()).bytesAvailable(), room);
    const QStringList before = entries();
    EXPECT_FALSE(backUp());
    EXPECT_EQ(entries(), before);
    EXPECT_TRUE(log.text().contains("kB free, about 120 kB needed for the dump and 8 kB for its "
                                    "manifest"))
        << log.text().toStdString();
}

// The disk is full just when the manifest is written: the dump does not stay under its final
// name (it would block every later backup), nor does a part of the manifest.
TEST_F(BackupFullDiskTest, AManifestThatDoesNotFitLeavesNoBackup) {
    // A dump of some pages; its size from one into a folder with room.
    test::ServerConnection db(settings);
    db.query(QStringLiteral("CREATE TABLE sc_manifest_room (filler LONGTEXT)"));
    db.query(QStringLiteral("INSERT INTO sc_manifest_room VALUES (REPEAT('m', 40000))"));
    QTemporaryDir roomy;
    settings.backupFolder = roomy.path();
    const bool measured = backUp();
    settings.backupFolder = mountPoint.path();
    const auto dropTable =
        qScopeGuard([&db] { db.query(QStringLiteral("DROP TABLE sc_manifest_room")); });
    ASSERT_TRUE(measured) << log.text().toStdString();
    const qint64 dumpSize =
        QFileInfo(roomy.filePath(QStringLiteral("BACKUP191221353180400.sql"))).size();
    const qint64 accountsSize =
        QFileInfo(roomy.filePath(QStringLiteral("BACKUP191221353180400.accounts.sql"))).size();
    // A small previous backup: the estimate fits. Then a filler leaves room for the pages of
    // the dump and its accounts file only.
    test::writeBackup(mountPoint.path(), now.addDays(-1), QByteArray(1000, 'x'));
    const qint64 page = 4096;
    const qint64 dumpPages =
        (dumpSize + page - 1) / page * page + (accountsSize + page - 1) / page * page;
    const qint64 available = QStorageInfo(mountPoint.path()).bytesAvailable();
    ASSERT_GE(dumpPages, 3 * page) << "the estimate of the manifest would not fit either";
    ASSERT_GT(available, dumpPages) << "the dump outgrows the tmpfs";
    test::writeFile(mountPoint.filePath(QStringLiteral("filler")),
                    QByteArray(available - dumpPages, 'f'));
    ASSERT_EQ(QStorageInfo(mountPoint.path()).bytesAvailable(), dumpPages);
    const QStringList before = entries();

    EXPECT_FALSE(backUp());
    EXPECT_EQ(entries(), before);
    const QByteArray text = log.text();
    EXPECT_TRUE(text.contains("backup: failed: cannot write the manifest ")) << text.toStdString();
    EXPECT_TRUE(text.contains("No space left on device")) << text.toStdString();
}

// Written by the tool into the file, or by the console's pump after compression.
TEST_F(BackupFullDiskTest, FailsCleanlyWhenTheDumpOutgrowsTheSpace) {
    test::ServerConnection db(settings);
    db.query(QStringLiteral("CREATE TABLE sc_full_disk (filler BLOB)"));
    const auto dropTable =
        qScopeGuard([&db] { db.query(QStringLiteral("DROP TABLE sc_full_disk")); });
    // Random bytes: compressed, the dump is no smaller.
    db.query(
        QStringLiteral("INSERT INTO sc_full_disk SELECT RANDOM_BYTES(1000) FROM seq_1_to_600"));
    // A small previous backup: the estimate fits, the dump does not.
    const QString previous =
        test::writeBackup(mountPoint.path(), now.addDays(-1), QByteArray(1000, 'x'));
    const QStringList before = entries();
    for (const Compression compression : {Compression::None, Compression::Zstd}) {
        SCOPED_TRACE(int(compression));
        settings.backup.compress = compression;
        const qsizetype said = log.text().count("No space left on device");
        EXPECT_FALSE(backUp());
        EXPECT_EQ(entries(), before);
        EXPECT_EQ(test::readFile(mountPoint.filePath(previous)), QByteArray(1000, 'x'));
        EXPECT_GT(log.text().count("No space left on device"), said) << log.text().toStdString();
    }
}

} // namespace
} // namespace sc

namespace sc {
namespace {

// A backup of a database of the test's own that holds one object of every kind a backup must
// keep.
class BackupContentsTest : public BackupOperationTest {
protected:
    std::unique_ptr<test::TestDatabase> db;

    void SetUp() override {
        BackupOperationTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        db = std::make_unique<test::TestDatabase>(test::testDatabaseConfig(),
                                                  QStringLiteral("backup_objects"));
        settings.database.name = db->settings().database.name;
    }

    // The small database of every kind of object; a MyISAM table too when myIsam.
    void fill(bool myIsam) {
        for (const char *statement : {
                 "CREATE TABLE notes (id INT AUTO_INCREMENT PRIMARY KEY, body VARCHAR(40)) "
                 "ENGINE=InnoDB",
                 "INSERT INTO notes (body) VALUES ('first'), ('second')",
                 "CREATE TABLE prices (id INT PRIMARY KEY, price INT) ENGINE=InnoDB WITH SYSTEM "
                 "VERSIONING",
                 "INSERT INTO prices VALUES (1, 10)",
                 "UPDATE prices SET price = 11",
                 "UPDATE prices SET price = 12",
                 "CREATE VIEW notes_v AS SELECT body FROM notes",
                 "CREATE TRIGGER notes_upper BEFORE INSERT ON notes FOR EACH ROW SET NEW.body = "
                 "UPPER(NEW.body)",
                 "CREATE PROCEDURE add_note(b VARCHAR(40)) INSERT INTO notes (body) VALUES (b)",
                 "CREATE FUNCTION twice(x INT) RETURNS INT DETERMINISTIC RETURN x * 2",
                 "CREATE EVENT purge_notes ON SCHEDULE EVERY 1 DAY DISABLE DO DELETE FROM notes",
                 "CREATE SEQUENCE ticket_no",
                 "SELECT NEXTVAL(ticket_no), NEXTVAL(ticket_no), NEXTVAL(ticket_no)",
             })
            db->exec(QString::fromLatin1(statement));
        if (myIsam)
            db->exec(QStringLiteral("CREATE TABLE cache (k INT PRIMARY KEY) ENGINE=MyISAM"));
    }

    Manifest manifest() const {
        QString error;
        const std::optional<Manifest> m =
            manifestOf(folder.path(), QStringLiteral("BACKUP191221353180400.sql"), &error);
        EXPECT_TRUE(m) << error.toStdString();
        return m.value_or(Manifest{});
    }

    QByteArray dump() const {
        QFile file(folder.filePath(QStringLiteral("BACKUP191221353180400.sql")));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The line of the log that started the dump.
    // The start of the database's dump (the accounts are dumped before it).
    QString startLine() const {
        for (const QByteArray &line : log.text().split('\n'))
            if (line.contains("backup: started") && !line.contains("--system=users"))
                return QString::fromUtf8(line);
        return {};
    }
};

// The dump holds the routines, the event, the sequence's value and the versioned table's
// history; the manifest records every object with the tables' engines; a MyISAM table makes
// the dump lock, which the log and the manifest say with the table named.
TEST_F(BackupContentsTest, HoldsEveryObjectAndRecordsWhatTheDatabaseHeld) {
    fill(true);
    expectBackupSucceeds();
    const Manifest m = manifest();
    ASSERT_TRUE(m.objects);
    EXPECT_EQ(m.objects->engines.value(QStringLiteral("notes")), QStringLiteral("InnoDB"));
    EXPECT_EQ(m.objects->engines.value(QStringLiteral("cache")), QStringLiteral("MyISAM"));
    EXPECT_TRUE(m.objects->engines.contains(QStringLiteral("ticket_no")));
    EXPECT_FALSE(m.objects->engines.contains(QStringLiteral("notes_v")));
    EXPECT_EQ(m.objects->views, QStringList{QStringLiteral("notes_v")});
    EXPECT_EQ(m.objects->triggers, QStringList{QStringLiteral("notes_upper")});
    EXPECT_EQ(m.objects->routines, (QStringList{QStringLiteral("FUNCTION twice"),
                                                QStringLiteral("PROCEDURE add_note")}));
    EXPECT_EQ(m.objects->events, QStringList{QStringLiteral("purge_notes")});
    EXPECT_EQ(m.objects->sequences, QStringList{QStringLiteral("ticket_no")});
    EXPECT_EQ(m.objects->versioned, (QMap<QString, qint64>{{QStringLiteral("prices"), 2}}));
    EXPECT_TRUE(m.historyDumped);
    EXPECT_EQ(m.consistency, QStringLiteral("lock"));
    EXPECT_EQ(m.lockedBy, QStringList{QStringLiteral("cache")});
    // The test server writes a binary log, but a dump under locks records no position in it.
    ASSERT_TRUE(m.binaryLog);
    EXPECT_TRUE(m.binaryLog->enabled);
    EXPECT_TRUE(m.binaryLog->file.isEmpty());

    const QByteArray text = dump();
    for (const char *held : {"PROCEDURE `add_note`", "FUNCTION `twice`", "EVENT `purge_notes`",
                             "CREATE SEQUENCE `ticket_no`", "SETVAL(`ticket_no`, ",
                             "TRIGGER notes_upper", "VIEW `notes_v`", "(1,10,", "(1,11,", "(1,12,"})
        EXPECT_TRUE(text.contains(held)) << held;
    EXPECT_TRUE(startLine().contains(QLatin1String("--lock-tables"))) << startLine().toStdString();
    EXPECT_TRUE(log.text().contains("because these tables have no transactions: cache; convert "
                                    "them to InnoDB"))
        << log.text().toStdString();
}

// Which form the dump takes for each setting, with and without a table that has no
// transactions; on the test server, which writes a binary log, only a snapshot asks for its
// position (under locks it would take a global read lock).
TEST_F(BackupContentsTest, ConsistencyFollowsTheSettingAndTheTables) {
    using Consistency = Settings::Backup::Consistency;
    struct Case {
        Consistency setting;
        bool myIsam;
        const char *argument;
        const char *form;
        QStringList lockedBy;
        const char *logSays;
    };
    const Case cases[] = {
        {Consistency::Auto, false, "--single-transaction", "snapshot", {}, nullptr},
        {Consistency::Auto,
         true,
         "--lock-tables",
         "lock",
         {QStringLiteral("cache")},
         "no transactions: cache"},
        {Consistency::Snapshot,
         true,
         "--single-transaction",
         "snapshot",
         {},
         "backup/consistency=snapshot: these tables have no transactions, and the dump reads "
         "them outside its snapshot: cache"},
        {Consistency::Lock, false, "--lock-tables", "lock", {}, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.argument + std::string(c.myIsam ? " with MyISAM" : ""));
        db->exec(c.myIsam ? QStringLiteral("CREATE TABLE cache (k INT) ENGINE=MyISAM")
                          : QStringLiteral("DROP TABLE IF EXISTS cache"));
        settings.backup.consistency = c.setting;
        log.clear();
        ASSERT_NO_FATAL_FAILURE(expectBackupSucceeds());
        EXPECT_TRUE(startLine().contains(QLatin1String(c.argument))) << startLine().toStdString();
        EXPECT_EQ(startLine().contains(QLatin1String("--master-data")),
                  QLatin1String(c.form) == QLatin1String("snapshot"))
            << startLine().toStdString();
        const Manifest m = manifest();
        EXPECT_EQ(m.consistency, QLatin1String(c.form));
        EXPECT_EQ(m.lockedBy, c.lockedBy);
        if (c.logSays) {
            EXPECT_TRUE(log.text().contains(c.logSays)) << log.text().toStdString();
        }
        if (c.myIsam)
            db->exec(QStringLiteral("DROP TABLE cache"));
        for (const QString &name : folderEntries())
            QFile::remove(folder.filePath(name));
    }
}

// A dump the server stopped because a table's definition changed under its snapshot (error
// 1412, the tool's status 3) starts over, at most twice, each time logged; the outcome counts
// the retries, and the third such failure fails the backup with the tool's reason.
TEST_F(BackupContentsTest, ADefinitionChangedUnderTheDumpIsRetried) {
    fill(false);
    QTemporaryDir tools;
    for (const int failures : {1, 3}) {
        SCOPED_TRACE(failures);
        log.clear();
        QFile::remove(tools.filePath(QStringLiteral("runs")));
        // The tool's --help and the accounts' dump pass through; each dump of the database
        // counts, and the first failures fail.
        settings.tools.dump = test::writeScript(
            tools, QStringLiteral("dump"),
            QStringLiteral("[ \"$1\" = --no-defaults ] && exec '%1' \"$@\"\n"
                           "for a; do [ \"$a\" = --system=users ] && exec '%1' \"$@\"; done\n"
                           "runs=$(cat '%2' 2>/dev/null || echo 0)\n"
                           "echo $((runs + 1)) > '%2'\n"
                           "if [ \"$runs\" -lt %3 ]; then\n"
                           "  echo 'mariadb-dump: Error 1412: Table definition has changed, "
                           "please retry transaction when dumping table `notes` at row: 0' >&2\n"
                           "  exit 3\nfi\nexec '%1' \"$@\"\n")
                .arg(Settings::load(test::testDatabaseConfig()).tools.dump,
                     tools.filePath(QStringLiteral("runs")))
                .arg(failures));
        BackupOperation backup(
            settings, [this] { return now; }, survey());
        QSignalSpy finished(&backup, &BackupOperation::finished);
        backup.run(reporter);
        ASSERT_TRUE(test::waitForSignal(finished));
        const bool ok = finished.value(0).value(0).toBool();
        const int retries = std::min(failures, BackupOperation::kRetries);
        EXPECT_EQ(ok, failures <= BackupOperation::kRetries) << log.text().toStdString();
        EXPECT_EQ(backup.retries(), retries);
        EXPECT_EQ(log.text().count("backup: retry "), retries) << log.text().toStdString();
        EXPECT_TRUE(log.text().contains("retry 1 of 2 in 2 s: exit status 3"))
            << log.text().toStdString();
        EXPECT_EQ(test::readFile(tools.filePath(QStringLiteral("runs"))).trimmed(),
                  QByteArray::number(retries + 1));
        if (ok) {
            EXPECT_TRUE(log.text().contains("after 1 retries")) << log.text().toStdString();
            EXPECT_TRUE(dump().contains("INSERT INTO `notes`"));
        } else {
            EXPECT_TRUE(backup.failure().contains(QLatin1String("exit status 3")))
                << backup.failure().toStdString();
            EXPECT_TRUE(backup.failure().contains(QLatin1String("1412")))
                << backup.failure().toStdString();
            EXPECT_EQ(folderEntries(), QStringList{});
        }
        for (const QString &name : folderEntries())
            QFile::remove(folder.filePath(name));
        now = now.addSecs(1);
    }
}

// A dump held still in the middle of its data: the dump tool of the settings becomes one whose
// output stops at the first table's rows (the first run only) until the test lets it go on.
// With more rows than the pipe and the tool's buffers hold, the tool waits there too, holding
// what it holds for as long as the test looks.
class HeldDumpTest : public BackupContentsTest {
protected:
    QTemporaryDir tools;
    QString paused = tools.filePath(QStringLiteral("paused"));
    QString go = tools.filePath(QStringLiteral("go"));

    void SetUp() override {
        BackupContentsTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        fill(false);
        db->exec(QStringLiteral("CREATE TABLE ledger (id INT PRIMARY KEY, line VARCHAR(200)) "
                                "ENGINE=InnoDB"));
        db->exec(
            QStringLiteral("INSERT INTO ledger SELECT seq, REPEAT('l', 200) FROM seq_1_to_6000"));
        settings.tools.dump = test::writeScript(
            tools, QStringLiteral("dump"),
            QStringLiteral("[ \"$1\" = --no-defaults ] && exec '%1' \"$@\"\n"
                           "for a; do [ \"$a\" = --system=users ] && exec '%1' \"$@\"; done\n"
                           "[ -e '%3' ] && exec '%1' \"$@\"\n"
                           "{ '%1' \"$@\"; echo $? > '%2/status'; } | {\n"
                           "  while IFS= read -r line; do\n"
                           "    printf '%s\\n' \"$line\"\n"
                           "    case $line in '-- Dumping data for table'*) break;; esac\n"
                           "  done\n"
                           "  : > '%3'\n"
                           "  while [ ! -e '%4' ]; do sleep 0.05; done\n"
                           "  cat\n"
                           "}\n"
                           "exit $(cat '%2/status')\n")
                .arg(Settings::load(test::testDatabaseConfig()).tools.dump, tools.path(), paused,
                     go));
    }

    // Starts a backup, runs during() while the dump is held, lets it go on and waits for the
    // end: whether the backup succeeded.
    bool backUpHolding(BackupOperation &backup, const std::function<void()> &during) {
        QFile::remove(paused);
        QFile::remove(go);
        QSignalSpy finished(&backup, &BackupOperation::finished);
        backup.run(reporter);
        EXPECT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(paused); }, 60000));
        during();
        QFile(go).open(QIODevice::WriteOnly);
        EXPECT_TRUE(test::waitForSignal(finished));
        return finished.value(0).value(0).toBool();
    }
};

// A snapshot holds no writer, and a row written during the dump is not in the backup; the
// locking form, which a MyISAM table forces, makes the writer wait until it gives up.
TEST_F(HeldDumpTest, ASnapshotNeverHoldsAWriter) {
    for (const bool myIsam : {false, true}) {
        SCOPED_TRACE(myIsam ? "with a MyISAM table" : "all InnoDB");
        if (myIsam)
            db->exec(QStringLiteral("CREATE TABLE cache (k INT) ENGINE=MyISAM"));
        BackupOperation backup(
            settings, [this] { return now; }, survey());
        QString refused;
        EXPECT_TRUE(backUpHolding(backup, [&] {
            try {
                db->exec(QStringLiteral("SET SESSION lock_wait_timeout = 1"));
                db->exec(QStringLiteral("INSERT INTO notes (body) VALUES ('during dump %1')")
                             .arg(myIsam));
            } catch (const std::runtime_error &e) {
                refused = QString::fromUtf8(e.what());
            }
        })) << log.text().toStdString();
        if (myIsam) {
            EXPECT_TRUE(refused.contains(QLatin1String("Lock wait timeout")))
                << refused.toStdString();
        } else {
            EXPECT_EQ(refused, QString());
        }
        EXPECT_TRUE(dump().contains("INSERT INTO `ledger`"));
        EXPECT_FALSE(dump().contains("DURING DUMP " + QByteArray::number(myIsam)));
        for (const QString &name : folderEntries())
            QFile::remove(folder.filePath(name));
    }
}

// A TRUNCATE of a table the snapshot has not read yet: the server refuses the read (error
// 1412), the dump starts over, and the backup holds the table as truncated, with one retry
// journaled.
TEST_F(HeldDumpTest, ATruncateDuringTheDumpIsRetried) {
    db->exec(QStringLiteral("CREATE TABLE zz_basket (id INT PRIMARY KEY) ENGINE=InnoDB"));
    db->exec(QStringLiteral("INSERT INTO zz_basket VALUES (41), (42)"));
    BackupOperation backup(
        settings, [this] { return now; }, survey());
    EXPECT_TRUE(backUpHolding(backup, [this] {
        db->exec(QStringLiteral("TRUNCATE TABLE zz_basket"));
    })) << log.text().toStdString();
    EXPECT_EQ(backup.retries(), 1);
    EXPECT_TRUE(log.text().contains("backup: retry 1 of 2 in 2 s: exit status 3"))
        << log.text().toStdString();
    EXPECT_TRUE(log.text().contains("1412")) << log.text().toStdString();
    const QByteArray text = dump();
    EXPECT_TRUE(text.contains("CREATE TABLE `zz_basket`"));
    EXPECT_FALSE(text.contains("INSERT INTO `zz_basket`"));
    EXPECT_TRUE(text.contains("INSERT INTO `ledger`"));
}

// A server that writes a binary log: the dump reads its position and GTID state from its
// snapshot without a global lock, and the manifest's GTID state is the server's own for the
// recorded file and position.
TEST(BackupBinaryLogTest, RecordsThePositionAndGtidOfTheSnapshot) {
    SC_REQUIRE_TEST_DATABASE(config);
    test::ThrowawayServer server({QStringLiteral("--log-bin")});
    Settings settings = Settings::load(server.config());
    QTemporaryDir folder;
    settings.backupFolder = folder.path();
    test::LogCapture log;
    test::RecordingReporter reporter;
    test::ServerConnection db(settings);
    db.query(QStringLiteral("CREATE TABLE notes (id INT PRIMARY KEY) ENGINE=InnoDB"));
    db.query(QStringLiteral("INSERT INTO notes VALUES (1), (2)"));
    BackupOperation backup(
        settings, [] { return kDecember19; },
        [&settings](QString *error) { return surveyDatabase(settings.database, error); });
    QSignalSpy finished(&backup, &BackupOperation::finished);
    backup.run(reporter);
    ASSERT_TRUE(test::waitForSignal(finished));
    ASSERT_TRUE(finished.value(0).value(0).toBool()) << log.text().toStdString();
    EXPECT_TRUE(log.text().contains("--single-transaction --master-data=2 --gtid"))
        << log.text().toStdString();
    QString error;
    const std::optional<Manifest> m =
        manifestOf(folder.path(), QStringLiteral("BACKUP191221353180400.sql"), &error);
    ASSERT_TRUE(m) << error.toStdString();
    ASSERT_TRUE(m->binaryLog);
    EXPECT_TRUE(m->binaryLog->enabled);
    EXPECT_TRUE(m->binaryLog->file.startsWith(QLatin1String("binlog.")))
        << m->binaryLog->file.toStdString();
    EXPECT_GT(m->binaryLog->position, 0);
    EXPECT_FALSE(m->binaryLog->gtid.isEmpty());
    EXPECT_EQ(db.lastValue(QStringLiteral("SELECT BINLOG_GTID_POS('%1', %2)")
                               .arg(m->binaryLog->file)
                               .arg(m->binaryLog->position)),
              m->binaryLog->gtid);
    EXPECT_EQ(m->binaryLog->gtid, db.lastValue(QStringLiteral("SELECT @@gtid_binlog_pos")));
}

} // namespace
} // namespace sc
