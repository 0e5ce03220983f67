// Lab appointment restore of 10,000 and 100,000 archive rows with 200 doctors, three ways:
//   LabRestore     the console's operation: prepared many-row inserts committed in batches,
//                  each doctor looked up once
//   InsertSelect   one INSERT ... SELECT ... LEFT JOIN on the server: the limit
//   NaiveRestore   a new statement text per row and a look-up per row, each row committed
// All three must leave the same rows; a benchmark whose rows differ reports an error.
// Needs a running server: the settings file in SC_TEST_DB_CONFIG, or --config FILE. The
// benchmark works in a database of its own on that server and drops it at the end.

#include "core/Reporter.h"
#include "db/Connection.h"
#include "db/Currency.h"
#include "db/LabRestore.h"
#include "db/Mod.h"
#include "db/Recordset.h"
#include "support/TestDatabase.h"

#include <QCoreApplication>
#include <QDate>
#include <QSqlDriver>
#include <QSqlField>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>

namespace {

constexpr int kDoctors = 200;

std::unique_ptr<sc::test::TestDatabase> database;
int archiveRows = 0;      // rows in the archive now
std::string expectedRows; // checksum of the rows the console's operation leaves from them

struct SilentReporter : sc::Reporter {
    void setStatus(sc::StatusLine, const QString &) override {}
    void message(const QString &) override {}
    void notice(const QString &) override {}
    void progress(const QString &, int, int) override {}
};

void fillDoctors(const sc::test::TestDatabase &db) {
    QString doctors;
    for (int d = 1; d <= kDoctors; ++d)
        doctors += QStringLiteral("%1('D%2', 'First%2', 'Last%2')").arg(d > 1 ? ", " : "").arg(d);
    db.exec("INSERT INTO employeerecords (employeeid, firstname, lastname) VALUES " + doctors);
}

void fillArchive(const sc::test::TestDatabase &db, int rowCount) {
    db.exec("TRUNCATE TABLE labappointmentsarchive");
    for (int chunk = 0; chunk < rowCount; chunk += 1000) {
        QString rows;
        for (int i = chunk; i < chunk + 1000; ++i) {
            // Most rows name one of the doctors; some name none, some an unknown one.
            const QString docid = i % 50 == 0   ? QStringLiteral("NULL")
                                  : i % 97 == 0 ? QStringLiteral("'D999'")
                                                : QStringLiteral("'D%1'").arg(i % kDoctors + 1);
            rows += QStringLiteral("%1('P-%2', 'LAB-%3', 'Group%4', %5, '%6', '%7', '%8', %9)")
                        .arg(i > chunk ? ", " : "")
                        .arg(i)
                        .arg(i % 40)
                        .arg(i % 7)
                        .arg(i % 3 == 0 ? QStringLiteral("1500") : QStringLiteral("%1.5").arg(i))
                        .arg(QDate(2021, 1, 1).addDays(i % 700).toString(Qt::ISODate))
                        .arg(QStringLiteral("%1:%2").arg(8 + i % 10).arg(i % 60, 2, 10, QChar('0')))
                        .arg(i % 2 ? "OPD" : "IPD")
                        .arg(docid);
        }
        db.exec("INSERT INTO labappointmentsarchive (patientid, serviceid, servicegroup, cost, "
                "dateprovided, strtime, ptype, docid) VALUES " +
                rows);
    }
}

std::string restoredChecksum() {
    const sc::test::Rows rows = database->rows(
        "SELECT COUNT(*), BIT_XOR(CRC32(CONCAT_WS('|', PatientId, TestCode, TestGroup, Cost, "
        "Priority, strDate, strTime, DoctorID, DoctorName, Status, PTYPE))) "
        "FROM LabAppointmentsarchive");
    return rows.at(0).at(0) + "/" + rows.at(0).at(1);
}

void consoleRestore() {
    SilentReporter reporter;
    sc::Mod mod(database->settings().database);
    sc::restoreLabAppointments(mod, reporter);
}

// An archive of rowCount rows, and the checksum of what the console's restore makes of it.
void prepareArchive(int rowCount) {
    if (archiveRows == rowCount)
        return;
    fillArchive(*database, rowCount);
    archiveRows = rowCount;
    database->exec("TRUNCATE TABLE LabAppointmentsarchive");
    consoleRestore();
    expectedRows = restoredChecksum();
}

// Runs restore once per iteration on an empty target, then checks the rows it left; the
// benchmark's argument is the number of archive rows.
template <typename Restore> void measure(benchmark::State &state, Restore restore) {
    const int rowCount = int(state.range(0));
    try {
        prepareArchive(rowCount);
    } catch (const std::exception &error) {
        state.SkipWithError(error.what());
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        database->exec("TRUNCATE TABLE LabAppointmentsarchive");
        state.ResumeTiming();
        restore();
    }
    state.SetItemsProcessed(state.iterations() * rowCount);
    if (restoredChecksum() != expectedRows)
        state.SkipWithError("the rows differ from those of the console's restore");
}

void LabRestore(benchmark::State &state) { measure(state, consoleRestore); }

void InsertSelect(benchmark::State &state) {
    measure(state, [] {
        sc::Connection cn;
        cn.Open(database->settings().database);
        cn.Execute(QStringLiteral(
            "INSERT INTO LabAppointmentsarchive(PatientId,TestCode,TestGroup,Cost,Priority,"
            "strDate,strTime,DoctorID,DoctorName,Status,PTYPE) "
            "SELECT a.patientid, a.serviceid, a.servicegroup, CAST(a.cost AS DOUBLE), 'Normal', "
            "DATE_FORMAT(a.dateprovided, '%Y-%m-%d'), a.strtime, IFNULL(a.docid, ''), "
            "IF(e.recordid IS NULL, 'NOT SET', CONCAT(e.firstname, ' ', e.lastname)), 'C', "
            "a.ptype FROM labappointmentsarchive a "
            "LEFT JOIN (SELECT employeeid, MIN(recordid) AS recordid FROM employeerecords "
            "GROUP BY employeeid) first ON first.employeeid = a.docid "
            "LEFT JOIN employeerecords e ON e.recordid = first.recordid "
            "ORDER BY a.appointmentid"));
        cn.Close();
    });
}

void NaiveRestore(benchmark::State &state) {
    measure(state, [] {
        sc::Connection cn;
        cn.Open(database->settings().database);
        const QSqlDriver &driver = *cn.openDatabase().driver();
        // Values go into the text escaped by the driver, so the comparison stays safe.
        const auto quoted = [&](const QVariant &value) {
            QSqlField field(QString(), QMetaType::fromType<QString>());
            field.setValue(value.toString());
            return driver.formatValue(field);
        };
        sc::Recordset archive, doctor;
        archive.Open(QStringLiteral("SELECT * from labappointmentsarchive "), cn);
        for (int row = archive.RecordCount(); row > 0; --row) {
            const auto value = [&](const char *column) {
                return archive.Fields(QLatin1String(column)).Value;
            };
            QString doctorId = QLatin1String("");
            QString doctorName = QStringLiteral("NOT SET");
            if (!value("docid").isNull()) {
                doctorId = value("docid").toString();
                doctor.Open("select firstname,lastname from employeerecords where employeeid=" +
                                quoted(doctorId),
                            cn);
                if (doctor.RecordCount() != 0)
                    doctorName = doctor.Fields(QStringLiteral("firstname")).Value.toString() + ' ' +
                                 doctor.Fields(QStringLiteral("lastname")).Value.toString();
                doctor.Close();
            }
            const double cost = sc::Currency::fromValue(value("cost"))->toDouble();
            cn.Execute(
                "INSERT INTO LabAppointmentsarchive(PatientId,TestCode,TestGroup,Cost,Priority,"
                "strDate,strTime,DoctorID,DoctorName,Status,PTYPE) VALUES (" +
                QStringList{quoted(value("patientid")), quoted(value("serviceid")),
                            quoted(value("servicegroup")),
                            quoted(QString::number(cost, 'g', QLocale::FloatingPointShortest)),
                            quoted(QStringLiteral("Normal")),
                            quoted(value("dateprovided").toDate().toString(Qt::ISODate)),
                            quoted(value("strtime")), quoted(doctorId), quoted(doctorName),
                            quoted(QStringLiteral("C")), quoted(value("ptype"))}
                    .join(',') +
                ") ");
            archive.MoveNext();
        }
        archive.Close();
        cn.Close();
    });
}

// The three ways one after the other for each size, so that each is compared with the others
// of the same run under the same load.
void allWays(benchmark::internal::Benchmark *b) {
    b->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->UseRealTime();
}
BENCHMARK(LabRestore)->Arg(10000)->Apply(allWays);
BENCHMARK(InsertSelect)->Arg(10000)->Apply(allWays);
BENCHMARK(NaiveRestore)->Arg(10000)->Apply(allWays);
BENCHMARK(LabRestore)->Arg(100000)->Apply(allWays);
BENCHMARK(InsertSelect)->Arg(100000)->Apply(allWays);
BENCHMARK(NaiveRestore)->Arg(100000)->Apply(allWays);

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QString config = qEnvironmentVariable("SC_TEST_DB_CONFIG");
    std::vector<char *> rest;
    for (int i = 0; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--config" && i + 1 < argc)
            config = QString::fromLocal8Bit(argv[++i]);
        else
            rest.push_back(argv[i]);
    }
    if (config.isEmpty()) {
        std::fputs("lab_restore_bench needs a running server: set SC_TEST_DB_CONFIG or give "
                   "--config FILE (scripts/local-db start DIR writes DIR/server-console.conf)\n",
                   stderr);
        return 2;
    }
    int restCount = int(rest.size());
    benchmark::Initialize(&restCount, rest.data());
    try {
        database = std::make_unique<sc::test::TestDatabase>(config, QStringLiteral("sc_bench"));
        fillDoctors(*database);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "lab_restore_bench: %s\n", error.what());
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    database.reset();
    return 0;
}
