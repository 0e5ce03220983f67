/*
 * Tests RestoreLoad with real backups. The fixture fills a test database with awkward text and
 * 20000 sales rows. backUp makes a backup of it through BackupOperation, renames it to a fixed
 * dump name with the compression's suffix and deletes its manifest. Each case loads that file into
 * a fresh database from target(), which TearDown drops, and compares CHECKSUM TABLE of every table
 * with the source's. The cases cover the three compressions, a TCP connection, a failing
 * statement, damaged files, unfit requests, rewritten definers, and stopping a client that never
 * reads.
 */
#include "backup/RestoreLoad.h"
#include "backup/BackupOperation.h"
#include "backup/folder/BackupFiles.h"
#include "console/backup/BackupSetSupport.h"
#include "console/backup/ToolTestSupport.h"
#include "db/DatabaseSurvey.h"
#include "support/TestDatabase.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace sc {
namespace {

// Collects what a load ends with: the two arguments of the finished signal and the definers the
// loader reports afterwards.
struct LoadResult {
    bool ok = false;
    QString reason;
    QList<DumpScan::Definer> definers;
};

// A database of the test's own with rows that are hard to carry (quotes, backslashes, line
// breaks, a NUL, non-ASCII letters, NULLs) and enough of them for the load to take many pieces,
// backed up by the console's own backup, and loaded back into databases the test drops again.
class RestoreLoadTest : public ::testing::Test {
protected:
    QTemporaryDir folder;
    test::LogCapture log;
    test::RecordingReporter reporter;
    // Held by pointer so TearDown can tell whether SetUp got as far as creating it.
    std::unique_ptr<test::TestDatabase> source;
    Settings settings;
    // Every name target() handed out, dropped in TearDown even when a case failed part way.
    QStringList targets;

    void SetUp() override {
        SC_REQUIRE_TEST_DATABASE(config);
        source = std::make_unique<test::TestDatabase>(config, QStringLiteral("restore_src"));
        settings = source->settings();
        settings.backupFolder = folder.path();
        // The C++ literal leaves the SQL escapes in place: '' stores one quote, the four
        // backslashes become two in the SQL and one in the row, \n stores a line break and \0 a
        // NUL byte. The first row's barcode is NULL.
        source->exec(QStringLiteral(
            "INSERT INTO products (barcode, productname, storequantity) VALUES "
            "(NULL, 'O''Brien \\\\ \"quoted\"', 1.5), ('b2', 'line\\nbreak\\r\\n\\0nul', 2), "
            "('b3', 'Ærø ñandú 医院', 3)"));
        // seq_1_to_20000 is the MariaDB sequence engine's table of the numbers 1 to 20000, one row
        // per number. For example, seq 3 gives barcode bc3, quantity 3, amount 3.75 and a sale
        // three minutes after the base time.
        source->exec(QStringLiteral(
            "INSERT INTO pharmacycash (barcode, quantity, amount, saledate) SELECT "
            "CONCAT('bc', seq), seq % 97, seq * 1.25, '2021-12-19 18:04:00' + INTERVAL seq "
            "MINUTE FROM seq_1_to_20000"));
    }

    void TearDown() override {
        if (!source)
            return;
        for (const QString &target : targets)
            source->exec(QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(target));
    }

    // The path of a fresh backup of the source database.
    QString backUp(Settings::Compression compression) {
        settings.backup.compress = compression;
        BackupOperation backup(
            settings, [] { return QDateTime::currentDateTime(); },
            [this](QString *error) { return surveyDatabase(settings.database, error); });
        QSignalSpy finished(&backup, &BackupOperation::finished);
        backup.run(reporter);
        EXPECT_TRUE(test::waitForSignal(finished));
        EXPECT_TRUE(finished.value(0).value(0).toBool()) << log.text().toStdString();
        const QStringList names = BackupFiles::backupsIn(folder.path());
        // Exactly one backup is expected; the cases that back up more than once remove each dump
        // before asking for the next.
        EXPECT_EQ(names.size(), 1);
        const QString path = QDir(folder.path()).filePath(names.value(0));
        // Each case its own backup.
        QFile::rename(path,
                      folder.filePath(QStringLiteral("dump")) + BackupFiles::suffix(compression));
        QFile::remove(QDir(folder.path()).filePath(BackupFiles::manifestNameOf(names.value(0))));
        return folder.filePath(QStringLiteral("dump")) + BackupFiles::suffix(compression);
    }

    // A database name of this test, dropped after it.
    QString target(const QString &suffix) {
        // For example, with suffix tcp and source database name N, the target is N_tcp.
        targets.append(settings.database.name + QStringLiteral("_") + suffix);
        return targets.last();
    }

    LoadResult load(const QString &file, const QString &database, const ClientTarget &where,
                    const QString &program, bool rewriteDefiners = false) {
        RestoreLoad loader;
        loader.setRewriteDefiners(rewriteDefiners);
        QSignalSpy finished(&loader, &RestoreLoad::finished);
        loader.start(where, program, database, file);
        // Waits for finished and expects it exactly once, so a load that reports twice fails the
        // case.
        EXPECT_TRUE(test::waitForSignal(finished));
        EXPECT_EQ(finished.count(), 1);
        return {finished.value(0).value(0).toBool(), finished.value(0).value(1).toString(),
                loader.definers()};
    }
    LoadResult load(const QString &file, const QString &database, bool rewriteDefiners = false) {
        return load(file, database, ClientTarget::of(settings), settings.tools.client,
                    rewriteDefiners);
    }

    // CHECKSUM TABLE of every table of the source, in database.
    QStringList checksums(const QString &database) const {
        // Tables come from SHOW TABLES on the source's connection, and each is checksummed in
        // database in that same order, so two lists compare table for table.
        QStringList sums;
        for (const auto &row : source->rows(QStringLiteral("SHOW TABLES")))
            sums.append(QString::fromStdString(
                source
                    ->rows(QStringLiteral("CHECKSUM TABLE `%1`.`%2`")
                               .arg(database, QString::fromStdString(row[0])))
                    .at(0)
                    .at(1)));
        return sums;
    }
};

TEST_F(RestoreLoadTest, EveryCompressionLoadsIntoANewDatabaseRowForRow) {
    // At least five tables, so the comparison covers more than the two tables filled here.
    const QStringList expected = checksums(settings.database.name);
    ASSERT_GE(expected.size(), 5);
    using C = Settings::Compression;
    for (const C compression : {C::None, C::Gzip, C::Zstd}) {
        const QString name = BackupFiles::compressionName(compression);
        SCOPED_TRACE(name.toStdString());
        const QString file = backUp(compression);
        const QString database = target(name);
        // The password goes through the private option file, never onto the command line.
        test::RecordingTool client(settings.tools.client);
        const LoadResult result =
            load(file, database, ClientTarget::of(settings), client.program());
        EXPECT_TRUE(result.ok) << result.reason.toStdString();
        EXPECT_EQ(result.reason, QString());
        EXPECT_EQ(checksums(database), expected);
        test::expectSecretsKept(client, settings.database.password, log.text());
        // Removed so that the next compression's backUp finds a single backup.
        QFile::remove(file);
    }
}

TEST_F(RestoreLoadTest, ReachesAServerByHostAndPort) {
    const QString file = backUp(Settings::Compression::Gzip);
    const QString database = target(QStringLiteral("tcp"));
    // Built with the loopback address and the server's port instead of the socket.
    const LoadResult result = load(file, database,
                                   {{},
                                    QStringLiteral("127.0.0.1"),
                                    settings.database.port,
                                    settings.database.user,
                                    settings.database.password},
                                   settings.tools.client);
    EXPECT_TRUE(result.ok) << result.reason.toStdString();
    EXPECT_EQ(checksums(database), checksums(settings.database.name));
}

// What the client finds wrong in the middle of a dump stops the load there, told as the
// client says it, with the line of the file.
TEST_F(RestoreLoadTest, AFailingStatementStopsTheLoadWithTheClientsErrorLine) {
    const QString file = backUp(Settings::Compression::None);
    // breakStatementInMiddle returns the line it broke, which the client's error must name; a
    // value of 0 or below would mean nothing was broken.
    const qsizetype broken = test::breakStatementInMiddle(file, "CREATE TABLE");
    ASSERT_GT(broken, 0);
    const QString database = target(QStringLiteral("broken"));
    const LoadResult result = load(file, database);
    EXPECT_FALSE(result.ok);
    // The reason is the client's own message, with the file's line and the target database filled
    // in.
    EXPECT_EQ(result.reason.toStdString(),
              QStringLiteral("ERROR 1146 (42S02) at line %1: Table '%2.no_such_table' doesn't "
                             "exist")
                  .arg(broken)
                  .arg(database)
                  .toStdString());
    // Nothing after the failing statement ran.
    EXPECT_LT(source->rows(QStringLiteral("SHOW TABLES FROM `%1`").arg(database)).size(),
              source->rows(QStringLiteral("SHOW TABLES")).size());
}

TEST_F(RestoreLoadTest, DamagedFilesFail) {
    struct Case {
        Settings::Compression compression;
        const char *what;
        std::function<QByteArray(const QByteArray &)> damage;
        const char *reason; // nullptr: any
    };
    using C = Settings::Compression;
    // Keeps everything up to and including the first line break at or after the middle. For
    // example, a 1000-byte dump whose next break is at byte 530 keeps 531 bytes. With no break
    // there, indexOf gives -1 and the result is empty.
    const auto cutAtLine = [](const QByteArray &dump) {
        return dump.left(dump.indexOf('\n', dump.size() / 2) + 1);
    };
    // Cuts at the exact middle, which usually falls inside a statement or inside the compressed
    // stream.
    const auto half = [](const QByteArray &dump) { return dump.left(dump.size() / 2); };
    const auto flipMiddle = [](const QByteArray &dump) {
        QByteArray flipped = dump;
        // XOR with 0x55 changes four bits of the middle byte, so the byte always differs; for
        // example, 0x61 becomes 0x34.
        flipped[flipped.size() / 2] = char(flipped[flipped.size() / 2] ^ 0x55);
        return flipped;
    };
    const Case cases[] = {
        {C::None, "cut at a line", cutAtLine, "does not end with the dump's completion line"},
        // The client never sees the end of its input, so it cannot run the statement cut in
        // two.
        {C::None, "cut inside a statement", half, "does not end with the dump's completion line"},
        {C::None, "empty", [](const QByteArray &) { return QByteArray(); },
         "does not end with the dump's completion line"},
        {C::Gzip, "cut", half, "ends inside its compressed stream"},
        {C::Zstd, "cut", half, "ends inside its compressed stream"},
        // The client may stop at the garbage before the checksum at the end is read.
        {C::Gzip, "with a flipped byte", flipMiddle, nullptr},
        {C::Gzip, "not compressed", [](const QByteArray &) { return QByteArray("-- plain\n"); },
         "gzip: incorrect header check"},
        {C::Zstd, "not compressed", [](const QByteArray &) { return QByteArray("-- plain\n"); },
         "zstd: Unknown frame descriptor"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2")
                         .arg(BackupFiles::compressionName(c.compression), QLatin1String(c.what))
                         .toStdString());
        const QString file = backUp(c.compression);
        // Damages the backup in place, so the load reads the same path that backUp returned.
        test::writeFile(file, c.damage(test::readFile(file)));
        // Every case asks for a database with suffix damaged; the repeated name is listed again
        // and dropped with IF EXISTS.
        const LoadResult result = load(file, target(QStringLiteral("damaged")));
        EXPECT_FALSE(result.ok);
        // A failure must always carry a reason, even where its wording is left open.
        EXPECT_FALSE(result.reason.isEmpty());
        if (c.reason) {
            EXPECT_TRUE(result.reason.contains(QLatin1String(c.reason)))
                << result.reason.toStdString();
        }
        QFile::remove(file);
    }
}

// Each fails with a reason naming what is wrong, and an unfit name never reaches the server.
TEST_F(RestoreLoadTest, BadRequestsFailWithTheirReason) {
    const QString file = backUp(Settings::Compression::None);
    ClientTarget wrongPassword = ClientTarget::of(settings);
    wrongPassword.password = QStringLiteral("not-the-password-7731");
    ClientTarget noServer = ClientTarget::of(settings);
    // A socket path inside the backup folder, where no server listens.
    noServer.socket = folder.filePath(QStringLiteral("no.sock"));
    struct Case {
        QString file;
        QString database;
        ClientTarget where;
        QString program;
        const char *reason;
    };
    const ClientTarget here = ClientTarget::of(settings);
    const QString client = settings.tools.client;
    const QString ok = QStringLiteral("restore_load_ok");
    // The first six names are refused by their form: empty, a backtick, a semicolon with a second
    // statement, a leading option, 65 characters (MariaDB names stop at 64) and a non-ASCII
    // letter.
    const Case cases[] = {
        {file, QString(), here, client, "is not a database name"},
        {file, QStringLiteral("a`b"), here, client, "is not a database name"},
        {file, QStringLiteral("x; DROP DATABASE hospital"), here, client, "is not a database name"},
        {file, QStringLiteral("--execute=x"), here, client, "is not a database name"},
        {file, QString(65, QLatin1Char('a')), here, client, "is not a database name"},
        {file, QStringLiteral("h\u00f4pital"), here, client, "is not a database name"},
        {folder.filePath(QStringLiteral("absent.sql")), ok, here, client, "absent.sql"},
        {folder.path(), ok, here, client, "it is a folder"},
        {file, ok, here, folder.filePath(QStringLiteral("no-client")), "no-client"},
        {file, ok, wrongPassword, client, "ERROR 1045 (28000): Access denied"},
        {file, ok, noServer, client, "ERROR 2002 (HY000)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.database.toStdString() + " " + c.reason);
        const LoadResult result = load(c.file, c.database, c.where, c.program);
        EXPECT_FALSE(result.ok);
        EXPECT_TRUE(result.reason.contains(QLatin1String(c.reason))) << result.reason.toStdString();
        // No reason may repeat the wrong password, whichever case failed.
        EXPECT_FALSE(result.reason.contains(wrongPassword.password));
    }
    // No case that used the fit name created it: each failed before the load reached the server,
    // or was refused by the server.
    EXPECT_TRUE(source->rows(QStringLiteral("SHOW DATABASES LIKE 'restore_load_ok'")).empty());
}

// The dump tool writes each trigger's and view's definer. Without the rewrite (the drill's
// load) the objects keep it; with it they are made for the account that loads, row for row
// the same otherwise, and the load tells whose they were.
TEST_F(RestoreLoadTest, DefinersStayOrAreRewrittenAndRecorded) {
    // Both objects name sc_nobody@localhost as their definer, which the dump carries into the
    // file.
    source->exec(QStringLiteral("CREATE DEFINER=`sc_nobody`@`localhost` TRIGGER products_bi BEFORE "
                                "INSERT ON products FOR EACH ROW SET NEW.storequantity = 7"));
    source->exec(QStringLiteral("CREATE DEFINER=`sc_nobody`@`localhost` SQL SECURITY INVOKER VIEW "
                                "products_v AS SELECT barcode FROM products"));
    const QString file = backUp(Settings::Compression::Zstd);
    // %1 stands for the database in both halves of the union; arg fills every occurrence.
    const QString definers =
        QStringLiteral("SELECT definer FROM information_schema.TRIGGERS WHERE trigger_schema = "
                       "'%1' UNION ALL SELECT definer FROM information_schema.VIEWS WHERE "
                       "table_schema = '%1'");
    const QList<DumpScan::Definer> recorded{
        {QStringLiteral("TRIGGER"), QStringLiteral("products_bi"), QStringLiteral("sc_nobody"),
         QStringLiteral("localhost")},
        {QStringLiteral("VIEW"), QStringLiteral("products_v"), QStringLiteral("sc_nobody"),
         QStringLiteral("localhost")}};
    for (const bool rewrite : {false, true}) {
        SCOPED_TRACE(rewrite ? "rewritten" : "as written");
        const QString database = target(rewrite ? QStringLiteral("rw") : QStringLiteral("kept"));
        // Each pass loads the same Zstd dump into its own database, suffixed kept or rw.
        const LoadResult result = load(file, database, rewrite);
        ASSERT_TRUE(result.ok) << result.reason.toStdString();
        EXPECT_EQ(checksums(database), checksums(settings.database.name));
        // The load connects by the socket, as localhost.
        const std::string loader = settings.database.user.toStdString() + "@localhost";
        for (const auto &row : source->rows(definers.arg(database)))
            EXPECT_EQ(row[0], rewrite ? loader : "sc_nobody@localhost");
        EXPECT_EQ(source->rows(definers.arg(database)).size(), 2u);
        // The loader lists the definers it replaced only when rewriting; a plain load reports
        // none.
        EXPECT_EQ(result.definers, rewrite ? recorded : QList<DumpScan::Definer>());
    }
}

// A client that takes nothing and never ends: stop() ends the load.
TEST_F(RestoreLoadTest, StopEndsALoadTheClientDoesNotTake) {
    QTemporaryDir scripts;
    // exec makes sleep the client process itself, which never reads its input and runs for a
    // minute.
    const QString client = test::writeScript(scripts, QStringLiteral("client"), "exec sleep 60\n");
    const QString file = backUp(Settings::Compression::None);
    RestoreLoad loader;
    QSignalSpy finished(&loader, &RestoreLoad::finished);
    loader.start(ClientTarget::of(settings), client, QStringLiteral("restore_load_stop"), file);
    // 300 ms with no finished signal shows that the load does not end on its own.
    QTest::qWait(300);
    EXPECT_EQ(finished.count(), 0);
    // stop() must end the load long before the 60 seconds are up, with a reason that says it was
    // stopped.
    loader.stop();
    ASSERT_TRUE(test::waitForSignal(finished));
    EXPECT_FALSE(finished.value(0).value(0).toBool());
    EXPECT_TRUE(finished.value(0).value(1).toString().contains(QLatin1String("stopped")));
}

} // namespace
} // namespace sc
