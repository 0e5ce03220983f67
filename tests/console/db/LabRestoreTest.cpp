/*
 * Checks that restoreLabAppointments copies each row of labappointmentsarchive into
 * LabAppointmentsarchive, adding the doctor's name from employeerecords, Priority "Normal" and
 * Status "C". Each test fills the fixture's database with literal inserts, runs the restore on a
 * Mod built from the fixture's settings with a RecordingReporter, and then reads the copied rows
 * back in AppointmentId order as strings. After a run that succeeds, mod.cnHospital is closed and
 * the reporter holds no message. When a value cannot be formed, the run stops at that row, keeps
 * the rows before it and leaves the connection open. Other tests count the statements the server
 * prepared and executed, and find where a batched write stops on InnoDB and on MyISAM.
 */
#include "db/LabRestore.h"
#include "console/core/RecordingReporter.h"
#include "console/db/DatabaseTest.h"
#include "db/DatabaseError.h"
#include "db/Mod.h"

#include <QLocale>

namespace sc {
namespace {

using namespace test;

// The column list every archive insert shares: callers append the VALUES tuples. Its text ends in
// "VALUES ", which is seven characters, so chopped(7) turns it into the head of an INSERT ...
// SELECT.
const char kArchiveColumns[] = "INSERT INTO labappointmentsarchive (patientid, serviceid, "
                               "servicegroup, cost, dateprovided, strtime, ptype, docid) VALUES ";
const char kEmployeeColumns[] =
    "INSERT INTO employeerecords (employeeid, firstname, lastname) VALUES ";

// Copied columns in insertion order, so each expected table lists rows in archive order.
Rows restored(const TestDatabase &db) {
    return db.rows("SELECT PatientId, TestCode, TestGroup, Cost, Priority, strDate, strTime, "
                   "DoctorID, DoctorName, Status, PTYPE FROM LabAppointmentsarchive "
                   "ORDER BY AppointmentId");
}

// The system's locale writes decimals with a comma while a test runs.
class DecimalCommaLocale {
public:
    // Makes Qt's default locale write a decimal comma while the test runs. The expected costs
    // "12.5" and "0.25" show that the restore writes cost with a point anyway.
    DecimalCommaLocale() { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }
    ~DecimalCommaLocale() { QLocale::setDefault(previous_); }

private:
    // Members are initialised before the constructor body runs, so this holds the default from
    // before the German locale was set, and the destructor puts it back.
    QLocale previous_;
};

using LabRestore = DatabaseTest;

TEST_F(LabRestore, CopiesEveryRowWithTheDoctorsNameAndSaysNothing) {
    // D002 appears twice with different first names: the expected name is the first row's. One
    // last name holds a doubled quote, to check quoting in the look-up result.
    db->exec(QString::fromLatin1(kEmployeeColumns) +
             "('D001', 'Amina', 'Mwakyusa'), ('D002', 'Joseph', 'Kimaro'), "
             "('D002', 'Josephine', 'Kimaro'), ('D003', 'Neema', 'O''Brien')");
    // The rows cover a NULL docid, an id with no employee (D099), the duplicated D002, quotes in
    // patientid and servicegroup, a cost of 0, costs with fractions, and an empty strtime.
    db->exec(QString::fromLatin1(kArchiveColumns) +
             "('P-1', 'LAB-FBC', 'Haematology', 1500, '2021-12-19', '08:30', 'OPD', 'D001'), "
             "('P-2', 'LAB-MRDT', 'Parasitology', 12.5, '2021-12-20', '09:05', 'IPD', NULL), "
             "('P-3', 'LAB-LFT', 'Chemistry', 0.25, '2022-01-02', '10:45', 'OPD', 'D099'), "
             "('P-4', 'LAB-UA', 'Urinalysis', 3000.10, '2022-01-03', '14:20', 'OPD', 'D002'), "
             "('P-5''X', 'LAB-GLU', 'Chemistry''s', 0, '2022-02-28', '', 'OPD', 'D003'), "
             "('P-6', 'LAB-FBC', 'Haematology', 1500, '2022-03-01', '16:00', 'IPD', 'D001')");
    const DecimalCommaLocale locale;
    Mod mod(db->settings().database);
    RecordingReporter reporter;
    EXPECT_TRUE(restoreLabAppointments(mod, reporter));
    // Cost loses trailing zeros (3000.10 becomes "3000.1"). A NULL docid gives DoctorID "" rather
    // than NULL, and it gives "NOT SET" as the name. The unknown D099 keeps its id but also gets
    // "NOT SET". Priority and Status are the same on every row.
    EXPECT_EQ(restored(*db), (Rows{
                                 {"P-1", "LAB-FBC", "Haematology", "1500", "Normal", "2021-12-19",
                                  "08:30", "D001", "Amina Mwakyusa", "C", "OPD"},
                                 {"P-2", "LAB-MRDT", "Parasitology", "12.5", "Normal", "2021-12-20",
                                  "09:05", "", "NOT SET", "C", "IPD"},
                                 {"P-3", "LAB-LFT", "Chemistry", "0.25", "Normal", "2022-01-02",
                                  "10:45", "D099", "NOT SET", "C", "OPD"},
                                 {"P-4", "LAB-UA", "Urinalysis", "3000.1", "Normal", "2022-01-03",
                                  "14:20", "D002", "Joseph Kimaro", "C", "OPD"},
                                 {"P-5'X", "LAB-GLU", "Chemistry's", "0", "Normal", "2022-02-28",
                                  "", "D003", "Neema O'Brien", "C", "OPD"},
                                 {"P-6", "LAB-FBC", "Haematology", "1500", "Normal", "2022-03-01",
                                  "16:00", "D001", "Amina Mwakyusa", "C", "IPD"},
                             }));
    EXPECT_TRUE(reporter.messages.empty());
    // The last progress report counts all 6 rows of 6 under the restore's label.
    EXPECT_EQ(reporter.progressReports.back(),
              RecordingReporter::Progress("Lab appointment restore", 6, 6));
    EXPECT_EQ(mod.cnHospital.State(), adStateClosed);
    // The archive is left as it was.
    EXPECT_EQ(db->rows("SELECT COUNT(*) FROM labappointmentsarchive"), Rows{{"6"}});
}

// With no archive rows, the restore still returns true and reports nothing, not even progress.
TEST_F(LabRestore, EmptyArchiveInsertsNothing) {
    Mod mod(db->settings().database);
    RecordingReporter reporter;
    EXPECT_TRUE(restoreLabAppointments(mod, reporter));
    EXPECT_EQ(restored(*db), Rows{});
    EXPECT_TRUE(reporter.messages.empty());
    EXPECT_TRUE(reporter.progressReports.empty());
    EXPECT_EQ(mod.cnHospital.State(), adStateClosed);
}

TEST_F(LabRestore, PreparesEachStatementOnceAndLooksUpEachDoctorOnce) {
    db->exec(QString::fromLatin1(kEmployeeColumns) +
             "('D1', 'A', 'One'), ('D2', 'B', 'Two'), ('D3', 'C', 'Three')");
    QString values;
    // i % 5 cycles through these over 30 rows, so each appears six times. That makes four distinct
    // non-NULL ids (D9 has no employee) and a NULL that needs no look-up.
    const char *doctors[] = {"'D1'", "'D2'", "NULL", "'D3'", "'D9'"};
    // Builds 30 tuples with ids P0 to P29, putting ", " before every tuple but the first.
    for (int i = 0; i < 30; ++i)
        values += QStringLiteral("%1('P%2', 'T', 'G', 10, '2022-01-01', '08:00', 'OPD', %3)")
                      .arg(i ? ", " : "")
                      .arg(i)
                      .arg(QLatin1String(doctors[i % 5]));
    db->exec(QString::fromLatin1(kArchiveColumns) + values);
    // Server-wide counters. Sorting by name puts COM_STMT_EXECUTE before COM_STMT_PREPARE, which
    // the Execute and Prepare indexes rely on.
    const auto counters = [&] {
        return db->rows("SELECT VARIABLE_VALUE FROM information_schema.GLOBAL_STATUS WHERE "
                        "VARIABLE_NAME IN ('COM_STMT_PREPARE', 'COM_STMT_EXECUTE') "
                        "ORDER BY VARIABLE_NAME");
    };
    // How far counter row i grew between two readings.
    const auto delta = [](const Rows &from, const Rows &to, int i) {
        return std::stoi(to.at(i).at(0)) - std::stoi(from.at(i).at(0));
    };
    // Opening a connection costs the driver statements of its own: measured, not assumed.
    const Rows start = counters();
    {
        // A throwaway connection, so that start-to-before is what opening alone costs. The
        // restore's own connection pays the same, which is subtracted below.
        Connection probe;
        probe.Open(db->settings().database);
    }
    const Rows before = counters();
    Mod mod(db->settings().database);
    RecordingReporter reporter;
    EXPECT_TRUE(restoreLabAppointments(mod, reporter));
    const Rows after = counters();
    enum { Execute, Prepare };
    // The insert and the look-up; one insert per row and one look-up per doctor id (D9 too).
    EXPECT_EQ(delta(before, after, Prepare), delta(start, before, Prepare) + 2);
    // 30 inserts plus 4 look-ups: D1, D2, D3 and D9 are each looked up once despite repeating, and
    // the NULL docid needs none.
    EXPECT_EQ(delta(before, after, Execute), delta(start, before, Execute) + 30 + 4);
    EXPECT_EQ(restored(*db).size(), 30u);
}

// One way the second of three archive rows can fail to give a restorable value.
struct StopCase {
    const char *name;
    const char *secondRow; // VALUES of the archive's second of three rows
    // Expected text of the error the restore stops with.
    const char *reason;
    // Lets gtest print the case by its name.
    friend void PrintTo(const StopCase &c, std::ostream *os) { *os << c.name; }
};

class LabRestoreStops : public DatabaseTest, public ::testing::WithParamInterface<StopCase> {};

// Row 1 is valid, row 2 is the case's bad row and row 3 is valid again, so the stop must fall on
// row 2 and keep only row 1.
TEST_P(LabRestoreStops, AtTheRowWhoseValueCannotBeFormedKeepingTheRowsBefore) {
    // D2's NULL first name lets a row fail in the doctor look-up rather than in its own columns.
    db->exec(QString::fromLatin1(kEmployeeColumns) +
             "('D1', 'Amina', 'Mwakyusa'), ('D2', NULL, 'X')");
    db->exec(QString::fromLatin1(kArchiveColumns) +
             "('P-1', 'T', 'G', 10, '2022-01-01', '08:00', 'OPD', 'D1'), " + GetParam().secondRow +
             ", ('P-3', 'T', 'G', 10, '2022-01-01', '08:00', 'OPD', 'D1')");
    Mod mod(db->settings().database);
    RecordingReporter reporter;
    // 2 and 3 are the failing row and the three rows in total.
    expectStop([&] { restoreLabAppointments(mod, reporter); }, 2, 3, GetParam().reason);
    EXPECT_EQ(restored(*db), (Rows{{"P-1", "T", "G", "10", "Normal", "2022-01-01", "08:00", "D1",
                                    "Amina Mwakyusa", "C", "OPD"}}));
    // After a stop the connection stays open, unlike after a success.
    EXPECT_EQ(mod.cnHospital.State(), adStateOpen);
}

// One NULL per archive column, one row with several NULLs (the first in column order, serviceid,
// is named, not cost or ptype), and one doctor whose first name is NULL.
INSTANTIATE_TEST_SUITE_P(
    Values, LabRestoreStops,
    ::testing::Values(
        StopCase{"patientid", "(NULL, 'T', 'G', 10, '2022-01-01', '08:00', 'OPD', 'D1')",
                 "patientid is Null"},
        StopCase{"serviceid", "('P-2', NULL, 'G', 10, '2022-01-01', '08:00', 'OPD', 'D1')",
                 "serviceid is Null"},
        StopCase{"servicegroup", "('P-2', 'T', NULL, 10, '2022-01-01', '08:00', 'OPD', 'D1')",
                 "servicegroup is Null"},
        StopCase{"cost", "('P-2', 'T', 'G', NULL, '2022-01-01', '08:00', 'OPD', 'D1')",
                 "cost is Null"},
        StopCase{"dateprovided", "('P-2', 'T', 'G', 10, NULL, '08:00', 'OPD', 'D1')",
                 "dateprovided is Null"},
        StopCase{"strtime", "('P-2', 'T', 'G', 10, '2022-01-01', NULL, 'OPD', 'D1')",
                 "strtime is Null"},
        StopCase{"ptype", "('P-2', 'T', 'G', 10, '2022-01-01', '08:00', NULL, 'D1')",
                 "ptype is Null"},
        StopCase{"first_column_in_order",
                 "('P-2', NULL, 'G', NULL, '2022-01-01', '08:00', NULL, 'D1')",
                 "serviceid is Null"},
        StopCase{"doctor_firstname", "('P-2', 'T', 'G', 10, '2022-01-01', '08:00', 'OPD', 'D2')",
                 "firstname of employee \"D2\" is Null"}),
    [](const auto &info) { return std::string(info.param.name); });

struct BatchStopCase {
    const char *name;
    // Storage engine given to the target table, which decides whether a batch can be undone.
    const char *engine;
    const char *row150; // patientid of row 150 of 250
    // Error text expected from the restore.
    const char *reason;
    friend void PrintTo(const BatchStopCase &c, std::ostream *os) { *os << c.name; }
};

class LabRestoreBatchStops : public DatabaseTest,
                             public ::testing::WithParamInterface<BatchStopCase> {};

// Row 150 lies inside the second many-row insert of a transactional target; a table without
// transactions takes a row a statement.
TEST_P(LabRestoreBatchStops, AtTheRowThatFailsWithEveryRowBeforeItWrittenOnce) {
    const BatchStopCase &c = GetParam();
    // PatientId becomes VARCHAR(8) NOT NULL. A NULL is caught by the restore itself ("patientid is
    // Null"), while a value longer than eight characters is refused by the server.
    db->exec(QStringLiteral("ALTER TABLE LabAppointmentsarchive ENGINE = %1, "
                            "MODIFY PatientId VARCHAR(8) NOT NULL")
                 .arg(QLatin1String(c.engine)));
    // INSERT ... SELECT over seq_1_to_250 gives rows P-1 to P-250, except row 150, which takes the
    // case's value.
    db->exec(QString::fromLatin1(kArchiveColumns).chopped(7) +
             QStringLiteral("SELECT IF(seq = 150, %1, CONCAT('P-', seq)), 'T', 'G', 10, "
                            "'2022-01-01', '08:00', 'OPD', NULL FROM seq_1_to_250")
                 .arg(QLatin1String(c.row150)));
    Mod mod(db->settings().database);
    RecordingReporter reporter;
    // If the restore returns without throwing, the test fails.
    try {
        restoreLabAppointments(mod, reporter);
        ADD_FAILURE() << "the restore did not stop";
    } catch (const DatabaseError &error) {
        EXPECT_EQ(error.text().toStdString(), c.reason);
        // The error names row 150 of 250 and says 149 rows were written.
        EXPECT_EQ(std::tuple(error.row(), error.total(), error.written()),
                  std::tuple(150, 250, 149));
    }
    const Rows written = db->rows("SELECT PatientId FROM LabAppointmentsarchive ORDER BY "
                                  "AppointmentId");
    // ASSERT, so the loop below never reads past a shorter result.
    ASSERT_EQ(written.size(), 149u);
    // Every row before the failure is present exactly once and in order, on both engines.
    for (int row = 1; row <= 149; ++row)
        EXPECT_EQ(written[row - 1].at(0), "P-" + std::to_string(row));
}

// Each way row 150 can fail, on a transactional and a non-transactional table.
INSTANTIATE_TEST_SUITE_P(
    Engines, LabRestoreBatchStops,
    ::testing::Values(
        BatchStopCase{"null_value_innodb", "InnoDB", "NULL", "patientid is Null"},
        BatchStopCase{"null_value_myisam", "MyISAM", "NULL", "patientid is Null"},
        BatchStopCase{"server_error_innodb", "InnoDB", "'P-far-too-long'",
                      "Data too long for column 'PatientId' at row 1 QMYSQL: Unable to execute "
                      "statement"},
        BatchStopCase{"server_error_myisam", "MyISAM", "'P-far-too-long'",
                      "Data too long for column 'PatientId' at row 1 QMYSQL: Unable to execute "
                      "statement"}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace sc
