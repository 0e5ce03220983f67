#include "console/db/DatabaseTest.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>

namespace sc {
namespace {

using namespace test;

struct RunCase {
    const char *name;
    const char *operation;
    bool reachable;
    int exitCode;
    const char *message; // a line of stderr that must appear exactly once, or empty
    Rows products;       // afterwards: barcode, storequantity, stockquantity, startbalstore
    Rows restored;       // afterwards: PatientId, DoctorName
    friend void PrintTo(const RunCase &c, std::ostream *os) { *os << c.name; }
};

class RunCommandTest : public DatabaseTest {
protected:
    // A settings file for the program: the test's database, or a server that is not there.
    QString writeConfig(bool reachable) {
        const Settings::Database &server = db->settings().database;
        const QString path = dir.filePath("server-console.conf");
        QSettings ini(path, QSettings::IniFormat);
        ini.setValue("database/host", server.host);
        ini.setValue("database/port", server.port);
        ini.setValue("database/socket",
                     reachable ? server.socket : dir.filePath("no-server/mysqld.sock"));
        ini.setValue("database/name", server.name);
        ini.setValue("database/user", server.user);
        ini.setValue("database/password", server.password);
        ini.setValue("log/file", dir.filePath("server-console.log"));
        ini.sync();
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        return path;
    }

    QTemporaryDir dir;
};

class RunCommand : public RunCommandTest, public ::testing::WithParamInterface<RunCase> {};

TEST_F(RunCommandTest, ALongRestoreLogsItsProgressAtMostOnceASecondAndItsEnd) {
    db->exec("INSERT INTO labappointmentsarchive (patientid, serviceid, servicegroup, cost, "
             "dateprovided, strtime, ptype, docid) SELECT CONCAT('P-', seq), 'T', 'G', 10, "
             "'2022-01-01', '08:00', 'OPD', NULL FROM seq_1_to_30000");
    QProcess program;
    QElapsedTimer run;
    run.start();
    program.start(QStringLiteral(SC_CONSOLE_BINARY),
                  {"--config", writeConfig(true), "--run", "lab-restore"});
    ASSERT_TRUE(program.waitForFinished(120000));
    const qint64 seconds = run.elapsed() / 1000;
    EXPECT_EQ(program.exitCode(), 0);
    const QString errors = QString::fromUtf8(program.readAllStandardError());
    const QRegularExpression progress(QStringLiteral(" Lab appointment restore: (\\d+) of 30000$"),
                                      QRegularExpression::MultilineOption);
    QStringList counts;
    for (const QRegularExpressionMatch &line : progress.globalMatch(errors))
        counts.append(line.captured(1));
    ASSERT_FALSE(counts.isEmpty()) << errors.toStdString();
    EXPECT_LE(counts.size(), seconds + 1) << errors.toStdString();
    EXPECT_EQ(counts.last(), QStringLiteral("30000"));
    EXPECT_EQ(db->rows("SELECT COUNT(*) FROM LabAppointmentsarchive"), Rows{{"30000"}});
}

TEST_P(RunCommand, RunsTheOperationWithoutAWindow) {
    const RunCase &c = GetParam();
    db->exec("INSERT INTO products (barcode, productname, STATUS, storequantity, stockquantity, "
             "startbalstore, startbalpharm) VALUES ('111', 'a', 'A', 5, 6, 7, 8), "
             "('222', 'b', 'D', 5, 6, 7, 8)");
    db->exec("INSERT INTO employeerecords (employeeid, firstname, lastname) VALUES "
             "('D1', 'Neema', 'O''Brien')");
    db->exec("INSERT INTO labappointmentsarchive (patientid, serviceid, servicegroup, cost, "
             "dateprovided, strtime, ptype, docid) VALUES "
             "('P-1', 'T', 'G', 10, '2022-01-01', '08:00', 'OPD', 'D1')");
    QProcess program;
    program.start(QStringLiteral(SC_CONSOLE_BINARY),
                  {"--config", writeConfig(c.reachable), "--run", c.operation});
    ASSERT_TRUE(program.waitForFinished(60000));
    const QString errors = QString::fromUtf8(program.readAllStandardError());
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), c.exitCode) << errors.toStdString();
    if (*c.message) {
        // Log lines begin with a time stamp; the message is the rest of its line.
        const QRegularExpression line(
            QStringLiteral(" %1$").arg(QRegularExpression::escape(QString::fromUtf8(c.message))),
            QRegularExpression::MultilineOption);
        EXPECT_EQ(errors.count(line), 1) << errors.toStdString();
    }
    EXPECT_FALSE(errors.contains(QStringLiteral("stopped"))) << errors.toStdString();
    EXPECT_EQ(db->rows("SELECT barcode, storequantity, stockquantity, startbalstore FROM products "
                       "ORDER BY productid"),
              c.products);
    EXPECT_EQ(db->rows("SELECT PatientId, DoctorName FROM LabAppointmentsarchive"), c.restored);
}

const Rows kUnchangedProducts = {{"111", "5.00", "6.00", "7.00"}, {"222", "5.00", "6.00", "7.00"}};

INSTANTIATE_TEST_SUITE_P(
    Operations, RunCommand,
    ::testing::Values(RunCase{"stock_reset",
                              "stock-reset",
                              true,
                              0,
                              "Done",
                              {{"111", "0.00", "6.00", "0.00"}, {"222", "0.00", "6.00", "0.00"}},
                              {}},
                      RunCase{"cleanup",
                              "cleanup",
                              true,
                              0,
                              "",
                              {{"111", "5.00", "6.00", "7.00"}, {"222", "0.00", "0.00", "7.00"}},
                              {}},
                      RunCase{"lab_restore",
                              "lab-restore",
                              true,
                              0,
                              "",
                              kUnchangedProducts,
                              {{"P-1", "Neema O'Brien"}}},
                      RunCase{"stock_reset_without_server",
                              "stock-reset",
                              false,
                              1,
                              "You are Not Connected To the Server",
                              kUnchangedProducts,
                              {}},
                      RunCase{"lab_restore_without_server",
                              "lab-restore",
                              false,
                              1,
                              "You are Not Connected To the Server",
                              kUnchangedProducts,
                              {}}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace sc
