/*
 * Checks stockReset and cleanUpDiscontinued against the fixture's database. Each case fills
 * products and, for the clean-up, the pharmacycash and pharmacynhif sales tables with literal
 * VALUES. It then runs the operation on a Mod built from the fixture's settings with a
 * RecordingReporter, and compares the tables read back as strings: decimals have two places and
 * NULL reads "<NULL>". The reset reports "Done", while the clean-up reports no message and its
 * last progress total counts the discontinued barcodes. Both leave mod.cnHospital closed when they
 * succeed, and the clean-up leaves it open when it stops.
 */
#include "db/StockOperations.h"
#include "console/core/RecordingReporter.h"
#include "console/db/DatabaseTest.h"
#include "db/DatabaseError.h"
#include "db/Mod.h"

namespace sc {
namespace {

using namespace test;

// Fills every quantity and start balance, so the checks can tell which of them each operation
// changes.
const char kProductColumns[] =
    "INSERT INTO products (barcode, productname, STATUS, "
    "storequantity, stockquantity, startbalstore, startbalpharm) VALUES ";

// Rows in insertion order (productid), matching the order of the expected tables.
Rows products(const TestDatabase &db) {
    return db.rows("SELECT barcode, STATUS, storequantity, stockquantity, startbalstore, "
                   "startbalpharm FROM products ORDER BY productid");
}

// An empty VALUES list means "leave the table empty": the insert is skipped, because a head ending
// in "VALUES " with nothing after it is not a statement.
void insert(const TestDatabase &db, const char *head, const char *values) {
    if (*values)
        db.exec(QString::fromLatin1(head) + QString::fromUtf8(values));
}

struct ResetCase {
    const char *name;
    const char *products; // VALUES of kProductColumns, or empty
    // Products after the reset, in insertion order.
    Rows expected;
    friend void PrintTo(const ResetCase &c, std::ostream *os) { *os << c.name; }
};

class StockReset : public DatabaseTest, public ::testing::WithParamInterface<ResetCase> {};

// Runs on both a filled and an empty table. Even the empty one gets "Done".
TEST_P(StockReset, ZeroesStoreQuantityAndStartBalancesOfEveryProductThenSaysDone) {
    insert(*db, kProductColumns, GetParam().products);
    Mod mod(db->settings().database);
    RecordingReporter reporter;
    EXPECT_TRUE(stockReset(mod, reporter));
    EXPECT_EQ(products(*db), GetParam().expected);
    EXPECT_EQ(reporter.messages, QStringList{"Done"});
    EXPECT_EQ(mod.cnHospital.State(), adStateClosed);
}

// In "several", storequantity and both start balances go to 0.00 while stockquantity and STATUS
// keep their values. For example, 222's 4.5 store becomes "0.00" and its 9 stays "9.00". The
// NULL-barcode row is zeroed too.
INSTANTIATE_TEST_SUITE_P(
    Products, StockReset,
    ::testing::Values(
        ResetCase{"several",
                  "('111', 'a', 'A', 40, 120, 41, 121), ('222', 'b', 'D', 4.5, 9, 4, 9), "
                  "(NULL, 'c', 'A', 0, 0, 0, 0)",
                  {{"111", "A", "0.00", "120.00", "0.00", "0.00"},
                   {"222", "D", "0.00", "9.00", "0.00", "0.00"},
                   {"<NULL>", "A", "0.00", "0.00", "0.00", "0.00"}}},
        ResetCase{"empty_table", "", {}}),
    [](const auto &info) { return std::string(info.param.name); });

struct CleanUpCase {
    const char *name;
    const char *products; // VALUES of kProductColumns
    const char *cashSales;
    const char *insuranceSales;
    Rows expectedProducts;
    Rows expectedCashSales;
    Rows expectedInsuranceSales;
    // The total of the last progress report, or 0 when there was none.
    int barcodesProcessed;
    friend void PrintTo(const CleanUpCase &c, std::ostream *os) { *os << c.name; }
};

class CleanUp : public DatabaseTest, public ::testing::WithParamInterface<CleanUpCase> {};

// Discontinued means STATUS 'D'. Every product row with such a barcode, even one marked active,
// gets store and stock quantities 0, and keeps its start balances. The barcode's sales rows are
// deleted from both sales tables.
TEST_P(CleanUp, ZeroesAndDeletesEachDiscontinuedBarcodeOnceAndSaysNothing) {
    const CleanUpCase &c = GetParam();
    insert(*db, kProductColumns, c.products);
    insert(*db, "INSERT INTO pharmacycash (barcode, quantity, amount, saledate) VALUES ",
           c.cashSales);
    insert(*db,
           "INSERT INTO pharmacynhif (barcode, quantity, amount, nhifnumber, saledate) VALUES ",
           c.insuranceSales);
    Mod mod(db->settings().database);
    RecordingReporter reporter;
    EXPECT_TRUE(cleanUpDiscontinued(mod, reporter));
    EXPECT_EQ(products(*db), c.expectedProducts);
    EXPECT_EQ(db->rows("SELECT barcode FROM pharmacycash ORDER BY saleid"), c.expectedCashSales);
    EXPECT_EQ(db->rows("SELECT barcode FROM pharmacynhif ORDER BY saleid"),
              c.expectedInsuranceSales);
    EXPECT_TRUE(reporter.messages.empty());
    // A run with no discontinued barcode may report no progress at all, so the count defaults to
    // 0.
    const int processed =
        reporter.progressReports.empty() ? 0 : std::get<2>(reporter.progressReports.back());
    EXPECT_EQ(processed, c.barcodesProcessed);
    EXPECT_EQ(mod.cnHospital.State(), adStateClosed);
}

// In discontinued_barcodes, the distinct 'D' barcodes are 222, 333, 444 and 55'5, hence 4. In the
// case-variant set, CASE1, PAD, Twin and TWIN make 4, because Twin and TWIN count as two. Only
// sales written exactly as a discontinued barcode go, so the case1 and "PAD " sales remain.
INSTANTIATE_TEST_SUITE_P(
    Products, CleanUp,
    ::testing::Values(
        CleanUpCase{"no_discontinued_product",
                    "('111', 'a', 'A', 5, 6, 7, 8)",
                    "('111', 1, 10, '2026-12-01 09:00')",
                    "('111', 1, 10, 'N1', '2026-12-01 09:00')",
                    {{"111", "A", "5.00", "6.00", "7.00", "8.00"}},
                    {{"111"}},
                    {{"111"}},
                    0},
        CleanUpCase{
            "discontinued_barcodes",
            // 222 is discontinued twice and also listed as active; 333 has cash sales only,
            // 444 insurance sales only; the last barcode holds a quote.
            "('111', 'a', 'A', 5, 6, 7, 8), ('222', 'b', 'D', 5, 6, 7, 8), "
            "('222', 'c', 'D', 1, 2, 3, 4), ('222', 'd', 'A', 9, 9, 9, 9), "
            "('333', 'e', 'D', 5, 6, 7, 8), ('444', 'f', 'D', 5, 6, 7, 8), "
            "('55''5', 'g', 'D', 5, 6, 7, 8)",
            "('111', 1, 10, '2026-12-01 09:00'), ('222', 1, 10, '2026-12-01 09:00'), "
            "('333', 1, 10, '2026-12-01 09:00'), ('222', 2, 20, '2026-12-02 09:00'), "
            "('55''5', 1, 10, '2026-12-01 09:00')",
            "('111', 1, 10, 'N1', '2026-12-01 09:00'), ('444', 1, 10, 'N2', '2026-12-01 09:00'), "
            "('55''5', 1, 10, 'N3', '2026-12-01 09:00')",
            {{"111", "A", "5.00", "6.00", "7.00", "8.00"},
             {"222", "D", "0.00", "0.00", "7.00", "8.00"},
             {"222", "D", "0.00", "0.00", "3.00", "4.00"},
             {"222", "A", "0.00", "0.00", "9.00", "9.00"},
             {"333", "D", "0.00", "0.00", "7.00", "8.00"},
             {"444", "D", "0.00", "0.00", "7.00", "8.00"},
             {"55'5", "D", "0.00", "0.00", "7.00", "8.00"}},
            {{"111"}},
            {{"111"}},
            4},
        CleanUpCase{
            "barcodes_that_differ_only_in_case_or_trailing_spaces",
            // The column's collation takes each pair for one barcode: only the rows of the
            // discontinued barcode, exactly, are its rows; two discontinued ones are two.
            "('CASE1', 'a', 'D', 5, 6, 7, 8), ('case1', 'b', 'A', 5, 6, 7, 8), "
            "('PAD', 'c', 'D', 5, 6, 7, 8), ('PAD ', 'd', 'A', 5, 6, 7, 8), "
            "('Twin', 'e', 'D', 5, 6, 7, 8), ('TWIN', 'f', 'D', 5, 6, 7, 8)",
            "('case1', 1, 10, '2026-12-01 09:00'), ('CASE1', 1, 10, '2026-12-01 09:00'), "
            "('PAD ', 1, 10, '2026-12-01 09:00'), ('PAD', 1, 10, '2026-12-01 09:00'), "
            "('TWIN', 1, 10, '2026-12-01 09:00')",
            "('case1', 1, 10, 'N1', '2026-12-01 09:00'), ('PAD ', 1, 10, 'N2', '2026-12-01 "
            "09:00'), "
            "('PAD', 1, 10, 'N3', '2026-12-01 09:00'), ('Twin', 1, 10, 'N4', '2026-12-01 09:00')",
            {{"CASE1", "D", "0.00", "0.00", "7.00", "8.00"},
             {"case1", "A", "5.00", "6.00", "7.00", "8.00"},
             {"PAD", "D", "0.00", "0.00", "7.00", "8.00"},
             {"PAD ", "A", "5.00", "6.00", "7.00", "8.00"},
             {"Twin", "D", "0.00", "0.00", "7.00", "8.00"},
             {"TWIN", "D", "0.00", "0.00", "7.00", "8.00"}},
            {{"case1"}, {"PAD "}},
            {{"case1"}, {"PAD "}},
            4},
        CleanUpCase{"empty_tables", "", "", "", {}, {}, {}, 0}),
    [](const auto &info) { return std::string(info.param.name); });

// The single product's NULL barcode stops the clean-up at row 1 of 1. The connection is left open,
// as for the lab restore's stops.
TEST_F(DatabaseTest, CleanUpStopsAtANullBarcodeAndLeavesTheConnectionOpen) {
    db->exec(QString::fromLatin1(kProductColumns) + "(NULL, 'a', 'D', 5, 6, 7, 8)");
    Mod mod(db->settings().database);
    RecordingReporter reporter;
    expectStop([&] { cleanUpDiscontinued(mod, reporter); }, 1, 1, "barcode is Null");
    EXPECT_EQ(mod.cnHospital.State(), adStateOpen);
}

} // namespace
} // namespace sc
