/*
 * Checks how a Connection maps a table name, as the operations write it, to a table of its
 * database. cn.tables().resolve returns the exact name when it exists. Otherwise it returns the
 * one table differing only in case, and otherwise it throws a DatabaseError beginning "the
 * database <name> has no table". The table list belongs to the opened connection: it is read once
 * per Open and also tells which tables keep transactions. Further tests stop the clean-up on a
 * missing table before it changes anything, and run the operations on databases with lower-case
 * names on servers whose lower_case_table_names is 0 and 1.
 */
#include "db/TableNames.h"
#include "console/core/RecordingReporter.h"
#include "console/db/DatabaseTest.h"
#include "db/LabRestore.h"
#include "db/Mod.h"
#include "db/StockOperations.h"
#include "support/ThrowawayServer.h"

#include <memory>

namespace sc::test {
namespace {

struct ResolveCase {
    const char *name;
    // Name as passed to resolve.
    const char *written;
    const char *resolved; // empty: the error follows
    const char *error;    // after "the database <name> has no table "
    friend void PrintTo(const ResolveCase &c, std::ostream *os) { *os << c.name; }
};

// Two case variants of one name are created for each case, so ambiguity can be tested alongside
// the schema's own tables.
class TableNameResolution : public DatabaseTest,
                            public ::testing::WithParamInterface<ResolveCase> {};

// On the test server names are case-sensitive, so Mixed and MIXED are two tables.
TEST_P(TableNameResolution, PrefersTheExactNameThenTheOneThatDiffersOnlyInCase) {
    db->exec("CREATE TABLE Mixed (id INT) ENGINE = InnoDB");
    db->exec("CREATE TABLE MIXED (id INT) ENGINE = InnoDB");
    Connection cn;
    cn.Open(db->settings().database);
    const ResolveCase &c = GetParam();
    // A non-empty resolved name means the call must succeed with it. An empty one means it must
    // throw.
    if (*c.resolved) {
        EXPECT_EQ(cn.tables().resolve(QString::fromLatin1(c.written)),
                  QString::fromLatin1(c.resolved));
        return;
    }
    try {
        cn.tables().resolve(QString::fromLatin1(c.written));
        // Resolution that should have failed returned a name.
        ADD_FAILURE() << "resolved";
    } catch (const DatabaseError &error) {
        // The message puts the fixture's database name before the case's own tail.
        EXPECT_EQ(error.text().toStdString(), "the database " +
                                                  db->settings().database.name.toStdString() +
                                                  " has no table " + c.error);
    }
}

// "mixed" has no exact match and two case variants, so it is an error listing both, MIXED first.
// "MIXED" exists exactly and wins over Mixed. A name holding a backtick resolves to nothing, and
// the error repeats it unchanged.
INSTANTIATE_TEST_SUITE_P(
    Names, TableNameResolution,
    ::testing::Values(
        ResolveCase{"exact", "products", "products", ""},
        ResolveCase{"differs_in_case", "PRODUCTS", "products", ""},
        ResolveCase{"both_spellings_exist", "LabAppointmentsarchive", "LabAppointmentsarchive", ""},
        ResolveCase{"both_spellings_exist_lower", "labappointmentsarchive",
                    "labappointmentsarchive", ""},
        ResolveCase{"exact_among_case_variants", "MIXED", "MIXED", ""},
        ResolveCase{"several_case_variants", "mixed", "",
                    "mixed but several that differ from it only in case: MIXED, Mixed"},
        ResolveCase{"missing", "pharmacy", "", "pharmacy"},
        ResolveCase{"quote_in_name", "products`; DROP TABLE products; --", "",
                    "products`; DROP TABLE products; --"}),
    [](const auto &info) { return std::string(info.param.name); });

// pharmacycash is moved to MyISAM, so one table without transactions sits beside the InnoDB
// products table.
TEST_F(DatabaseTest, TableNamesKnowWhichTablesKeepTransactionsAndAreReadOncePerConnection) {
    db->exec("ALTER TABLE pharmacycash ENGINE = MyISAM");
    Connection cn;
    cn.Open(db->settings().database);
    const TableNames &tables = cn.tables();
    // The case-insensitive lookup works here too: PRODUCTS finds products.
    EXPECT_TRUE(tables.isTransactional(QStringLiteral("PRODUCTS")));
    EXPECT_FALSE(tables.isTransactional(QStringLiteral("pharmacycash")));
    // A table made later is not seen until the connection is opened again.
    db->exec("CREATE TABLE later (id INT)");
    // The same TableNames object is returned, so no second read took place.
    EXPECT_EQ(&cn.tables(), &tables);
    // The table made after Open is unknown to this connection.
    EXPECT_THROW(cn.table(QStringLiteral("later")), DatabaseError);
    cn.Close();
    cn.Open(db->settings().database);
    // After reopening, the name resolves, and table() returns it backtick-quoted in its stored
    // case.
    EXPECT_EQ(cn.table(QStringLiteral("LATER")), QStringLiteral("`later`"));
}

// The missing sales table is found while names are resolved, reported as row 0 of 0, and the
// products row keeps 5 and 6.
TEST_F(DatabaseTest, AMissingTableStopsTheCleanUpBeforeAnyStatement) {
    db->exec("INSERT INTO products (barcode, productname, STATUS, storequantity, stockquantity) "
             "VALUES ('111', 'a', 'D', 5, 6)");
    db->exec("DROP TABLE pharmacynhif");
    Mod mod(db->settings().database);
    RecordingReporter reporter;
    expectStop([&] { cleanUpDiscontinued(mod, reporter); }, 0, 0,
               "the database " + db->settings().database.name.toStdString() +
                   " has no table pharmacynhif");
    EXPECT_EQ(db->rows("SELECT storequantity, stockquantity FROM products"),
              (Rows{{"5.00", "6.00"}}));
}

// The operations on a database whose tables have lower-case names only (as one moved from a
// server whose names ignore case has them), on a server of each setting.
class ServerNameCase : public ::testing::TestWithParam<int> {
protected:
    // The lower-case server is shared by every case and shut down once at the end.
    static void TearDownTestSuite() { lowerCaseServer.reset(); }

    void SetUp() override {
        SC_REQUIRE_TEST_DATABASE(config);
        // The setting is made when a server's data folder is made: a server of the test's own.
        if (GetParam() == 1 && !lowerCaseServer)
            lowerCaseServer = std::make_unique<ThrowawayServer>(
                QStringList{QStringLiteral("--lower-case-table-names")});
        // Setting 0 uses the configured test server, and setting 1 uses the server started here.
        db.emplace(GetParam() == 0 ? config : lowerCaseServer->config(), QStringLiteral("sc_case"));
        // The server's lower_case_table_names must equal the parameter, or the case would test the
        // wrong setting.
        ASSERT_EQ(db->rows("SELECT @@lower_case_table_names"), Rows{{std::to_string(GetParam())}});
    }

    static std::unique_ptr<ThrowawayServer> lowerCaseServer;
    std::optional<TestDatabase> db;
};

std::unique_ptr<ThrowawayServer> ServerNameCase::lowerCaseServer;

// Clean-up zeroes discontinued 111 and deletes its sale. The reset then zeroes storequantity and
// startbalstore on every row, keeping 222's stockquantity of 6. Only the reset adds "Done".
TEST_P(ServerNameCase, CleanUpAndStockResetFindTheProductsTable) {
    db->exec("INSERT INTO products (barcode, productname, STATUS, storequantity, stockquantity, "
             "startbalstore) VALUES ('111', 'a', 'D', 5, 6, 7), ('222', 'b', 'A', 5, 6, 7)");
    db->exec("INSERT INTO pharmacycash (barcode, quantity, amount, saledate) VALUES "
             "('111', 1, 10, '2026-12-01 09:00'), ('222', 1, 10, '2026-12-01 09:00')");
    Mod mod(db->settings().database);
    RecordingReporter reporter;
    EXPECT_TRUE(cleanUpDiscontinued(mod, reporter));
    EXPECT_EQ(db->rows("SELECT barcode FROM pharmacycash"), Rows{{"222"}});
    EXPECT_TRUE(stockReset(mod, reporter));
    EXPECT_EQ(db->rows("SELECT storequantity, stockquantity, startbalstore FROM products ORDER "
                       "BY productid"),
              (Rows{{"0.00", "0.00", "0.00"}, {"0.00", "6.00", "0.00"}}));
    EXPECT_EQ(reporter.messages, QStringList{"Done"});
}

TEST_P(ServerNameCase, TheLabRestoreWritesIntoTheTableItsNameResolvesTo) {
    // With setting 1, LabAppointmentsarchive and labappointmentsarchive are the same table, so it
    // is given the restore's columns and a text cost.
    if (GetParam() == 1) {
        // Both names are the one table, which then carries the columns of both.
        db->exec("ALTER TABLE labappointmentsarchive ADD COLUMN TestCode VARCHAR(20) NULL, ADD "
                 "COLUMN TestGroup VARCHAR(40) NULL, "
                 "ADD COLUMN Priority VARCHAR(10) NULL, ADD COLUMN strDate VARCHAR(10) NULL, "
                 "ADD COLUMN DoctorID VARCHAR(20) NULL, ADD COLUMN DoctorName VARCHAR(125) NULL, "
                 "ADD COLUMN Status CHAR(1) NULL, MODIFY cost VARCHAR(24) NULL");
    }
    db->exec("INSERT INTO labappointmentsarchive (patientid, serviceid, servicegroup, cost, "
             "dateprovided, strtime, ptype, docid) VALUES "
             "('P-1', 'T', 'G', '10', '2022-01-01', '08:00', 'OPD', NULL)");
    Mod mod(db->settings().database);
    RecordingReporter reporter;
    EXPECT_TRUE(restoreLabAppointments(mod, reporter));
    // Status 'C' picks out the copied row, since an archive row inserted here has no Status.
    const Rows written = db->rows("SELECT PatientId, TestCode, Status FROM LabAppointmentsarchive "
                                  "WHERE Status = 'C'");
    EXPECT_EQ(written, (Rows{{"P-1", "T", "C"}}));
    // The archive keeps its row; where the names are one table, the copy joins it there.
    EXPECT_EQ(db->rows("SELECT COUNT(*) FROM labappointmentsarchive"),
              Rows{{GetParam() == 1 ? "2" : "1"}});
}

// Cases are named setting_0 and setting_1 after the server setting.
INSTANTIATE_TEST_SUITE_P(LowerCaseTableNames, ServerNameCase, ::testing::Values(0, 1),
                         [](const auto &info) { return "setting_" + std::to_string(info.param); });

} // namespace
} // namespace sc::test
