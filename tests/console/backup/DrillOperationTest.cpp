#include "backup/DrillOperation.h"
#include "backup/BackupOperation.h"
#include "backup/binlog/ArchiveChain.h"
#include "backup/binlog/ArchiveIndex.h"
#include "backup/binlog/BinlogArchiver.h"
#include "backup/folder/StoredBackups.h"
#include "console/backup/BackupSetSupport.h"
#include "console/backup/ToolTestSupport.h"
#include "core/Digest.h"
#include "db/DatabaseSurvey.h"
#include "support/TestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace sc {
namespace {

// A real backup of a small database of the test's own, drilled with the real server program.
class DrillOperationTest : public ::testing::Test {
public:
    QTemporaryDir folder;
    QTemporaryDir work;
    test::LogCapture log;
    test::RecordingReporter reporter;
    Settings settings;
    std::optional<test::ServerConnection> db;
    QString backup; // its path

    void SetUp() override {
        SC_REQUIRE_TEST_DATABASE(config);
        if (ScratchServer::findProgram({}).isEmpty())
            GTEST_SKIP() << "no MariaDB server program here";
        settings = Settings::load(config);
        settings.backupFolder = folder.path();
        settings.drill.workFolder = work.path();
        db.emplace(settings);
        db->query(QStringLiteral("DROP DATABASE IF EXISTS sc_drill_probe"));
        db->query(QStringLiteral("CREATE DATABASE sc_drill_probe"));
        db->query(QStringLiteral("CREATE TABLE sc_drill_probe.patients (id INT PRIMARY KEY, "
                                 "name VARCHAR(40))"));
        db->query(QStringLiteral("INSERT INTO sc_drill_probe.patients VALUES (1, 'Amani'), "
                                 "(2, 'O''Brien'), (3, 'tab\\there')"));
        db->query(QStringLiteral("CREATE TABLE sc_drill_probe.visits (id INT) ENGINE=MyISAM"));
        db->query(QStringLiteral("INSERT INTO sc_drill_probe.visits VALUES (10), (11)"));
        settings.database.name = QStringLiteral("sc_drill_probe");
        backUp();
    }

    void backUp() {
        BackupOperation operation(
            settings, [] { return QDateTime::currentDateTime(); },
            [this](QString *error) { return surveyDatabase(settings.database, error); });
        QSignalSpy finished(&operation, &BackupOperation::finished);
        operation.run(reporter);
        ASSERT_TRUE(test::waitForSignal(finished));
        ASSERT_TRUE(finished.value(0).value(0).toBool()) << log.text().toStdString();
        backup = operation.file();
        ASSERT_TRUE(QFile::exists(backup));
        reporter.status.clear();
    }

    void TearDown() override {
        if (db)
            db->query(QStringLiteral("DROP DATABASE IF EXISTS sc_drill_probe"));
    }

    std::optional<Manifest> manifest() const {
        QString error;
        return manifestOf(folder.path(), QFileInfo(backup).fileName(), &error);
    }

    // Makes the manifest match the file as it is now, as a dump written wrong would have it.
    void rehash() {
        Manifest m = *manifest();
        QFile file(backup);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray content = file.readAll();
        m.size = content.size();
        m.sha256 = QString::fromLatin1(
            QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex());
        QString error;
        ASSERT_TRUE(m.replaceIn(folder.path(), 0600, &error)) << error.toStdString();
    }

    bool drill() {
        DrillOperation operation(settings,
                                 [] { return QDateTime(QDate(2026, 3, 2), QTime(18, 5)); });
        QSignalSpy finished(&operation, &DrillOperation::finished);
        operation.run(reporter, backup);
        EXPECT_TRUE(!finished.isEmpty() || finished.wait(180000)) << "no end within 3 minutes";
        return finished.value(0).value(0).toBool();
    }

    void expectNothingLeft() {
        EXPECT_TRUE(
            QDir(work.path())
                .entryList({QStringLiteral(".server-console-drill-*")}, QDir::Dirs | QDir::Hidden)
                .isEmpty());
    }
};

// The archive's proof on a day of writes (rows changed and deleted, a column added, a table
// made, a temporary table used across a rotation of the log): the previous backup and the
// archive give the new one. With one transaction dropped from the archive (its table mapped to
// another database, the index made to agree) the check fails by table, the drill does not.
TEST_F(DrillOperationTest, TheArchiveReplaysThePreviousBackupIntoTheNewOne) {
    // A backup records its binary-log position only from a snapshot: every table InnoDB.
    db->query(QStringLiteral("ALTER TABLE sc_drill_probe.visits ENGINE=InnoDB"));
    QTest::qWait(1100); // backups are named to the second
    backUp();
    BinlogArchiver archiver(settings);
    archiver.start();
    ASSERT_TRUE(drill()) << log.text().toStdString();
    EXPECT_TRUE(manifest()->pitrVerified.isEmpty());
    // As the application writes: in its database, names unqualified (the replay takes the
    // statements of the database by the default database they ran in).
    for (const char *sql :
         {"USE sc_drill_probe", "UPDATE patients SET name = CONCAT(name, '!') WHERE id = 1",
          "DELETE FROM patients WHERE id = 2", "INSERT INTO patients VALUES (4, 'Wanjiru')",
          "ALTER TABLE patients ADD COLUMN ward INT NOT NULL DEFAULT 3",
          "CREATE TABLE lostrows (id INT PRIMARY KEY)", "CREATE TEMPORARY TABLE moving (id INT)",
          "INSERT INTO moving VALUES (7), (8)", "FLUSH BINARY LOGS",
          "INSERT INTO lostrows SELECT id FROM moving"})
        db->query(QString::fromLatin1(sql));
    const QString folder = BinlogArchiver::folderOf(settings);
    ASSERT_TRUE(
        test::waitForArchive(folder, db->lastValue(QStringLiteral("SELECT @@gtid_binlog_pos"))));
    backUp();
    ASSERT_TRUE(drill()) << log.text().toStdString();
    EXPECT_EQ(manifest()->pitrVerified.value("result"), QJsonValue(true))
        << log.text().toStdString();

    QString error;
    std::optional<ArchiveIndex> index = ArchiveIndex::read(folder, &error);
    ASSERT_TRUE(index) << error.toStdString();
    const QByteArray mapped = QByteArray("\x0esc_drill_probe\x00\x08lostrows", 25);
    bool dropped = false;
    for (const QString &name : QDir(folder).entryList({QStringLiteral("binlog.*")})) {
        const QString path = QDir(folder).filePath(name);
        QByteArray content = test::readFile(path);
        if (!content.contains(mapped))
            continue;
        content.replace(mapped, QByteArray("\x0esc_drill_probX\x00\x08lostrows", 25));
        test::writeFile(path, content);
        dropped = true;
        if (const ArchivedFile *listed = index->find(name)) {
            ArchivedFile file = *listed;
            file.sha256 = Digest::sha256OfFile(path, &error);
            index->add(file);
        }
    }
    ASSERT_TRUE(dropped);
    ASSERT_TRUE(index->write(folder, 0600, &error)) << error.toStdString();
    ASSERT_TRUE(drill()) << log.text().toStdString();
    EXPECT_EQ(manifest()->pitrVerified.value("result"), QJsonValue(false));
    EXPECT_TRUE(manifest()->pitrVerified.value("reason").toString().contains("differ: lostrows"))
        << manifest()->pitrVerified.value("reason").toString().toStdString();
}

// The drill loads as the throwaway server's root: the definers the dump gives its trigger and
// view are kept as they are.
TEST_F(DrillOperationTest, ABackupWithATriggerAndAViewLoads) {
    db->query(QStringLiteral("CREATE DEFINER=`root`@`localhost` TRIGGER sc_drill_probe.patients_bi "
                             "BEFORE INSERT ON sc_drill_probe.patients FOR EACH ROW SET NEW.name "
                             "= UPPER(NEW.name)"));
    db->query(QStringLiteral("CREATE DEFINER=`root`@`localhost` SQL SECURITY DEFINER VIEW "
                             "sc_drill_probe.names AS SELECT name FROM sc_drill_probe.patients"));
    // The backup of the set-up goes: the new one may have its name.
    QFile::remove(backup);
    QFile::remove(backup + QStringLiteral(".manifest.json"));
    backUp();
    ASSERT_TRUE(test::readFile(backup).contains("DEFINER=`root`@`localhost`"));
    EXPECT_TRUE(drill()) << log.text().toStdString();
    EXPECT_TRUE(log.text().contains("loads and checks ok: 3 tables")) << log.text().toStdString();
    expectNothingLeft();
}

// A sequence (and any table whose engine does not support CHECK TABLE) is no failure of the
// backup: the check does not apply to it, the rest of the drill does (its row is counted).
TEST_F(DrillOperationTest, ASequenceDrillsClean) {
    db->query(QStringLiteral("CREATE SEQUENCE sc_drill_probe.numbers START WITH 100"));
    db->query(QStringLiteral("SELECT NEXTVAL(sc_drill_probe.numbers)"));
    QFile::remove(backup);
    QFile::remove(backup + QStringLiteral(".manifest.json"));
    backUp();
    ASSERT_TRUE(manifest()->tables.contains(QStringLiteral("numbers")));
    EXPECT_TRUE(drill()) << log.text().toStdString();
    EXPECT_EQ(manifest()->verified.value("rows").toObject().value("numbers"), QJsonValue(1));
    expectNothingLeft();
}

// The drill checks what the manifest lists: a routine the dump lost fails it, named, and so
// does a versioned table with fewer history rows than the database held.
TEST_F(DrillOperationTest, AnObjectOrHistoryTheDumpLostFailsTheDrillByName) {
    for (const char *statement : {
             "CREATE PROCEDURE sc_drill_probe.add_visit(v INT) INSERT INTO visits VALUES (v)",
             "CREATE EVENT sc_drill_probe.purge ON SCHEDULE EVERY 1 DAY DISABLE DO DELETE FROM "
             "visits",
             "CREATE TABLE sc_drill_probe.prices (id INT PRIMARY KEY, price INT) WITH SYSTEM "
             "VERSIONING",
             "INSERT INTO sc_drill_probe.prices VALUES (1, 10)",
             "UPDATE sc_drill_probe.prices SET price = 11",
             "UPDATE sc_drill_probe.prices SET price = 12",
         })
        db->query(QString::fromLatin1(statement));
    QFile::remove(backup);
    QFile::remove(backup + QStringLiteral(".manifest.json"));
    backUp();
    ASSERT_EQ(manifest()->objects->versioned.value(QStringLiteral("prices")), 2);
    EXPECT_TRUE(drill()) << log.text().toStdString();

    Manifest more = *manifest();
    more.objects->versioned[QStringLiteral("prices")] = 5;
    QString error;
    ASSERT_TRUE(more.replaceIn(folder.path(), 0600, &error)) << error.toStdString();
    EXPECT_FALSE(drill());
    EXPECT_TRUE(log.text().contains("fewer history rows after the load than the database held: "
                                    "prices (2 of 5)"))
        << log.text().toStdString();

    test::writeFile(backup, test::readFile(backup).replace("`add_visit`", "`renamed`"));
    ASSERT_NO_FATAL_FAILURE(rehash());
    EXPECT_FALSE(drill());
    EXPECT_TRUE(log.text().contains("missing after the load: routine PROCEDURE add_visit"))
        << log.text().toStdString();
    expectNothingLeft();
}

TEST_F(DrillOperationTest, AGoodBackupLoadsAndItsRowsAreCounted) {
    EXPECT_TRUE(drill()) << log.text().toStdString();
    const QJsonObject verified = manifest()->verified;
    EXPECT_EQ(verified.value("result"), QJsonValue(true));
    EXPECT_EQ(verified.value("rows").toObject(), (QJsonObject{{"patients", 3}, {"visits", 2}}));
    EXPECT_TRUE(verified.value("time").toString().startsWith("2026-03-02T18:05"));
    EXPECT_GT(verified.value("duration_seconds").toDouble(), 0.0);
    EXPECT_FALSE(manifest()->drillFailed());
    EXPECT_TRUE(log.text().contains("loads and checks ok: 2 tables, 5 rows"))
        << log.text().toStdString();
    EXPECT_TRUE(reporter.notices.isEmpty());
    EXPECT_TRUE(reporter.status.isEmpty()) << "a good drill leaves the backup's status line";
    expectNothingLeft();
    // The live database was not touched: the throwaway server got the load.
    EXPECT_EQ(db->lastValue(QStringLiteral("SELECT COUNT(*) FROM sc_drill_probe.patients")), "3");
}

struct Fault {
    const char *name;
    std::function<void(DrillOperationTest &)> apply;
    const char *reason;
};

void PrintTo(const Fault &c, std::ostream *os) { *os << c.name; }

class DrillFaultTest : public DrillOperationTest, public ::testing::WithParamInterface<Fault> {};

// The faults a backup can have, each a failed backup as the user sees it: the status line,
// the log with the reason, the notice, and the manifest.
TEST_P(DrillFaultTest, FailsWithItsReasonEverywhereAndLeavesNothing) {
    DrillOperationTest &t = *this;
    GetParam().apply(t);
    EXPECT_FALSE(t.drill());
    const QString reason = QLatin1String(GetParam().reason);
    const QString name = QFileInfo(t.backup).fileName();
    EXPECT_TRUE(t.reporter.status.value(StatusLine::Backup).startsWith("Back Up Failed ON"))
        << t.reporter.status.value(StatusLine::Backup).toStdString();
    const QByteArray head = QStringLiteral("drill: failed: %1: ").arg(name).toUtf8();
    const QByteArray logged = t.log.text();
    const qsizetype at = logged.indexOf(head);
    ASSERT_GE(at, 0) << logged.toStdString();
    EXPECT_TRUE(logged.mid(at, logged.indexOf('\n', at) - at).contains(reason.toUtf8()))
        << logged.toStdString();
    ASSERT_EQ(t.reporter.notices.size(), 1);
    EXPECT_TRUE(t.reporter.notices[0].contains(reason)) << t.reporter.notices[0].toStdString();
    const QJsonObject verified = t.manifest()->verified;
    EXPECT_EQ(verified.value("result"), QJsonValue(false));
    EXPECT_TRUE(verified.value("reason").toString().contains(reason))
        << verified.value("reason").toString().toStdString();
    EXPECT_TRUE(t.manifest()->drillFailed());
    EXPECT_TRUE(QFile::exists(t.backup)) << "the file stays";
    t.expectNothingLeft();
}

void replaceInFile(const QString &path, const QByteArray &from, const QByteArray &to) {
    QByteArray content = test::readFile(path);
    ASSERT_TRUE(content.contains(from));
    test::writeFile(path, content.replace(content.indexOf(from), from.size(), to));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DrillFaultTest,
    ::testing::Values(
        Fault{"Truncated",
              [](DrillOperationTest &t) {
                  QFile file(t.backup);
                  ASSERT_TRUE(file.resize(file.size() / 2));
              },
              "the file differs from its manifest"},
        Fault{"FlippedByte",
              [](DrillOperationTest &t) {
                  QByteArray content = test::readFile(t.backup);
                  content[content.size() / 2] = char(content[content.size() / 2] ^ 0x20);
                  test::writeFile(t.backup, content);
              },
              "its SHA-256 differs from the manifest's"},
        Fault{"CutShortButRehashed",
              [](DrillOperationTest &t) {
                  QByteArray content = test::readFile(t.backup);
                  test::writeFile(t.backup, content.left(content.indexOf("INSERT INTO `visits`")));
                  t.rehash();
              },
              "does not end with the dump's completion line"},
        Fault{"BadStatementInTheMiddle",
              [](DrillOperationTest &t) {
                  replaceInFile(t.backup, "INSERT INTO `visits`", "INSERT INTO `visits` BROKEN");
                  t.rehash();
              },
              "the load failed: ERROR 1064"},
        Fault{"TableOfTheManifestMissing",
              [](DrillOperationTest &t) {
                  Manifest m = *t.manifest();
                  m.tables.append(QStringLiteral("prescriptions"));
                  QString error;
                  ASSERT_TRUE(m.replaceIn(t.folder.path(), 0600, &error));
              },
              "missing after the load: table prescriptions"},
        Fault{"TableFailsItsCheck",
              [](DrillOperationTest &t) {
                  // A view whose table is gone: the server's check finds it corrupt.
                  replaceInFile(t.backup, "-- Dump completed",
                                "CREATE VIEW `broken` AS SELECT * FROM `visits`;\n"
                                "DROP TABLE `visits`;\n-- Dump completed");
                  t.rehash();
                  Manifest m = *t.manifest();
                  m.tables = QStringList{QStringLiteral("patients"), QStringLiteral("broken")};
                  // The objects the drill looks for first as the broken database holds them.
                  m.objects->engines.remove(QStringLiteral("visits"));
                  m.objects->views = {QStringLiteral("broken")};
                  QString error;
                  ASSERT_TRUE(m.replaceIn(t.folder.path(), 0600, &error));
              },
              "CHECK TABLE broken: Table 'sc_drill_probe.visits' doesn't exist"},
        Fault{"ServerProgramMissing",
              [](DrillOperationTest &t) {
                  t.settings.drill.server = QStringLiteral("/opt/nowhere/mariadbd");
              },
              "/opt/nowhere/mariadbd is not there or cannot be run"}),
    [](const ::testing::TestParamInfo<Fault> &info) { return info.param.name; });

// The drill server reads and writes no file outside an empty folder of its own, a backup that
// would change another database fails its drill with the reason, and a full table says the drill
// ran out of space.
TEST_F(DrillOperationTest, ABackupThatReachesOutOfItsDatabaseFailsItsDrill) {
    const QString outside = work.filePath(QStringLiteral("written-by-the-drill"));
    struct Case {
        const char *what;
        QByteArray statement;
        QString reason;
    } cases[] = {
        {"outfile", "SELECT 'x' INTO OUTFILE '" + outside.toUtf8() + "';\n",
         QStringLiteral("--secure-file-priv")},
        {"use", "USE mysql;\n", QStringLiteral("\"USE mysql\" switches to another database")},
        {"table full",
         "SET max_heap_table_size = 16384;\nCREATE TABLE full_one (a CHAR(200)) ENGINE=MEMORY;\n"
         "INSERT INTO full_one SELECT 'x' FROM seq_1_to_10000;\n",
         QStringLiteral("the drill ran out of space in %1: ").arg(work.path())},
    };
    const QByteArray original = test::readFile(backup);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const qsizetype at = original.indexOf("\n--\n-- Table structure") + 1;
        test::writeFile(backup, original.left(at) + c.statement + original.mid(at));
        rehash();
        EXPECT_FALSE(drill());
        EXPECT_TRUE(manifest()->verified.value("reason").toString().contains(c.reason))
            << manifest()->verified.value("reason").toString().toStdString();
        EXPECT_FALSE(QFileInfo::exists(outside));
        expectNothingLeft();
    }
}

} // namespace
} // namespace sc
