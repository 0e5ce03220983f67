#include "backup/binlog/BinlogArchiver.h"
#include "backup/folder/BackupFiles.h"
#include "console/app/LiveDatabaseCommand.h"
#include "console/backup/BackupSetSupport.h"
#include "console/backup/ToolTestSupport.h"
#include "core/Settings.h"
#include "support/TestDatabase.h"
#include "support/TestSupport.h"
#include "support/ThrowawayServer.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace sc {
namespace {

// The real program with a live database of the test's own, filled with rows.
class RestoreCommand : public test::LiveDatabaseCommand {
protected:
    void SetUp() override {
        setUpLive(QStringLiteral("restore_live"));
        if (!live)
            return;
        live->exec(QStringLiteral("INSERT INTO products (barcode, productname) VALUES "
                                  "('a1', 'O''Brien \\\\ \"x\"'), (NULL, '\u00c6r\u00f8')"));
        live->exec(QStringLiteral(
            "INSERT INTO pharmacycash (barcode, quantity, amount, saledate) SELECT CONCAT('b', "
            "seq), seq, seq * 2.5, '2026-12-01' + INTERVAL seq MINUTE FROM seq_1_to_3000"));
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

    bool exists(const QString &database) const {
        return !live->rows(QStringLiteral("SHOW DATABASES LIKE '%1'").arg(database)).empty();
    }

    // A copy of the backup file and its manifest in a folder of its own; the copy's path.
    QString copyOf(const QString &file, const QString &name) const {
        const QString into = dir.filePath(name);
        EXPECT_TRUE(QDir().mkpath(into));
        const QString copy = QDir(into).filePath(QFileInfo(file).fileName());
        const QString manifest = BackupFiles::manifestNameOf(QFileInfo(file).fileName());
        EXPECT_TRUE(QFile::copy(file, copy));
        EXPECT_TRUE(QFile::copy(QDir(folder).filePath(manifest), QDir(into).filePath(manifest)));
        return copy;
    }

    // Writes text into the backup file and makes its manifest match it.
    static void rewrite(const QString &file, const QByteArray &text) {
        test::writeFile(file, text);
        editManifest(file,
                     {{QStringLiteral("size"), double(text.size())},
                      {QStringLiteral("sha256"),
                       QString::fromLatin1(
                           QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex())}});
    }

    // The line (counted from 1) at which what was inserted starts: before the first table.
    static std::pair<QByteArray, qsizetype> insertBeforeFirstTable(const QByteArray &dump,
                                                                   const QByteArray &what) {
        const qsizetype at = dump.indexOf("\n--\n-- Table structure") + 1;
        return {dump.left(at) + what + dump.mid(at), dump.left(at).count('\n') + 1};
    }

    // What the dump tool writes of the live database with these options.
    QByteArray dumpOf(const QStringList &options) const {
        const Settings s = live->settings();
        const QString file = dir.filePath(QStringLiteral("dump.cnf"));
        test::writeFile(file, QStringLiteral("[client]\nuser=%1\npassword=%2\nsocket=%3\n")
                                  .arg(s.database.user, s.database.password, s.tools.socket)
                                  .toUtf8());
        QProcess dumpTool;
        dumpTool.start(s.tools.dump,
                       QStringList{QStringLiteral("--defaults-file=") + file} + options);
        EXPECT_TRUE(dumpTool.waitForFinished(60000));
        EXPECT_EQ(dumpTool.exitCode(), 0);
        return dumpTool.readAllStandardOutput();
    }

    QStringList temporaryAccounts() const {
        QStringList names;
        for (const auto &row : live->rows(
                 QStringLiteral("SELECT user FROM mysql.user WHERE user LIKE 'sc\\_restore\\_%'")))
            names.append(QString::fromStdString(row[0]));
        return names;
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

// A restore changes nothing outside its target, whatever the file holds: a file that switches,
// creates or drops databases is refused before anything loads, with its line and how to
// restore it; what slips past that fails on the temporary account's rights. Either way the
// live database keeps its rows and the temporary account is gone.
TEST_F(RestoreCommand, FilesThatWouldChangeAnotherDatabaseChangeNothing) {
    const QString file = backUp(QStringLiteral("none"));
    const QByteArray dump = test::readFile(file);
    // A dump of the live database made with --databases, as an administrator might.
    const QByteArray fullDump = dumpOf({QStringLiteral("--databases"), liveName});
    ASSERT_FALSE(fullDump.isEmpty());
    const QString full = dir.filePath(QStringLiteral("fulldump.sql"));
    test::writeFile(full, fullDump);
    qsizetype createLine = 0;
    for (const QByteArray &line : fullDump.split('\n')) {
        ++createLine;
        if (line.startsWith("CREATE DATABASE"))
            break;
    }
    // One more row after the dump: a restore that ran its USE would lose it.
    live->exec(QStringLiteral("INSERT INTO products (barcode, productname) VALUES ('new1', 'x')"));
    const QStringList before = checksums(liveName);

    struct Case {
        const char *what;
        QString file;
        QStringList options;
        QByteArray inserted; // into a copy of the console's backup, manifest recomputed
        QString said;        // %1: the line
        qsizetype line = 0;
    };
    Case cases[] = {
        {"--databases dump",
         full,
         {QStringLiteral("--force")},
         {},
         QStringLiteral("line %1: \"CREATE DATABASE IF NOT EXISTS `%2`\" creates a database"),
         createLine},
        {"USE", {}, {}, "USE mysql;\n", QStringLiteral("line %1: \"USE mysql\" switches")},
        {"\\u", {}, {}, "\\u mysql\n", QStringLiteral("line %1: the client command \\u")},
        {"DROP SCHEMA",
         {},
         {},
         "/*!40000 DROP SCHEMA IF EXISTS `x` */;\n",
         QStringLiteral("line %1: \"DROP SCHEMA IF EXISTS `x`\" drops a database")},
        {"qualified name",
         {},
         {},
         "INSERT INTO " + liveName.toUtf8() + ".products VALUES ();\n",
         QStringLiteral("line %1: %2.... names a table of another database")},
    };
    int n = 0;
    for (Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.file.isEmpty()) {
            c.file = copyOf(file, QStringLiteral("edited%1").arg(++n));
            QByteArray text;
            std::tie(text, c.line) = insertBeforeFirstTable(dump, c.inserted);
            rewrite(c.file, text);
        }
        const QString into = liveName + QStringLiteral("_refused");
        const auto [status, err] = restore(c.file, c.options + QStringList{"--into", into});
        EXPECT_EQ(status, 1) << err.toStdString();
        QString said = c.said.arg(c.line);
        if (said.contains(QLatin1String("%2")))
            said = said.arg(liveName);
        EXPECT_TRUE(err.contains(said)) << err.toStdString();
        EXPECT_TRUE(err.contains(QLatin1String("without --databases"))) << err.toStdString();
        EXPECT_FALSE(exists(into));
        EXPECT_EQ(checksums(liveName), before);
        EXPECT_EQ(temporaryAccounts(), QStringList());
    }

    // Past the scan (a second table of an UPDATE), the temporary account may not write there.
    const QString sneaked = copyOf(file, QStringLiteral("sneaked"));
    const qsizetype end = dump.lastIndexOf("\n--");
    rewrite(sneaked, dump.left(end + 1) + "UPDATE `products`, `" + liveName.toUtf8() +
                         "`.`products` p SET p.productname = 'overwritten';\n" + dump.mid(end + 1));
    const QString into = liveName + QStringLiteral("_sneaked");
    const auto [status, err] = restore(sneaked, {QStringLiteral("--into"), into});
    EXPECT_EQ(status, 1) << err.toStdString();
    EXPECT_TRUE(err.contains(QLatin1String("command denied to user 'sc_restore_")))
        << err.toStdString();
    EXPECT_EQ(checksums(liveName), before);
    EXPECT_EQ(temporaryAccounts(), QStringList());
}

// The console's account needs CREATE USER and all privileges on the target WITH GRANT OPTION;
// without them the restore refuses, naming what is missing, and loads nothing.
TEST_F(RestoreCommand, AnAccountWithoutTheRightsToMakeTheTemporaryOneIsRefused) {
    const QString file = backUp(QStringLiteral("none"));
    struct Case {
        const char *grants;
        const char *said;
    } cases[] = {
        {"GRANT ALL PRIVILEGES ON `%2%`.* TO %1 WITH GRANT OPTION",
         "lacks the CREATE USER privilege"},
        {"GRANT ALL PRIVILEGES ON `%2%`.* TO %1; GRANT CREATE USER ON *.* TO %1",
         "WITH GRANT OPTION"},
    };
    const QString account = QStringLiteral("'sc_test_weak'@'localhost'");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.grants);
        live->exec(QStringLiteral("DROP USER IF EXISTS %1").arg(account));
        live->exec(QStringLiteral("CREATE USER %1 IDENTIFIED BY 'weak-pw-9913'").arg(account));
        for (const QString &grant : QString::fromLatin1(c.grants).split(QLatin1String("; ")))
            live->exec(QString(grant)
                           .replace(QLatin1String("%1"), account)
                           .replace(QLatin1String("%2"), liveName));
        set("database/user", QStringLiteral("sc_test_weak"));
        set("database/password", QStringLiteral("weak-pw-9913"));
        const QString into = liveName + QStringLiteral("_weak");
        const auto [status, err] = restore(file, {QStringLiteral("--into"), into});
        EXPECT_EQ(status, 1) << err.toStdString();
        EXPECT_TRUE(err.contains(QLatin1String(c.said))) << err.toStdString();
        EXPECT_FALSE(exists(into));
        EXPECT_EQ(temporaryAccounts(), QStringList());
    }
    live->exec(QStringLiteral("DROP USER IF EXISTS %1").arg(account));
}

// The dump tool writes the definer of each trigger, view, routine and event; the temporary
// account may not create objects for others. The restore makes them for it, then gives each its
// definer from the backup again, with its sql_mode and its triggers' order, and they work; nothing
// outside the target changes and the temporary account is gone. A console account that cannot
// give another account's definer fails the restore, naming the object, the definer and the
// privilege, and the loaded rows stay.
// A database with one object of every kind the backup holds, backed up by the console and
// restored into another database, comes back object by object: the definitions of the
// triggers, views, routines and events (the event still disabled), every table's checksum and
// auto-increment counter, the sequence's next value and the versioned table's history rows.
TEST_F(RestoreCommand, EveryKindOfObjectComesBackFromTheConsolesBackup) {
    for (const char *statement : {
             "CREATE TABLE notes (id INT AUTO_INCREMENT PRIMARY KEY, body VARCHAR(40)) "
             "ENGINE=InnoDB",
             "INSERT INTO notes (body) VALUES ('first'), ('second'), ('third')",
             "DELETE FROM notes WHERE id = 3",
             "CREATE TABLE cache (k INT PRIMARY KEY, v VARCHAR(10)) ENGINE=MyISAM",
             "INSERT INTO cache VALUES (1, 'one')",
             "CREATE TABLE prices (id INT PRIMARY KEY, price INT) ENGINE=InnoDB WITH SYSTEM "
             "VERSIONING",
             "INSERT INTO prices VALUES (1, 10), (2, 20)",
             "UPDATE prices SET price = price + 1",
             "DELETE FROM prices WHERE id = 2",
             "CREATE VIEW notes_v AS SELECT body FROM notes WHERE id > 1",
             "CREATE TRIGGER notes_upper BEFORE INSERT ON notes FOR EACH ROW SET NEW.body = "
             "UPPER(NEW.body)",
             "CREATE PROCEDURE add_note(b VARCHAR(40)) INSERT INTO notes (body) VALUES (b)",
             "CREATE FUNCTION twice(x INT) RETURNS INT DETERMINISTIC RETURN x * 2",
             "CREATE EVENT purge_notes ON SCHEDULE EVERY 1 DAY DISABLE DO DELETE FROM notes",
             "CREATE SEQUENCE ticket_no NOCACHE",
             "SELECT NEXTVAL(ticket_no), NEXTVAL(ticket_no), NEXTVAL(ticket_no)",
         })
        live->exec(QString::fromLatin1(statement));
    // Of each object of a database, what must come back (a view's definition names its
    // database, which is left out).
    const QString objects = QStringLiteral(
        "SELECT 'table', table_name, engine, auto_increment FROM information_schema.TABLES "
        "WHERE table_schema = '%1' UNION ALL SELECT 'trigger', trigger_name, action_timing, "
        "action_statement FROM information_schema.TRIGGERS WHERE trigger_schema = '%1' UNION "
        "ALL SELECT 'view', table_name, security_type, REPLACE(view_definition, '`%1`.', '') "
        "FROM information_schema.VIEWS WHERE table_schema = '%1' UNION ALL SELECT routine_type, "
        "routine_name, dtd_identifier, routine_definition FROM information_schema.ROUTINES "
        "WHERE routine_schema = '%1' UNION ALL SELECT 'event', event_name, status, "
        "event_definition FROM information_schema.EVENTS WHERE event_schema = '%1' ORDER BY 1, 2");
    const QString history =
        QStringLiteral("SELECT id, price, row_start, row_end FROM `%1`.prices FOR SYSTEM_TIME ALL "
                       "ORDER BY id, row_start");
    const test::Rows liveObjects = live->rows(objects.arg(liveName));
    ASSERT_EQ(liveObjects.size(), 16u); // 7 schema tables, 4 of the test's, 5 other objects
    const test::Rows liveHistory = live->rows(history.arg(liveName));
    ASSERT_EQ(liveHistory.size(), 4u);
    const QStringList before = checksums(liveName);

    const QString file = backUp(QStringLiteral("zstd"));
    const QString into = liveName + QStringLiteral("_objects");
    const auto [status, err] = restore(file, {QStringLiteral("--into"), into});
    ASSERT_EQ(status, 0) << err.toStdString();
    EXPECT_EQ(live->rows(objects.arg(into)), liveObjects);
    EXPECT_EQ(checksums(into), before);
    EXPECT_EQ(live->rows(history.arg(into)), liveHistory);
    EXPECT_EQ(live->rows(QStringLiteral("SELECT NEXTVAL(`%1`.ticket_no)").arg(into)),
              (test::Rows{{"4"}}));
    EXPECT_EQ(live->rows(QStringLiteral("SELECT `%1`.twice(21)").arg(into)), (test::Rows{{"42"}}));
}

TEST_F(RestoreCommand, ObjectsGetTheirDefinersFromTheBackup) {
    live->exec(QStringLiteral("CREATE TABLE audit (id INT AUTO_INCREMENT PRIMARY KEY, barcode "
                              "VARCHAR(40), note VARCHAR(20))"));
    // '||' joins strings only in the trigger's own sql_mode.
    live->exec(QStringLiteral("SET SESSION sql_mode = 'PIPES_AS_CONCAT,NO_ENGINE_SUBSTITUTION'"));
    live->exec(QStringLiteral("CREATE DEFINER=`root`@`localhost` TRIGGER products_first AFTER "
                              "INSERT ON products FOR EACH ROW INSERT INTO audit (barcode, note) "
                              "VALUES (NEW.barcode, 'fir' || 'st')"));
    live->exec(QStringLiteral("SET SESSION sql_mode = DEFAULT"));
    live->exec(QStringLiteral("CREATE DEFINER=`root`@`127.0.0.1` TRIGGER products_second AFTER "
                              "INSERT ON products FOR EACH ROW FOLLOWS products_first INSERT INTO "
                              "audit (barcode, note) VALUES (NEW.barcode, 'second')"));
    live->exec(QStringLiteral("CREATE DEFINER=`root`@`localhost` SQL SECURITY DEFINER VIEW "
                              "products_v AS SELECT barcode, productname FROM products"));
    live->exec(QStringLiteral("CREATE DEFINER=`root`@`localhost` PROCEDURE add_product(b "
                              "VARCHAR(40)) INSERT INTO products (barcode, productname) VALUES "
                              "(b, 'added')"));
    live->exec(QStringLiteral("CREATE DEFINER=`root`@`127.0.0.1` FUNCTION twice(x INT) RETURNS "
                              "INT DETERMINISTIC RETURN x * 2"));
    live->exec(QStringLiteral("CREATE DEFINER=`root`@`localhost` EVENT purge_audit ON SCHEDULE "
                              "EVERY 1 DAY DISABLE DO DELETE FROM audit"));
    // The console's backup holds the triggers and the view; the routines and the event as the
    // dump tool writes them with --routines --events.
    const QString file = backUp(QStringLiteral("none"));
    QByteArray dump = test::readFile(file);
    const qsizetype end = dump.lastIndexOf("\n--") + 1;
    dump.insert(end, dumpOf({QStringLiteral("--no-create-info"), QStringLiteral("--no-data"),
                             QStringLiteral("--skip-triggers"), QStringLiteral("--routines"),
                             QStringLiteral("--events"), liveName}));
    ASSERT_TRUE(dump.contains("CREATE DEFINER=`root`@`127.0.0.1` FUNCTION"));
    rewrite(file, dump);

    const QString objects = QStringLiteral(
        "SELECT 'trigger', trigger_name, definer, sql_mode, action_order FROM "
        "information_schema.TRIGGERS WHERE trigger_schema = '%1' UNION ALL SELECT 'view', "
        "table_name, definer, security_type, '' FROM information_schema.VIEWS WHERE table_schema "
        "= '%1' UNION ALL SELECT routine_type, routine_name, definer, sql_mode, '' FROM "
        "information_schema.ROUTINES WHERE routine_schema = '%1' UNION ALL SELECT 'event', "
        "event_name, definer, sql_mode, status FROM information_schema.EVENTS WHERE event_schema "
        "= '%1' ORDER BY 1, 2");
    const test::Rows liveObjects = live->rows(objects.arg(liveName));
    ASSERT_EQ(liveObjects.size(), 6u);
    const QStringList before = checksums(liveName);
    const int products =
        std::stoi(live->rows(QStringLiteral("SELECT COUNT(*) FROM products"))[0][0]);
    const QString into = liveName + QStringLiteral("_definers");
    const auto [status, err] = restore(file, {QStringLiteral("--into"), into});
    EXPECT_EQ(status, 0) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("gave 6 triggers, views, routines and events of "
                                            "\"%1\" their definers from the backup")
                                 .arg(into)))
        << err.toStdString();
    EXPECT_EQ(live->rows(objects.arg(into)), liveObjects);
    EXPECT_EQ(checksums(into), before);
    // They work: the procedure's row sets off both triggers, in their order, in their mode.
    live->exec(QStringLiteral("CALL `%1`.add_product('zz9')").arg(into));
    EXPECT_EQ(
        live->rows(QStringLiteral("SELECT barcode, note FROM `%1`.audit ORDER BY id").arg(into)),
        (test::Rows{{"zz9", "first"}, {"zz9", "second"}}));
    EXPECT_EQ(live->rows(
                  QStringLiteral("SELECT `%1`.twice(21), COUNT(*) FROM `%1`.products_v").arg(into)),
              (test::Rows{{"42", std::to_string(products + 1)}}));
    EXPECT_EQ(checksums(liveName), before);
    EXPECT_EQ(live->rows(objects.arg(liveName)), liveObjects);
    EXPECT_EQ(temporaryAccounts(), QStringList());

    // An account with all rights on the targets and CREATE USER, but no SET USER: first
    // without the right to read the routines' code, then with it.
    const QString account = QStringLiteral("'sc_test_weak'@'localhost'");
    live->exec(QStringLiteral("DROP USER IF EXISTS %1").arg(account));
    live->exec(QStringLiteral("CREATE USER %1 IDENTIFIED BY 'weak-pw-9913'").arg(account));
    live->exec(QStringLiteral("GRANT ALL PRIVILEGES ON `%1%`.* TO %2 WITH GRANT OPTION")
                   .arg(liveName, account));
    live->exec(QStringLiteral("GRANT CREATE USER ON *.* TO %1").arg(account));
    set("database/user", QStringLiteral("sc_test_weak"));
    set("database/password", QStringLiteral("weak-pw-9913"));
    const struct {
        const char *grant;
        const char *said;
    } cases[] = {
        {nullptr, "its definition: it needs the SELECT privilege on mysql.proc"},
        {"GRANT SELECT ON mysql.proc TO %1",
         "the console's account (database/user) lacks the SET USER privilege"},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.said);
        if (c.grant)
            live->exec(QString::fromLatin1(c.grant).arg(account));
        const QString weak = liveName + QStringLiteral("_weak%1").arg(++n);
        const auto [weakStatus, weakErr] = restore(file, {QStringLiteral("--into"), weak});
        EXPECT_EQ(weakStatus, 1) << weakErr.toStdString();
        for (const QString &said :
             {QStringLiteral("restore: failed: cannot give the "),
              QStringLiteral(" of \"%1\" its definer from the backup, `root`@`").arg(weak),
              QString::fromLatin1(c.said),
              QStringLiteral("What was loaded stays in \"%1\"").arg(weak)})
            EXPECT_TRUE(weakErr.contains(said)) << said.toStdString() << "\n"
                                                << weakErr.toStdString();
        EXPECT_EQ(checksums(weak), before);
        EXPECT_EQ(temporaryAccounts(), QStringList());
    }
    live->exec(QStringLiteral("DROP USER IF EXISTS %1").arg(account));
}

// A temporary account whose console was killed goes at the next start; one whose restore still
// runs stays.
TEST_F(RestoreCommand, TheNextStartDropsTheAccountOfAKilledRestore) {
    const QString state = dir.filePath(QStringLiteral("state"));
    ASSERT_TRUE(QDir().mkpath(state));
    set("state/journal", QDir(state).filePath(QStringLiteral("journal.jsonl")));
    live->exec(QStringLiteral("CREATE USER 'sc_restore_0badc0de'@'localhost'"));
    live->exec(QStringLiteral("CREATE USER 'sc_restore_11ve11ve'@'localhost'"));
    // A process that has ended (its start time cannot match), and this test's own.
    test::writeFile(QDir(state).filePath(QStringLiteral("restore-account-sc_restore_0badc0de")),
                    "sc_restore_0badc0de\nlocalhost\n1 0\n");
    QFile stat(QStringLiteral("/proc/self/stat"));
    ASSERT_TRUE(stat.open(QIODevice::ReadOnly));
    const QByteArray text = stat.readAll();
    const QByteArray ticks = text.mid(text.lastIndexOf(')') + 2).split(' ').value(19);
    test::writeFile(QDir(state).filePath(QStringLiteral("restore-account-sc_restore_11ve11ve")),
                    "sc_restore_11ve11ve\nlocalhost\n" +
                        QByteArray::number(QCoreApplication::applicationPid()) + ' ' + ticks +
                        '\n');
    const auto [status, err] = restore(dir.filePath(QStringLiteral("absent.sql")), {});
    EXPECT_EQ(status, 1);
    EXPECT_EQ(temporaryAccounts(), QStringList{QStringLiteral("sc_restore_11ve11ve")})
        << err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(
        QDir(state).filePath(QStringLiteral("restore-account-sc_restore_0badc0de"))));
    EXPECT_TRUE(test::readFile(dir.filePath(QStringLiteral("console.log")))
                    .contains("dropped sc_restore_0badc0de@localhost"));
    live->exec(QStringLiteral("DROP USER 'sc_restore_11ve11ve'@'localhost'"));
}

// The client echoes a failing statement, however long, before its ERROR line, and the error
// may quote a row's value: the reason keeps the error code, the message without the value and
// the file's line, and no patient value reaches the log or the journal.
TEST_F(RestoreCommand, AFailureReasonHoldsTheErrorAndTheLineButNoRowValues) {
    const QString state = dir.filePath(QStringLiteral("state"));
    ASSERT_TRUE(QDir().mkpath(state));
    const QString journal = QDir(state).filePath(QStringLiteral("journal.jsonl"));
    set("state/journal", journal);
    const QString file = backUp(QStringLiteral("none"));
    const QByteArray dump = test::readFile(file);
    // Long enough that the echo alone passes the 16 KB the console keeps of the error output.
    // A first row on its own: the long statement then fails by itself, not at its commit.
    QByteArray insert = "INSERT INTO `patients` VALUES ('P-10021','Dr Quincy Fakename');\n"
                        "INSERT INTO `patients` VALUES ('P-1','y')";
    for (int i = 0; i < 1000; ++i)
        insert += ",\n('P-2" + QByteArray::number(i) + "','x')";
    insert += ",\n('P-10021','Dr Quincy Fakename');\n";
    const auto [text, line] = insertBeforeFirstTable(
        dump, "CREATE TABLE `patients` (id varchar(20) PRIMARY KEY, doctor text);\n" + insert);
    rewrite(file, text);
    const auto [status, err] =
        restore(file, {QStringLiteral("--into"), liveName + QStringLiteral("_values")});
    EXPECT_EQ(status, 1) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("restore: failed: ERROR 1062 (23000) at line %1: "
                                            "Duplicate entry '...' for key 'PRIMARY'")
                                 .arg(line + 2)))
        << err.left(2000).toStdString();
    for (const QByteArray &where :
         {test::readFile(dir.filePath(QStringLiteral("console.log"))), test::readFile(journal)}) {
        EXPECT_FALSE(where.contains("P-10021")) << where.toStdString();
        EXPECT_FALSE(where.contains("Fakename"));
        EXPECT_TRUE(where.contains("ERROR 1062"));
    }
}

// The accounts come back with --accounts: a role, a user with it as default role and a grant
// on a routine, restored onto a fresh server; without --accounts, or from an accounts file not
// as written, or one that holds another statement, none of it loads.
TEST_F(RestoreCommand, AccountsComeBackOnAFreshServerWithTheOption) {
    const QString role = liveName + QStringLiteral("_role");
    const QString user = liveName + QStringLiteral("_user");
    const auto dropAccounts = [&] {
        live->exec(QStringLiteral("DROP USER IF EXISTS '%1'@'localhost'").arg(user));
        live->exec(QStringLiteral("DROP ROLE IF EXISTS %1").arg(role));
    };
    dropAccounts();
    const auto cleanUp = qScopeGuard(dropAccounts);
    live->exec(QStringLiteral("CREATE PROCEDURE `%1`.stock_count() SELECT COUNT(*) FROM products")
                   .arg(liveName));
    live->exec(QStringLiteral("CREATE ROLE %1").arg(role));
    live->exec(QStringLiteral("GRANT SELECT ON `%1`.* TO %2").arg(liveName, role));
    live->exec(QStringLiteral("CREATE USER '%1'@'localhost' IDENTIFIED BY 'ward 7'").arg(user));
    live->exec(QStringLiteral("GRANT %1 TO '%2'@'localhost'").arg(role, user));
    live->exec(QStringLiteral("SET DEFAULT ROLE %1 FOR '%2'@'localhost'").arg(role, user));
    live->exec(QStringLiteral("GRANT EXECUTE ON PROCEDURE `%1`.stock_count TO '%2'@'localhost'")
                   .arg(liveName, user));
    const QString file = backUp(QStringLiteral("zstd"));
    const QString accounts =
        QFileInfo(file).dir().filePath(BackupFiles::accountsOf(QFileInfo(file).fileName()));
    ASSERT_TRUE(QFile::exists(accounts));

    test::ThrowawayServer server;
    // The console of the new server: the same database name, the backup folder at hand.
    const QString liveConfig = config;
    config = dir.filePath(QStringLiteral("fresh.conf"));
    ASSERT_TRUE(QFile::copy(server.config(), config));
    set("database/name", liveName);
    set("backup/folder", folder);
    set("log/file", dir.filePath(QStringLiteral("fresh.log")));
    Settings fresh = Settings::load(config);
    const QStringList restoreLive = {QStringLiteral("--into"), liveName,
                                     QStringLiteral("--replace"), QStringLiteral("--i-know")};
    const auto accountsOnFresh = [&] {
        test::ServerConnection db(fresh);
        return db.query(QStringLiteral("SELECT CONCAT(user, ':', is_role, ':', default_role) "
                                       "FROM mysql.user WHERE user IN ('%1', '%2') ORDER BY user")
                            .arg(role, user));
    };

    // Without the option the accounts stay where they are.
    auto [status, err] = restore(file, restoreLive);
    ASSERT_EQ(status, 0) << err.toStdString();
    EXPECT_EQ(accountsOnFresh(), QStringList());
    // The routine its grant is on, as a restore of a backup that holds the database's routines
    // makes it.
    test::ServerConnection(fresh).query(
        QStringLiteral("CREATE PROCEDURE IF NOT EXISTS `%1`.stock_count() SELECT COUNT(*) FROM "
                       "products")
            .arg(liveName));

    // An accounts file not as its manifest says, or one that would do more than make
    // accounts (its manifest made to match): refused, nothing of it loaded.
    const QByteArray written = test::readFile(accounts);
    const QByteArray plain = [&] {
        QProcess unzstd;
        unzstd.start(QStringLiteral("zstd"), {QStringLiteral("-dc"), accounts});
        EXPECT_TRUE(unzstd.waitForFinished(30000));
        return unzstd.readAllStandardOutput();
    }();
    ASSERT_TRUE(plain.contains("-- Dump completed"));
    const QByteArray sneaked = "DROP DATABASE `" + liveName.toUtf8() + "`;\n" + plain;
    QByteArray sneakedZstd;
    {
        QProcess zstd;
        zstd.start(QStringLiteral("zstd"), {QStringLiteral("-qc")});
        zstd.write(sneaked);
        zstd.closeWriteChannel();
        ASSERT_TRUE(zstd.waitForFinished(30000));
        sneakedZstd = zstd.readAllStandardOutput();
    }
    const QString manifestPath = file + QStringLiteral(".manifest.json");
    const QByteArray manifest = test::readFile(manifestPath);
    struct Case {
        const char *what;
        QByteArray content;
        bool manifestMatches;
        const char *says;
    };
    for (const Case &c :
         {Case{"changed", written + "x", false, "not as the backup wrote it"},
          Case{"sneaked", sneakedZstd, true, "is not a statement on accounts, roles or grants"}}) {
        SCOPED_TRACE(c.what);
        test::writeFile(accounts, c.content);
        if (c.manifestMatches) {
            QJsonObject m = QJsonDocument::fromJson(manifest).object();
            m[QStringLiteral("accounts")] = QJsonObject{
                {QStringLiteral("file"), QFileInfo(accounts).fileName()},
                {QStringLiteral("size"), double(c.content.size())},
                {QStringLiteral("sha256"),
                 QString::fromLatin1(
                     QCryptographicHash::hash(c.content, QCryptographicHash::Sha256).toHex())}};
            test::writeFile(manifestPath, QJsonDocument(m).toJson());
        }
        std::tie(status, err) =
            restore(file, restoreLive + QStringList{QStringLiteral("--accounts")});
        EXPECT_EQ(status, 1);
        EXPECT_TRUE(err.contains(QLatin1String(c.says))) << err.toStdString();
        EXPECT_EQ(accountsOnFresh(), QStringList());
        test::writeFile(accounts, written);
        test::writeFile(manifestPath, manifest);
    }

    // A grant on a routine of a database that is not restored fails; the rest loads, and the
    // restore says which statement failed.
    const QString other = liveName + QStringLiteral("_other");
    live->exec(QStringLiteral("CREATE DATABASE `%1`").arg(other));
    live->exec(QStringLiteral("CREATE PROCEDURE `%1`.elsewhere() SELECT 1").arg(other));
    live->exec(QStringLiteral("GRANT EXECUTE ON PROCEDURE `%1`.elsewhere TO '%2'@'localhost'")
                   .arg(other, user));
    const QString fileConfig = config;
    config = liveConfig;
    QTest::qWait(1100); // a backup of another second
    const QString withOther = backUp(QStringLiteral("zstd"));
    config = fileConfig;
    live->exec(QStringLiteral("DROP DATABASE `%1`").arg(other));
    std::tie(status, err) =
        restore(withOther, restoreLive + QStringList{QStringLiteral("--accounts")});
    EXPECT_EQ(status, 1);
    EXPECT_TRUE(err.contains(QLatin1String("did not load whole"))) << err.toStdString();
    EXPECT_TRUE(err.contains(QLatin1String("ERROR 1305"))) << err.toStdString();
    // The accounts of the file take their passwords from it, the console's own too: its
    // settings for the new server follow.
    fresh.database.password = Settings::load(liveConfig).database.password;
    set("database/password", fresh.database.password);
    EXPECT_EQ(accountsOnFresh(),
              (QStringList{role + QStringLiteral(":Y:"), user + QStringLiteral(":N:") + role}));

    // Loaded again where they are now: a whole load.
    std::tie(status, err) = restore(file, restoreLive + QStringList{QStringLiteral("--accounts")});
    ASSERT_EQ(status, 0) << err.toStdString();
    test::ServerConnection db(fresh);
    const QString grants =
        db.query(QStringLiteral("SHOW GRANTS FOR '%1'@'localhost'").arg(user)).join('\n');
    EXPECT_TRUE(grants.contains(QStringLiteral("GRANT `%1` TO `%2`@`localhost`").arg(role, user)))
        << grants.toStdString();
    EXPECT_TRUE(grants.contains(
        QStringLiteral("GRANT EXECUTE ON PROCEDURE `%1`.`stock_count` TO `%2`@`localhost`")
            .arg(liveName, user)))
        << grants.toStdString();
    EXPECT_TRUE(
        db.query(QStringLiteral("SHOW GRANTS FOR %1").arg(role))
            .join('\n')
            .contains(QStringLiteral("GRANT SELECT ON `%1`.* TO `%2`").arg(liveName, role)));
}

// The story of a stock reset clicked by mistake: writes after the last backup, the reset at T,
// more writes; the database restored to T (in a time zone other than the server's) and to
// the reset's GTID holds every write before T and nothing from T on.
TEST_F(RestoreCommand, ToAMomentKeepsEveryWriteBeforeItAndNothingFromIt) {
    set("verify/drill", QStringLiteral("off"));
    backUp(QStringLiteral("none"));
    const Settings settings = Settings::load(config);
    BinlogArchiver archiver(settings);
    archiver.start();
    live->exec(QStringLiteral("UPDATE products SET stockquantity = 7, storequantity = 3"));
    live->exec(QStringLiteral("INSERT INTO products (barcode, productname, stockquantity) "
                              "VALUES ('c3', 'gauze', 40)"));
    live->exec(QStringLiteral("CREATE TABLE admissions (id INT PRIMARY KEY, ward TEXT)"));
    live->exec(QStringLiteral("INSERT INTO admissions VALUES (1, 'B'), (2, 'C')"));
    live->exec(QStringLiteral("DELETE FROM admissions WHERE id = 2"));
    const QStringList beforeReset = checksums(liveName);
    // T: the next whole second, after every write above.
    const QDateTime at = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch() + 1);
    QTest::qWait(int(QDateTime::currentDateTime().msecsTo(at)) + 50);
    const QString resetGtid = [&] {
        const std::optional<GtidState> state = GtidState::parse(QString::fromStdString(
            live->rows(QStringLiteral("SELECT @@gtid_binlog_pos")).at(0).at(0)));
        Gtid next = state->domains().first();
        ++next.sequence;
        return next.text();
    }();
    const auto [resetStatus, resetErr] =
        run({QStringLiteral("--run"), QStringLiteral("stock-reset")});
    ASSERT_EQ(resetStatus, 0) << resetErr.toStdString();
    live->exec(QStringLiteral("INSERT INTO admissions VALUES (3, 'after')"));
    ASSERT_NE(checksums(liveName), beforeReset);
    ASSERT_TRUE(test::waitForArchive(
        BinlogArchiver::folderOf(settings),
        QString::fromStdString(
            live->rows(QStringLiteral("SELECT @@gtid_binlog_pos")).at(0).at(0))));

    const QString kolkata =
        at.toTimeZone(QTimeZone("Asia/Kolkata")).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const QString intoTime = liveName + QStringLiteral("_at");
    const auto [status, err] =
        run({QStringLiteral("--run"), QStringLiteral("restore"), QStringLiteral("--at"), kolkata,
             QStringLiteral("--into"), intoTime},
            nullptr, QStringLiteral("Asia/Kolkata"));
    ASSERT_EQ(status, 0) << err.toStdString();
    EXPECT_TRUE(err.contains(kolkata + QStringLiteral(".000 +05:30"))) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("replayed 5 transactions"))) << err.toStdString();
    EXPECT_EQ(checksums(intoTime), beforeReset);

    const QString intoGtid = liveName + QStringLiteral("_gtid");
    const auto [gtidStatus, gtidErr] =
        run({QStringLiteral("--run"), QStringLiteral("restore"), QStringLiteral("--at-gtid"),
             resetGtid, QStringLiteral("--into"), intoGtid});
    ASSERT_EQ(gtidStatus, 0) << gtidErr.toStdString();
    EXPECT_EQ(checksums(intoGtid), beforeReset);

    // What it refuses, with the reason, restoring nothing.
    QTest::qWait(1100); // past the archive's last event
    const struct {
        QString at;
        const char *says;
    } refused[] = {
        {QDateTime::currentDateTimeUtc().addSecs(3600).toString("yyyy-MM-dd HH:mm:ss") + "Z",
         "is in the future"},
        {QStringLiteral("2001-01-01 00:00:00Z"), "is before the oldest good backup"},
        {QDateTime::currentDateTimeUtc().toString("yyyy-MM-dd HH:mm:ss") + "Z",
         "is past the archive's end"},
    };
    for (const auto &c : refused) {
        const auto [refusedStatus, refusedErr] =
            run({QStringLiteral("--run"), QStringLiteral("restore"), QStringLiteral("--at"), c.at,
                 QStringLiteral("--into"), liveName + QStringLiteral("_refused")});
        EXPECT_EQ(refusedStatus, 1);
        EXPECT_TRUE(refusedErr.contains(QLatin1String(c.says))) << refusedErr.toStdString();
        EXPECT_FALSE(exists(liveName + QStringLiteral("_refused")));
    }
}

} // namespace
} // namespace sc
