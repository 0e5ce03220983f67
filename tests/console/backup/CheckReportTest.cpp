/*
 * Checks tablesInError against reports shaped as mariadb-check --auto-repair prints them. Each
 * case pairs one report with the tables expected to be left in error, and the parameterized suite
 * runs one test per case, named after it. The cases show the rules: errors from the first pass
 * followed by "status : OK" after "Repairing tables" leave nothing, while a repair that errors
 * again, or a note that the engine cannot repair, keeps the table. A verdict printed on the name
 * line itself counts too: "Corrupt" and "Operation failed" do, "Table is already up to date" does
 * not.
 */
#include "backup/CheckReport.h"

#include <gtest/gtest.h>

namespace sc {
namespace {

struct ReportCase {
    const char *name;
    const char *report; // as mariadb-check --auto-repair prints it
    // Qualified as database.table, in the order the report names them; empty when every table ends
    // in order.
    QStringList inError;
};

// gtest prints a failing parameter through this, so a failure names the case instead of dumping
// its bytes.
void PrintTo(const ReportCase &c, std::ostream *os) { *os << c.name; }

class CheckReportCases : public ::testing::TestWithParam<ReportCase> {};

TEST_P(CheckReportCases, NamesTheTablesLeftInError) {
    EXPECT_EQ(tablesInError(QString::fromUtf8(GetParam().report)), GetParam().inError);
}

// The name generator turns each case's name into its test name, so names may hold only letters,
// digits and underscores, and no two may be the same.
INSTANTIATE_TEST_SUITE_P(
    Reports, CheckReportCases,
    ::testing::Values(
        ReportCase{"all_in_order",
                   "hospital.products                                  OK\n"
                   "mysql.db                                           OK\n",
                   {}},
        ReportCase{"repaired_in_the_repair_pass",
                   "hospital.products                                  OK\n"
                   "scr.t\n"
                   "error    : Size of datafile is:        45         Should be: 60\n"
                   "error    : Corrupt\n"
                   "\n"
                   "Repairing tables\n"
                   "scr.t\n"
                   "warning  : Number of rows changed from 4 to 3\n"
                   "status   : OK\n",
                   {}},
        ReportCase{"repair_failed",
                   "scr.t\n"
                   "Error    : Incorrect file format 't'\n"
                   "error    : Corrupt\n"
                   "sys.sys_config                                     OK\n"
                   "\n"
                   "Repairing tables\n"
                   "scr.t\n"
                   "Error    : Incorrect file format 't'\n"
                   "error    : Corrupt\n",
                   {"scr.t"}},
        ReportCase{"engine_cannot_repair_keeps_the_error",
                   "a.t\n"
                   "error    : Corrupt\n"
                   "\n"
                   "Repairing tables\n"
                   "a.t\n"
                   "note     : The storage engine for the table doesn't support repair\n",
                   {"a.t"}},
        ReportCase{"warning_with_status_ok_is_in_order",
                   "scr.t\n"
                   "warning  : Table is marked as crashed\n"
                   "status   : OK\n",
                   {}},
        ReportCase{"status_on_the_name_line",
                   "db.a_table_name_longer_than_the_fifty_columns_of_the_report Operation "
                   "failed\n"
                   "db.b                                               Table is already up to "
                   "date\n"
                   "db.c                                               Corrupt\n",
                   {"db.a_table_name_longer_than_the_fifty_columns_of_the_report", "db.c"}}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace sc
