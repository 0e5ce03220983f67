/*
 * Tests the undo records that three operations write (the stock reset, the clean-up of
 * discontinued products and the lab appointment restore). Each test fills a test database, runs an
 * operation that leaves one record in a temporary folder, then undoes it through undoRecord and
 * compares CHECKSUM TABLE of four tables with their state before. The Undo fixture builds one Mod
 * per test, pointed at that folder with small batch limits, and its undo() helper returns either
 * the reporter's first message or a refusal's DatabaseError text. Parameterised suites cover each
 * operation, damaged and forged records, and rows that must be held on disk. Standalone tests
 * cover a folder that cannot be written, a server killed mid-run, and the sealing of part files
 * that killed runs left.
 */
#include "console/core/RecordingReporter.h"
#include "console/db/DatabaseTest.h"
#include "core/UndoFiles.h"
#include "db/LabRestore.h"
#include "db/Mod.h"
#include "db/Recordset.h"
#include "db/StockOperations.h"
#include "db/undo/UndoRecord.h"
#include "db/undo/UndoRun.h"
#include "db/undo/UndoWriter.h"
#include "support/ThrowawayServer.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <functional>
#include <sys/stat.h>

namespace sc {
namespace {

using namespace test;

// The tables the operations change, joined into one CHECKSUM TABLE statement so a whole comparison
// is a single query.
const QString kTables =
    QStringLiteral("products, pharmacycash, pharmacynhif, LabAppointmentsarchive");

// A few thousand products, every seventh discontinued; each discontinued barcode with cash
// sales (some two) and NHIF sales; an archive of lab appointments with and without a doctor.
void fillHospital(const TestDatabase &db, int products) {
    // Rows come from the seq_1_to_N sequence table, so product N has barcode BN and is
    // discontinued when N is a multiple of seven (3000 products give 428). Quantities and balances
    // are small remainders of N, and storequantity always has .25 added, so it is never zero
    // before a reset.
    db.exec(QStringLiteral("INSERT INTO products (barcode, productname, STATUS, storequantity, "
                           "stockquantity, startbalstore, startbalpharm) SELECT CONCAT('B', seq), "
                           "CONCAT('p', seq), IF(seq % 7 = 0, 'D', 'A'), seq % 50 + 0.25, seq % "
                           "30, seq % 11, seq % 13 FROM seq_1_to_%1")
                .arg(products));
    // Sale number seq goes to barcode B(seq DIV 2), so each barcode gets at most sales 2k and 2k+1
    // (seq 14 and 15 both go to B7). Only barcodes whose number is 0 or 1 modulo seven are kept:
    // the discontinued ones, plus the next ones as sales the clean-up must leave.
    db.exec(QStringLiteral("INSERT INTO pharmacycash (barcode, quantity, amount, saledate) SELECT "
                           "CONCAT('B', seq DIV 2), 1 + seq % 3, 100 * seq, '2026-12-01 "
                           "09:12:00' + INTERVAL seq MINUTE FROM seq_1_to_%1 WHERE seq DIV 2 % 7 "
                           "IN (0, 1)")
                .arg(products));
    // A remainder of 0 modulo 14 is also a multiple of seven, so those sales are of discontinued
    // products. A remainder of 3 never is, so the clean-up must keep those rows.
    db.exec(QStringLiteral("INSERT INTO pharmacynhif (barcode, quantity, amount, nhifnumber, "
                           "saledate) SELECT CONCAT('B', seq), 1, 7000, CONCAT('10-', seq), "
                           "'2026-12-03 15:05:00' FROM seq_1_to_%1 WHERE seq % 14 IN (0, 3)")
                .arg(products));
    // The one doctor that the archive rows below name.
    db.exec("INSERT INTO employeerecords (employeeid, firstname, lastname) VALUES ('D1', 'Amina', "
            "'Mwakyusa')");
    // 250 archive rows with no doctor when seq is a multiple of three, and doctor D1 otherwise.
    // The restore must handle both kinds.
    db.exec("INSERT INTO labappointmentsarchive (patientid, serviceid, servicegroup, cost, "
            "dateprovided, strtime, ptype, docid) SELECT CONCAT('P-', seq), 'LAB', 'G', seq / 4, "
            "'2026-11-28', '08:30', 'OPD', IF(seq % 3 = 0, NULL, 'D1') FROM seq_1_to_250");
}

// Fixture that gives every test a Mod on the test database whose undo records go into a fresh
// temporary folder.
class Undo : public DatabaseTest {
protected:
    void SetUp() override {
        // DatabaseTest leaves db empty when no test database is available. The return then skips
        // building the Mod, and every use of mod and db below relies on it being built.
        DatabaseTest::SetUp();
        if (!db)
            return;
        mod.emplace(db->settings().database);
        // 0640 is the mode the record file must end up with, as the first parameterised test
        // checks with stat.
        mod->undo = UndoPlace{folder(), 0640, true, QStringLiteral("test")};
        // Batches of at most 50 rows or 250 ms, so a few thousand products are changed in many
        // commits.
        mod->batchLimits = {50, std::chrono::milliseconds(250)};
    }

    // The undo folder lies inside the temporary directory but is not created here. One test puts a
    // plain file at this path so that the folder cannot be created.
    QString folder() const { return dir.filePath(QStringLiteral("undo")); }
    Rows checksums() const { return db->rows(QStringLiteral("CHECKSUM TABLE ") + kTables); }
    // Ids of the records now in the folder, which the tests count and use to name a record's file.
    QStringList records() const { return UndoFiles::idsIn(folder()); }

    // The undo's outcome message; a refusal's reason.
    QString undo(const UndoRequest &request = {}) {
        // The operation's messages go to this reporter, and the first one is the undo's outcome.
        RecordingReporter reporter;
        try {
            // A refusal either makes undoRecord return false, which fails the expectation, or
            // throws DatabaseError, whose text becomes the result. With no message at all,
            // value(0) gives an empty string.
            EXPECT_TRUE(undoRecord(*mod, reporter, request));
        } catch (const DatabaseError &error) {
            return error.text();
        }
        return reporter.messages.value(0);
    }

    QTemporaryDir dir;
    // Optional because it can only be built after DatabaseTest::SetUp has provided the database
    // settings.
    std::optional<Mod> mod;
};

// One operation under test: its test name, the function that runs it, and a phrase the undo's
// outcome must contain.
struct OperationCase {
    const char *name;
    bool (*run)(Mod &, Reporter &);
    const char *restored;
};

class UndoOfEachOperation : public Undo, public ::testing::WithParamInterface<OperationCase> {};

TEST_P(UndoOfEachOperation, PutsTheTablesBackAsTheyWereAndOnlyOnce) {
    fillHospital(*db, 3000);
    const Rows before = checksums();
    RecordingReporter reporter;
    // The operation must change the tables and leave exactly one record, whose id is kept for the
    // repeated undo by id.
    ASSERT_TRUE(GetParam().run(*mod, reporter));
    ASSERT_NE(checksums(), before);
    ASSERT_EQ(records().size(), 1);
    const QString id = records().first();

    // With an empty request the newest record is undone. Afterwards all four checksums must equal
    // those taken before the operation.
    const QString outcome = undo();
    EXPECT_TRUE(outcome.contains(QLatin1String(GetParam().restored))) << outcome.toStdString();
    EXPECT_EQ(checksums(), before);
    // Once undone, never again: not as the newest, not by its id.
    EXPECT_TRUE(undo().startsWith(QLatin1String("there is no undo record left")));
    // The same record asked for by its id is refused too, and the tables stay unchanged.
    EXPECT_TRUE(undo({id}).contains(QLatin1String("was undone already")));
    EXPECT_EQ(checksums(), before);
    // The record file stays on disk after the undo. Its permission bits, masked to 0777, must
    // equal the mode given in UndoPlace.
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(QDir(folder()).filePath(UndoFiles::recordName(id))), &st),
              0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// The first field of each case becomes the test's name, through the lambda at the end.
INSTANTIATE_TEST_SUITE_P(
    Operations, UndoOfEachOperation,
    ::testing::Values(OperationCase{"stock_reset", stockReset, "3000 rows restored"},
                      // 428 products, 244 cash and 428 NHIF sales of discontinued barcodes
                      OperationCase{"cleanup", cleanUpDiscontinued, "rows restored"},
                      OperationCase{"lab_restore", restoreLabAppointments, "250 rows restored"}),
    [](const auto &info) { return std::string(info.param.name); });

// A product edited after the reset is the pharmacist's newer work: left and named, unless
// forced.
TEST_F(Undo, ARowEditedSinceTheResetIsLeftAndNamedUnlessForced) {
    fillHospital(*db, 200);
    const Rows before = checksums();
    const QString edited = QString::fromStdString(
        db->rows("SELECT productid FROM products WHERE barcode = 'B5'").at(0).at(0));
    // Both passes run on the same database. The first pass ends by putting B5 back, so the second
    // starts from the filled state again.
    for (const bool force : {false, true}) {
        SCOPED_TRACE(force);
        RecordingReporter reporter;
        ASSERT_TRUE(stockReset(*mod, reporter));
        // The edit after the reset makes B5 differ from what the reset wrote, so the undo treats
        // it as newer work.
        db->exec("UPDATE products SET storequantity = 99 WHERE barcode = 'B5'");
        // The request is: no id (the newest record), a dry run, and force or not. A dry run
        // reports counts and must change nothing, which the real undo just after relies on.
        const QString dryRun = undo({{}, true, force});
        EXPECT_TRUE(dryRun.contains(force ? QStringLiteral("200 rows would be as before")
                                          : QStringLiteral("199 rows would be as before")))
            << dryRun.toStdString();
        const QString outcome = undo({{}, false, force});
        if (force) {
            EXPECT_TRUE(outcome.contains(QLatin1String("200 rows restored")));
            EXPECT_EQ(checksums(), before);
        } else {
            EXPECT_TRUE(outcome.contains(QStringLiteral("199 rows restored; 1 rows left as they "
                                                        "are because they changed since the "
                                                        "operation: products productid=") +
                                         edited))
                << outcome.toStdString();
            // B5 keeps its edit, and its startbalstore keeps the reset's 0.
            EXPECT_EQ(db->rows("SELECT storequantity, startbalstore FROM products WHERE barcode = "
                               "'B5'"),
                      (Rows{{"99.00", "0.00"}}));
            // startbalstore is seq % 11. Of products 1 to 200, eighteen have it zero (11, 22 …
            // 198), so 182 are nonzero before the reset. The undo restores 181 of them, because B5
            // (5 % 11 = 5) stays zeroed.
            EXPECT_EQ(db->rows("SELECT COUNT(*) FROM products WHERE startbalstore <> 0"),
                      (Rows{{"181"}}));
            // These are B5's values from fillHospital (5 % 50 + 0.25, 5 % 11, 5 % 13). Writing
            // them back makes the checksums match the filled state again.
            db->exec("UPDATE products SET storequantity = 5.25, startbalstore = 5, "
                     "startbalpharm = 5 WHERE barcode = 'B5'");
            EXPECT_EQ(checksums(), before);
        }
    }
}

// A way to damage a record file, and a phrase the refusal must contain.
struct DamageCase {
    const char *name;
    std::function<void(QByteArray &)> damage;
    const char *reason;
};

class DamagedRecord : public Undo, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedRecord, IsRefusedWithItsReasonAndChangesNothing) {
    // The clean-up's record is damaged in place, and the refused undo must leave the tables
    // exactly as the clean-up left them.
    fillHospital(*db, 300);
    RecordingReporter reporter;
    ASSERT_TRUE(cleanUpDiscontinued(*mod, reporter));
    const Rows after = checksums();
    QFile file(QDir(folder()).filePath(UndoFiles::recordName(records().value(0))));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray content = file.readAll();
    GetParam().damage(content);
    // The file is emptied and rewritten, so the damaged content fully replaces the old content,
    // even when it is shorter or empty.
    file.resize(0);
    file.write(content);
    file.close();
    const QString refusal = undo();
    EXPECT_TRUE(refusal.contains(QLatin1String(GetParam().reason))) << refusal.toStdString();
    EXPECT_EQ(checksums(), after);
}

INSTANTIATE_TEST_SUITE_P(
    Damage, DamagedRecord,
    ::testing::Values(
        DamageCase{"flipped_byte_in_a_row", [](QByteArray &c) { c[c.indexOf("\n[") + 5] ^= 0x01; },
                   "it is damaged: its content does not match its SHA-256"},
        DamageCase{"flipped_byte_in_the_first_line", [](QByteArray &c) { c[20] ^= 0x20; },
                   "does not match its SHA-256"},
        DamageCase{"cut_in_a_row", [](QByteArray &c) { c.truncate(c.size() / 2); },
                   "it is incomplete: its closing line is missing"},
        DamageCase{"cut_before_the_closing_line",
                   [](QByteArray &c) { c.truncate(c.lastIndexOf('\n', c.size() - 2) + 1); },
                   "it is incomplete"},
        DamageCase{"empty", [](QByteArray &c) { c.clear(); }, "it is incomplete"}),
    [](const auto &info) { return std::string(info.param.name); });

// A record whose SHA-256 matches but whose content does not fit the database or itself is
// refused too: its
// lines before the closing one edited, then made whole again, as someone who edits records by
// hand would.
std::function<void(QByteArray &)> forged(std::function<void(QList<QByteArray> &)> edit) {
    // Rebuilds the record around an edited body. The lines before the closing one are edited, then
    // the closing line's row count and SHA-256 are recomputed, so the checksum matches and any
    // refusal must come from the content itself.
    return [edit](QByteArray &content) {
        QList<QByteArray> lines = content.split('\n');
        // The content ends with a newline, so the split leaves an empty last element.
        lines.removeLast(); // after the last newline
        QByteArray closing = lines.takeLast();
        edit(lines);
        const QByteArray body = lines.join('\n') + '\n';
        // The row count is the number of body lines minus the first line. For example, a header
        // plus 3 rows gives 4 lines and "rows":3.
        closing.replace(QRegularExpression(QStringLiteral("\"rows\":[0-9]+"))
                            .match(QString::fromUtf8(closing))
                            .captured()
                            .toUtf8(),
                        "\"rows\":" + QByteArray::number(lines.size() - 1));
        // 10 is the length of "sha256":" with its quotes, and 64 is the length of a SHA-256 in
        // hex. The hash covers the body only, closing line excluded.
        closing.replace(closing.indexOf("\"sha256\":\"") + 10, 64,
                        QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex());
        content = body + closing + '\n';
    };
}

INSTANTIATE_TEST_SUITE_P(
    Forged, DamagedRecord,
    ::testing::Values(
        DamageCase{"another_database", forged([](QList<QByteArray> &l) {
                       // Renames the record's database in its first line to clinic, which must not
                       // match the test database.
                       l[0].replace(QRegularExpression(QStringLiteral("\"database\":\"[^\"]*\""))
                                        .match(QString::fromUtf8(l[0]))
                                        .captured()
                                        .toUtf8(),
                                    "\"database\":\"clinic\"");
                   }),
                   "is of the database clinic, not of"},
        DamageCase{"a_column_the_table_lacks", forged([](QList<QByteArray> &l) {
                       // The products column stockquantity, named in the first line, becomes a
                       // name the table does not have.
                       l[0].replace("\"stockquantity\"", "\"stock`q\"");
                   }),
                   "has no column stock`q that the record names"},
        DamageCase{"a_row_with_a_value_missing", forged([](QList<QByteArray> &l) {
                       // Everything from the last comma of the first row line is replaced by "]",
                       // dropping that row's last value.
                       l[1].replace(l[1].lastIndexOf(','), 1000, "]");
                   }),
                   "line 2: it does not hold one value per column"},
        DamageCase{"a_row_of_no_declared_table",
                   forged([](QList<QByteArray> &l) { l[1].replace(0, 2, "[7"); }),
                   "line 2: it is not a row of a declared table"},
        DamageCase{"a_value_that_is_a_number", forged([](QList<QByteArray> &l) {
                       // The first quoted value of the first row line, quotes included, is
                       // replaced by the bare number 1.
                       const qsizetype open = l[1].indexOf('"');
                       l[1].replace(open, l[1].indexOf('"', open + 1) - open + 1, "1");
                   }),
                   "line 2: value 1 is neither Null, text nor bytes"},
        DamageCase{"an_unknown_change",
                   forged([](QList<QByteArray> &l) { l[0].replace("\"deleted\"", "\"moved\""); }),
                   "has an unknown change \"moved\""}),
    [](const auto &info) { return std::string(info.param.name); });

// The rows of a section go to the server in a temporary table held in memory; one the MEMORY
// engine cannot hold is held on disk, and the undo is the same.
struct HeldOnDiskCase {
    // A filling of the database, an operation, and an optional edit of its record. An empty edit
    // leaves the record as written.
    const char *name;
    std::function<void(const TestDatabase &)> fill;
    bool (*run)(Mod &, Reporter &);
    std::function<void(QByteArray &)> edit; // of the record before the undo
};

class HeldOnDisk : public Undo, public ::testing::WithParamInterface<HeldOnDiskCase> {};

TEST_P(HeldOnDisk, TheTablesAreBackAsTheyWere) {
    GetParam().fill(*db);
    const Rows before = checksums();
    RecordingReporter reporter;
    ASSERT_TRUE(GetParam().run(*mod, reporter));
    ASSERT_NE(checksums(), before);
    // Only the case that forges its record edits the file. The others undo the record as the
    // operation wrote it.
    if (GetParam().edit) {
        QFile file(QDir(folder()).filePath(UndoFiles::recordName(records().value(0))));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        QByteArray content = file.readAll();
        GetParam().edit(content);
        // Both the emptying and a full write of the edited content are checked, so a short write
        // cannot pass as a changed record.
        ASSERT_TRUE(file.resize(0) && file.write(content) == content.size());
        file.close();
    }
    const QString outcome = undo();
    EXPECT_TRUE(outcome.contains(QLatin1String(" rows restored"))) << outcome.toStdString();
    EXPECT_EQ(checksums(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HeldOnDisk,
    ::testing::Values(
        // The sales the clean-up deletes have a TEXT and a BLOB column, which MEMORY lacks:
        // text that looks like kept bytes, bytes that are no text, and Null in each.
        HeldOnDiskCase{"text_and_blob_columns",
                       [](const TestDatabase &db) {
                           // After the new columns are added, note cycles with saleid % 4 through
                           // Null, a JSON-looking text, a text with quotes, a backslash and a
                           // non-ASCII letter, and an empty text. receipt is Null for every fifth
                           // sale and otherwise bytes starting 00 FF 0A.
                           fillHospital(db, 700);
                           db.exec("ALTER TABLE pharmacycash ADD note TEXT NULL, ADD receipt BLOB "
                                   "NULL");
                           db.exec("UPDATE pharmacycash SET note = ELT(saleid % 4 + 1, NULL, "
                                   "'{\"base64\":\"AAAA\"}', CONCAT('paid ''cash'' \\\\ ü ', "
                                   "saleid), ''), receipt = IF(saleid % 5 = 0, NULL, "
                                   "UNHEX(CONCAT('00FF0A', HEX(saleid))))");
                       },
                       cleanUpDiscontinued,
                       {}},
        // Wide NHIF sales (64,000 bytes a row in memory), more of them deleted (those of one
        // product in fourteen) than max_heap_table_size holds.
        HeldOnDiskCase{"more_rows_than_memory_holds",
                       [](const TestDatabase &db) {
                           // The comment's 64,000 bytes a row follow from 16,000 characters at
                           // four bytes each.
                           db.exec("ALTER TABLE pharmacynhif MODIFY nhifnumber VARCHAR(16000) NOT "
                                   "NULL");
                           const qlonglong memory =
                               std::stoll(db.rows("SELECT @@max_heap_table_size").at(0).at(0));
                           // NHIF sales of discontinued products are one in fourteen products, so
                           // the clean-up deletes memory / 64000 + 50 of them, 50 more than the
                           // heap table holds. For example, a 16 MiB limit gives 262 + 50 = 312
                           // deleted rows from 14 × 312 = 4368 products.
                           fillHospital(db, int(14 * (memory / 64000 + 50)));
                       },
                       cleanUpDiscontinued,
                       {}},
        // A record made by hand that holds a product twice.
        HeldOnDiskCase{"a_key_twice", [](const TestDatabase &db) { fillHospital(db, 200); },
                       stockReset, forged([](QList<QByteArray> &l) {
                           // The first row line is inserted again right after itself. forged then
                           // recounts the rows and rehashes the body, so the duplicate key is all
                           // that is wrong with the record.
                           const QByteArray row = l.at(1);
                           l.insert(2, row);
                       })}),
    [](const auto &info) { return std::string(info.param.name); });

// A run whose record cannot be begun changes nothing, unless the site lets it go on without.
TEST_F(Undo, AnUndoFolderThatCannotBeWrittenStopsTheRunBeforeAnyChange) {
    fillHospital(*db, 300);
    const Rows before = checksums();
    // A plain file at the folder's path, so every attempt to create the undo folder fails.
    QFile inTheWay(folder());
    ASSERT_TRUE(inTheWay.open(QIODevice::WriteOnly));
    inTheWay.close();
    for (const auto run : {stockReset, cleanUpDiscontinued, restoreLabAppointments}) {
        RecordingReporter reporter;
        try {
            // Each run must throw before it changes anything. If it returns instead, the test
            // fails and the checksums are still compared.
            run(*mod, reporter);
            ADD_FAILURE() << "the run went on without its undo record";
        } catch (const DatabaseError &error) {
            EXPECT_TRUE(error.text().startsWith(QStringLiteral("the undo record cannot be "
                                                               "written: cannot create the "
                                                               "folder ") +
                                                folder()))
                << error.text().toStdString();
        }
        EXPECT_EQ(checksums(), before);
    }
    // With the record not required, the reset goes on without one and zeroes every product's
    // storequantity.
    mod->undo->required = false;
    RecordingReporter reporter;
    EXPECT_TRUE(stockReset(*mod, reporter));
    EXPECT_EQ(db->rows("SELECT COUNT(*) FROM products WHERE storequantity <> 0"), (Rows{{"0"}}));
}

// A reporter that kills the server after a number of commits.
struct KillingReporter : RecordingReporter {
    std::function<void(int done)> afterCommit;
    void progress(const QString &what, int done, int total) override {
        RecordingReporter::progress(what, done, total);
        afterCommit(done);
    }
};

// The rows of a query on a connection of its own (the test database's died with the server).
Rows freshRows(const Settings::Database &where, const QString &query) {
    // A new connection per call, so each query works again after the server has been restarted.
    Connection cn;
    cn.Open(where);
    Recordset rs;
    rs.Open(query, cn);
    Rows rows;
    // Walks RecordCount rows with MoveNext and turns every field into a string, the form in which
    // Rows are compared.
    for (int n = rs.RecordCount(); n > 0; --n, rs.MoveNext()) {
        rows.emplace_back();
        for (int c = 0; c < rs.columnCount(); ++c)
            rows.back().push_back(rs.Fields(c).Value.toString().toStdString());
    }
    return rows;
}

// The server dies after two batches of the clean-up: the record holds exactly the rows of the
// barcodes those batches committed, and the undo brings back exactly those.
TEST(UndoOfAStoppedRun, CoversExactlyTheCommittedBatches) {
    SC_REQUIRE_TEST_DATABASE(config);
    // A server of its own, which the test can kill and start again without touching the shared
    // test database.
    ThrowawayServer server;
    TestDatabase db(server.config(), QStringLiteral("sc_undo_stop"));
    fillHospital(db, 700); // 100 discontinued barcodes
    const Rows before = db.rows(QStringLiteral("CHECKSUM TABLE ") + kTables);
    QTemporaryDir dir;
    Settings::Database where = db.settings().database;
    where.connectTimeout = where.readTimeout = 5;
    Mod mod(where);
    mod.undo = UndoPlace{dir.path(), 0600, true, QStringLiteral("test")};
    // Batches of ten rows, with a time limit no batch reaches, so a done count of 20 falls right
    // after the second commit.
    mod.batchLimits = {10, std::chrono::milliseconds(60000)};
    KillingReporter reporter;
    reporter.afterCommit = [&](int done) {
        if (done == 20)
            server.kill();
    };
    // The killed server makes the clean-up throw. Starting the server again lets the record be
    // checked and undone.
    EXPECT_THROW(cleanUpDiscontinued(mod, reporter), DatabaseError);
    server.start();

    const QStringList ids = UndoFiles::idsIn(dir.path());
    ASSERT_EQ(ids.size(), 1);
    QString error;
    // Reads the record left by the stopped run. On failure, error holds the reason, which the
    // assertion prints.
    const auto record =
        UndoRecord::read(QDir(dir.path()).filePath(UndoFiles::recordName(ids[0])), &error);
    ASSERT_TRUE(record) << error.toStdString();
    // Two batches of ten barcodes were committed, and each of their products is recorded.
    EXPECT_EQ(freshRows(where, "SELECT COUNT(*) FROM products WHERE storequantity = 0 AND "
                               "STATUS = 'D'"),
              (Rows{{"20"}}));
    // No batch is in doubt, since the kill came after the second batch's commit was reported.
    EXPECT_EQ(record->inDoubt, 0);
    qsizetype products = 0;
    // Section 0 rows are counted as products. Twenty of them match the twenty discontinued
    // products whose storequantity is now 0.
    for (const UndoRow &row : record->rows)
        products += row.section == 0;
    EXPECT_EQ(products, 20);
    // A second Mod with the same undo place undoes the record, and every recorded row must be
    // restored.
    Mod undoing(where);
    undoing.undo = mod.undo;
    RecordingReporter undoReporter;
    ASSERT_TRUE(undoRecord(undoing, undoReporter, {}));
    EXPECT_TRUE(undoReporter.messages.value(0).contains(
        QStringLiteral(": %1 rows restored").arg(record->rows.size())))
        << undoReporter.messages.value(0).toStdString();
    EXPECT_EQ(freshRows(where, QStringLiteral("CHECKSUM TABLE ") + kTables), before);
}

// The part file of a run that died is kept as an interrupted record of the whole lines it
// holds; one without a row is removed; that of a live run, which holds it locked, is left.
TEST(UndoOfAKilledRun, ItsPartFileBecomesARecordOfItsWholeLines) {
    QTemporaryDir dir;
    // A record built by hand: one products section keyed by productid, whose storequantity the
    // operation wrote as "0".
    UndoRecord record;
    record.operation = QStringLiteral("stock-reset");
    record.database = QStringLiteral("hospital");
    UndoSection section;
    section.table = QStringLiteral("products");
    section.identity = TableShape::Identity::PrimaryKey;
    section.key = QStringList{QStringLiteral("productid")};
    section.columns = QStringList{QStringLiteral("productid"), QStringLiteral("storequantity")};
    section.written = QStringList{QStringLiteral("storequantity")};
    section.writtenValues = QVariantList{QStringLiteral("0")};
    record.sections = {section};
    UndoWriter live(UndoPlace{dir.path(), 0600, true, QStringLiteral("test")}, record, false);
    // Two rows are staged. beforeCommit then writes them to the part file, which is read back as
    // the model for the dead runs' files.
    live.stage(0, {QStringLiteral("1"), QStringLiteral("5.00")});
    live.stage(0, {QStringLiteral("2"), QStringLiteral("7.00")});
    live.beforeCommit();
    const QDir undo(dir.path());
    const QString livePart =
        undo.filePath(undo.entryList({"*.part"}, QDir::Files | QDir::Hidden).value(0));
    QFile liveFile(livePart);
    ASSERT_TRUE(liveFile.open(QIODevice::ReadOnly));
    const QByteArray written = liveFile.readAll();
    liveFile.close();
    // Two runs that died: one with its rows and a line cut short, one before its first row.
    const QString killed = QStringLiteral("20261201-100000.000-stock-reset");
    const QString empty = QStringLiteral("20261201-100001.000-stock-reset");
    // The killed run's part holds the two whole rows plus an unfinished third line with no
    // newline. The empty run's part holds only the first line. The live part keeps its content.
    const std::pair<QString, QByteArray> parts[] = {
        {undo.filePath(UndoFiles::partName(killed)), written + "[0,\"3\""},
        {undo.filePath(UndoFiles::partName(empty)), written.left(written.indexOf('\n') + 1)},
        {livePart, {}},
    };
    for (const auto &[path, content] : parts) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // The live part is not rewritten. All three get a modification time an hour back, so age
        // alone cannot tell the live one from the dead ones.
        if (!content.isEmpty()) {
            ASSERT_TRUE(file.resize(0) && file.write(content) == content.size() && file.flush());
        }
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-3600),
                                     QFileDevice::FileModificationTime));
    }

    UndoWriter::sealKilledRuns(dir.path());
    // After sealing, only the killed run has become a record, the part without a row is gone, and
    // the live part remains.
    EXPECT_EQ(UndoFiles::idsIn(dir.path()), QStringList{killed});
    EXPECT_TRUE(QFileInfo::exists(livePart));
    EXPECT_FALSE(QFileInfo::exists(undo.filePath(UndoFiles::partName(empty))));
    QString error;
    const auto sealed = UndoRecord::read(undo.filePath(UndoFiles::recordName(killed)), &error);
    ASSERT_TRUE(sealed) << error.toStdString();
    EXPECT_TRUE(sealed->interrupted);
    ASSERT_EQ(sealed->rows.size(), 2);
    // The unfinished third line is dropped. A row line holds its section index, then the staged
    // values in column order.
    EXPECT_EQ(sealed->rows[1].line, QByteArray(R"([0,"2","7.00"])"));
}

} // namespace
} // namespace sc
