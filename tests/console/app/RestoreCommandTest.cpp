#include "backup/BackupFiles.h"
#include "console/backup/BackupSetSupport.h"
#include "support/TestDatabase.h"
#include "support/TestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace sc {
namespace {

// The real program, set up with a live database of the test's own (filled with rows) and a
// backup folder of its own.
class RestoreCommand : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString folder;
    QString config;
    std::unique_ptr<test::TestDatabase> live;
    QString liveName;

    void SetUp() override {
        SC_REQUIRE_TEST_DATABASE(testConfig);
        live = std::make_unique<test::TestDatabase>(testConfig, QStringLiteral("restore_live"));
        liveName = live->settings().database.name;
        live->exec(QStringLiteral("INSERT INTO products (barcode, productname) VALUES "
                                  "('a1', 'O''Brien \\\\ \"x\"'), (NULL, '\u00c6r\u00f8')"));
        live->exec(QStringLiteral(
            "INSERT INTO pharmacycash (barcode, quantity, amount, saledate) SELECT CONCAT('b', "
            "seq), seq, seq * 2.5, '2026-12-01' + INTERVAL seq MINUTE FROM seq_1_to_3000"));
        folder = dir.filePath(QStringLiteral("backups"));
        ASSERT_TRUE(QDir().mkpath(folder));
        config = dir.filePath(QStringLiteral("console.conf"));
        ASSERT_TRUE(QFile::copy(testConfig, config));
        set("database/name", liveName);
        set("backup/folder", folder);
        set("log/file", dir.filePath(QStringLiteral("console.log")));
        set("retention/enabled", QStringLiteral("false"));
    }

    void TearDown() override {
        if (!live)
            return;
        for (const auto &row :
             live->rows(QStringLiteral("SHOW DATABASES LIKE '%1\\_%%'").arg(liveName)))
            live->exec(QStringLiteral("DROP DATABASE `%1`").arg(QString::fromStdString(row[0])));
    }

    void set(const char *key, const QString &value) {
        QSettings ini(config, QSettings::IniFormat);
        ini.setValue(QLatin1String(key), value);
    }

    std::pair<int, QString> run(const QStringList &arguments) {
        QProcess process;
        process.start(QStringLiteral(SC_CONSOLE_BINARY),
                      QStringList{QStringLiteral("--config"), config} + arguments);
        EXPECT_TRUE(process.waitForFinished(120000));
        return {process.exitCode(), QString::fromUtf8(process.readAllStandardError())};
    }

    // A backup by the program itself; its path.
    QString backUp(const QString &compress) {
        set("backup/compress", compress);
        const QStringList before = BackupFiles::backupsIn(folder);
        const auto [status, err] = run({QStringLiteral("--run"), QStringLiteral("backup")});
        EXPECT_EQ(status, 0) << err.toStdString();
        QStringList after = BackupFiles::backupsIn(folder);
        for (const QString &name : before)
            after.removeAll(name);
        EXPECT_EQ(after.size(), 1);
        return QDir(folder).filePath(after.value(0));
    }

    std::pair<int, QString> restore(const QString &file, const QStringList &options) {
        return run(QStringList{QStringLiteral("--run"), QStringLiteral("restore"), file} + options);
    }

    // CHECKSUM TABLE of every table of the live database, in database.
    QStringList checksums(const QString &database) const {
        QStringList sums;
        for (const auto &row : live->rows(QStringLiteral("SHOW TABLES FROM `%1`").arg(liveName)))
            sums.append(QString::fromStdString(
                live->rows(QStringLiteral("CHECKSUM TABLE `%1`.`%2`")
                               .arg(database, QString::fromStdString(row[0])))
                    .at(0)
                    .at(1)));
        return sums;
    }

    bool exists(const QString &database) const {
        return !live->rows(QStringLiteral("SHOW DATABASES LIKE '%1'").arg(database)).empty();
    }

    // A copy of the backup file and its manifest in a folder of its own; the copy's path.
    QString copyOf(const QString &file, const QString &name) const {
        const QString into = dir.filePath(name);
        EXPECT_TRUE(QDir().mkpath(into));
        const QString copy = QDir(into).filePath(QFileInfo(file).fileName());
        const QString manifest = BackupFiles::manifestOf(QFileInfo(file).fileName());
        EXPECT_TRUE(QFile::copy(file, copy));
        EXPECT_TRUE(QFile::copy(QDir(folder).filePath(manifest), QDir(into).filePath(manifest)));
        return copy;
    }

    // Changes fields of the manifest of file.
    static void editManifest(const QString &file, const QJsonObject &fields) {
        const QString path = file + QStringLiteral(".manifest.json");
        QJsonObject manifest = QJsonDocument::fromJson(test::readFile(path)).object();
        for (auto it = fields.begin(); it != fields.end(); ++it)
            manifest[it.key()] = it.value();
        test::writeFile(path, QJsonDocument(manifest).toJson());
    }
};

TEST_F(RestoreCommand, RoundTripGivesEveryTableRowForRow) {
    const QStringList expected = checksums(liveName);
    ASSERT_GE(expected.size(), 5);
    for (const char *compress : {"none", "zstd", "gzip"}) {
        SCOPED_TRACE(compress);
        const QString file = backUp(QLatin1String(compress));
        const QString into = liveName + QStringLiteral("_copy_") + QLatin1String(compress);
        const auto [status, err] = restore(file, {QStringLiteral("--into"), into});
        EXPECT_EQ(status, 0) << err.toStdString();
        EXPECT_TRUE(err.contains(
            QStringLiteral("restore: restored %1 into the database \"%2\"").arg(file, into)))
            << err.toStdString();
        EXPECT_TRUE(err.endsWith(QLatin1String("restore: succeeded\n"))) << err.toStdString();
        EXPECT_EQ(checksums(into), expected);
    }
    EXPECT_TRUE(
        test::readFile(dir.filePath(QStringLiteral("console.log"))).contains("restore: restored "));
}

// Without --into the backup goes into a new database of its own, never over another.
TEST_F(RestoreCommand, DefaultTargetIsANewDatabase) {
    const QString file = backUp(QStringLiteral("none"));
    const auto [status, err] = restore(file, {});
    EXPECT_EQ(status, 0) << err.toStdString();
    const auto made =
        live->rows(QStringLiteral("SHOW DATABASES LIKE '%1\\_restore\\_%%'").arg(liveName));
    ASSERT_EQ(made.size(), 1u) << err.toStdString();
    EXPECT_EQ(checksums(QString::fromStdString(made[0][0])), checksums(liveName));
}

// Each restore that must not happen, or that fails, leaves the live database as it was and
// says why; none creates its target.
TEST_F(RestoreCommand, RefusalsAndBadBackupsLeaveTheLiveDatabaseAlone) {
    const QStringList before = checksums(liveName);
    const QString other = liveName + QStringLiteral("_other");
    live->exec(QStringLiteral("CREATE DATABASE `%1`").arg(other));
    live->exec(QStringLiteral("CREATE TABLE `%1`.kept (id INT)").arg(other));
    const QString fresh = liveName + QStringLiteral("_fresh");
    const QStringList intoFresh{QStringLiteral("--into"), fresh};
    const auto noChange = [](const QString &) {};
    const auto cut = [](const QString &file) { QFile::resize(file, QFileInfo(file).size() / 2); };
    const auto flip = [](const QString &file) {
        QByteArray data = test::readFile(file);
        data[data.size() / 2] = char(data[data.size() / 2] ^ 0x01);
        test::writeFile(file, data);
    };
    const auto noManifest = [](const QString &file) {
        QFile::remove(file + QStringLiteral(".manifest.json"));
    };
    const auto damagedManifest = [](const QString &file) {
        test::writeFile(file + QStringLiteral(".manifest.json"), "{\"format\": 1,");
    };
    const auto otherDatabase = [](const QString &file) {
        editManifest(file, {{QStringLiteral("database"), QStringLiteral("pharmacy")}});
    };
    struct Case {
        const char *what;
        std::function<void(const QString &)> damage;
        QStringList options;
        int status;
        QString says;
    };
    const QString liveRefusal =
        QStringLiteral("\"%1\" is the live database (database/name): restoring into it replaces "
                       "its tables with the backup's and needs both --replace and --i-know")
            .arg(liveName);
    const Case cases[] = {
        {"into the live database", noChange, {QStringLiteral("--into"), liveName}, 1, liveRefusal},
        {"into the live database with --replace only",
         noChange,
         {QStringLiteral("--into"), liveName, QStringLiteral("--replace")},
         1,
         liveRefusal},
        {"into the live database with --i-know only",
         noChange,
         {QStringLiteral("--into"), liveName, QStringLiteral("--i-know")},
         2,
         QStringLiteral("--i-know goes only with --replace")},
        {"into a database holding tables",
         noChange,
         {QStringLiteral("--into"), other},
         1,
         QStringLiteral("the database \"%1\" holds tables (kept); --replace").arg(other)},
        {"cut short", cut, intoFresh, 1,
         QStringLiteral("is not as the backup wrote it: TRUNCATED")},
        {"with a flipped byte", flip, intoFresh, 1,
         QStringLiteral("CHANGED (its SHA-256 differs from the manifest's)")},
        {"without a manifest", noManifest, intoFresh, 1,
         QStringLiteral("has no manifest the console wrote (no manifest: ")},
        {"with a damaged manifest", damagedManifest, intoFresh, 1,
         QStringLiteral("has no manifest the console wrote (not JSON: ")},
        {"of another database", otherDatabase, intoFresh, 1,
         QStringLiteral("is a backup of the database \"pharmacy\", not of \"%1\"").arg(liveName)},
    };
    const QString backup = backUp(QStringLiteral("none"));
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = copyOf(backup, QStringLiteral("case%1").arg(++n));
        c.damage(file);
        const auto [status, err] = restore(file, c.options);
        EXPECT_EQ(status, c.status) << err.toStdString();
        EXPECT_TRUE(err.contains(c.says)) << err.toStdString();
        EXPECT_EQ(checksums(liveName), before);
        EXPECT_FALSE(exists(fresh));
    }
    EXPECT_EQ(live->rows(QStringLiteral("SHOW TABLES FROM `%1`").arg(other)).size(), 1u);

    // A server that does not let the console see whether the target holds tables.
    set("database/password", QStringLiteral("not-the-password-5521"));
    const auto [status, err] = restore(backup, intoFresh);
    EXPECT_EQ(status, 1) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("restore: failed: cannot read the tables of the "
                                            "database \"%1\": Access denied")
                                 .arg(fresh)))
        << err.toStdString();
    EXPECT_FALSE(exists(fresh));
}

// The flags that allow a restore over tables, and a file without a manifest with --force.
TEST_F(RestoreCommand, FlagsAllowWhatTheyName) {
    const QStringList expected = checksums(liveName);
    const QString file = backUp(QStringLiteral("gzip"));
    const QString copy = liveName + QStringLiteral("_copy");
    EXPECT_EQ(restore(file, {QStringLiteral("--into"), copy}).first, 0);
    const auto [again, againErr] =
        restore(file, {QStringLiteral("--into"), copy, QStringLiteral("--replace")});
    EXPECT_EQ(again, 0) << againErr.toStdString();
    EXPECT_EQ(checksums(copy), expected);

    live->exec(QStringLiteral("DELETE FROM pharmacycash WHERE saleid > 100"));
    const auto [intoLive, liveErr] =
        restore(file, {QStringLiteral("--into"), liveName, QStringLiteral("--replace"),
                       QStringLiteral("--i-know")});
    EXPECT_EQ(intoLive, 0) << liveErr.toStdString();
    EXPECT_EQ(checksums(liveName), expected);

    QFile::remove(file + QStringLiteral(".manifest.json"));
    const QString forced = liveName + QStringLiteral("_forced");
    const auto [status, err] =
        restore(file, {QStringLiteral("--into"), forced, QStringLiteral("--force")});
    EXPECT_EQ(status, 0) << err.toStdString();
    EXPECT_TRUE(err.contains(QLatin1String("has no manifest"))) << err.toStdString();
    EXPECT_EQ(checksums(forced), expected);
}

// A client that takes nothing and never ends: SIGTERM ends the restore, and the client with it.
TEST_F(RestoreCommand, SigtermStopsTheClient) {
    const QString file = backUp(QStringLiteral("none"));
    const QString pidFile = dir.filePath(QStringLiteral("client.pid"));
    const QString client = dir.filePath(QStringLiteral("client"));
    test::writeFile(
        client, QStringLiteral("#!/bin/sh\necho $$ >'%1'\nexec sleep 60\n").arg(pidFile).toUtf8());
    QFile::setPermissions(client, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    set("tools/client", client);
    QProcess console;
    console.start(QStringLiteral(SC_CONSOLE_BINARY),
                  {QStringLiteral("--config"), config, QStringLiteral("--run"),
                   QStringLiteral("restore"), file, QStringLiteral("--into"),
                   liveName + QStringLiteral("_stopped")});
    QElapsedTimer timer;
    timer.start();
    while (!QFileInfo(pidFile).size() && timer.elapsed() < 30000)
        QTest::qWait(50);
    const qint64 pid = test::readFile(pidFile).trimmed().toLongLong();
    ASSERT_GT(pid, 0);
    ::kill(pid_t(console.processId()), SIGTERM);
    ASSERT_TRUE(console.waitForFinished(30000));
    EXPECT_EQ(console.exitCode(), 128 + SIGTERM);
    EXPECT_TRUE(console.readAllStandardError().contains("restore: failed: stopped by SIGTERM"));
    // The console reaps its client before it exits.
    EXPECT_NE(::kill(pid_t(pid), 0), 0);
}

// A dump whose SQL was wrong when it was written (its manifest matches): the client stops at
// the failing statement, and its error line is the reason.
TEST_F(RestoreCommand, SqlFailingHalfWayFailsWithTheClientsErrorLine) {
    const QStringList before = checksums(liveName);
    const QString file = backUp(QStringLiteral("none"));
    QByteArray text;
    const qsizetype broken = test::breakStatementInMiddle(file, "INSERT INTO", &text);
    ASSERT_GT(broken, 0);
    editManifest(file, {{QStringLiteral("size"), double(text.size())},
                        {QStringLiteral("sha256"),
                         QString::fromLatin1(
                             QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex())}});
    const QString into = liveName + QStringLiteral("_half");
    const auto [status, err] = restore(file, {QStringLiteral("--into"), into});
    EXPECT_EQ(status, 1) << err.toStdString();
    // The dump writes its rows under LOCK TABLES.
    EXPECT_TRUE(err.contains(QStringLiteral("restore: failed: ERROR 1100 (HY000) at line %1: "
                                            "Table 'no_such_table' was not locked with LOCK "
                                            "TABLES")
                                 .arg(broken)))
        << err.toStdString();
    EXPECT_EQ(checksums(liveName), before);
}

} // namespace
} // namespace sc
