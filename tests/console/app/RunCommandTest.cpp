/*
 * Runs the console binary as a separate process against the test database and checks its exit
 * code, its output and the table contents afterwards. RunCommandTest writes a settings file into a
 * per-test temporary folder, and run() starts the program with it. The TEST_F cases cover the undo
 * command, the part file a killed clean-up leaves, and progress logging. The parameterised
 * RunCommand suite sends each RunCase through one operation and compares the resulting rows.
 */
#include "console/db/DatabaseTest.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>

namespace sc {
namespace {

using namespace test;

// One row of the parameter table: which operation to run, whether the server is reachable, and the
// exit code, message and rows expected afterwards.
struct RunCase {
    const char *name;
    const char *operation;
    bool reachable;
    int exitCode;
    const char *message; // a line of stderr that must appear exactly once, or empty
    Rows products;       // afterwards: barcode, storequantity, stockquantity, startbalstore
    Rows restored;       // afterwards: PatientId, DoctorName
    // Lets googletest print only the case name, not the raw bytes of the struct, when a case
    // fails.
    friend void PrintTo(const RunCase &c, std::ostream *os) { *os << c.name; }
};

class RunCommandTest : public DatabaseTest {
protected:
    // A settings file for the program: the test's database, or a server that is not there.
    // With a backup folder, where the operations that change data keep their undo records.
    QString writeConfig(bool reachable, bool backupFolder = true) {
        // Connection values of the test database from the base fixture, copied into the file the
        // program reads.
        const Settings::Database &server = db->settings().database;
        const QString path = dir.filePath("server-console.conf");
        QSettings ini(path, QSettings::IniFormat);
        ini.setValue("database/host", server.host);
        ini.setValue("database/port", server.port);
        // When unreachable, the socket points to a path in the temporary folder where nothing
        // listens, so the program's connection fails and no data changes.
        ini.setValue("database/socket",
                     reachable ? server.socket : dir.filePath("no-server/mysqld.sock"));
        ini.setValue("database/name", server.name);
        ini.setValue("database/user", server.user);
        ini.setValue("database/password", server.password);
        // The log goes into the temporary folder, where the killed-run test reads it after the
        // program ends.
        ini.setValue("log/file", dir.filePath("server-console.log"));
        if (backupFolder) {
            // The folder is created first, so the program is given a path that exists.
            QDir().mkpath(dir.filePath("backups"));
            ini.setValue("backup/folder", dir.filePath("backups"));
        }
        // Writes the file now so that it exists on disk for setPermissions below and before any
        // program reads it.
        ini.sync();
        // Limits the file, which holds the database password, to its owner.
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        return path;
    }

    // Runs the program with arguments; its exit code and stdout and stderr together.
    std::pair<int, QString> run(const QStringList &arguments) {
        QProcess program;
        // Merged channels put stdout and stderr into the one stream that readAll returns. The
        // parameterised test needs stderr alone, so it starts its own QProcess.
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.start(QStringLiteral(SC_CONSOLE_BINARY), arguments);
        // A timeout fails the expectation, but the call still returns whatever exit code and
        // output there are.
        EXPECT_TRUE(program.waitForFinished(60000));
        return {program.exitCode(), QString::fromUtf8(program.readAll())};
    }

    // Removed with the fixture, so each test starts with a fresh config, log and backup folder.
    QTemporaryDir dir;
};

// The stock reset, then its undo from the command line: listed, undone once, the products as
// before; without a backup folder the reset has no place for its record and changes nothing.
TEST_F(RunCommandTest, UndoPutsBackTheNewestRunOnceFromTheCommandLine) {
    db->exec("INSERT INTO products (barcode, productname, STATUS, storequantity, stockquantity, "
             "startbalstore, startbalpharm) VALUES ('111', 'a', 'A', 5, 6, 7, 8)");
    const Rows before =
        db->rows("SELECT storequantity, startbalstore, startbalpharm FROM products");
    // The first run has no backup folder. The reset must refuse and leave the three quantities as
    // they were.
    const auto [refused, why] = run({"--config", writeConfig(true, false), "--run", "stock-reset"});
    EXPECT_EQ(refused, 1);
    EXPECT_TRUE(why.contains("the undo record cannot be written: no backup folder is set"))
        << why.toStdString();
    EXPECT_EQ(db->rows("SELECT storequantity, startbalstore, startbalpharm FROM products"), before);

    const QString config = writeConfig(true);
    // A wrong undo setting decides nothing on its own: the reset does not start.
    QSettings(config, QSettings::IniFormat).setValue("undo/required", "maybe");
    const auto [wrong, named] = run({"--config", config, "--run", "stock-reset"});
    EXPECT_EQ(wrong, 1);
    EXPECT_TRUE(named.contains("stock-reset: failed: ") && named.contains("undo/required='maybe'"))
        << named.toStdString();
    EXPECT_EQ(db->rows("SELECT storequantity, startbalstore, startbalpharm FROM products"), before);
    // Removed so that the following runs use the program's own undo setting.
    QSettings(config, QSettings::IniFormat).remove("undo/required");

    // A reset with a backup folder succeeds and leaves the record that the list shows next.
    EXPECT_EQ(run({"--config", config, "--run", "stock-reset"}).first, 0);
    const auto [listed, list] = run({"--config", config, "--run", "undo", "--list"});
    EXPECT_EQ(listed, 0);
    // The whole output must be exactly one line: a record id ending in -stock-reset, the
    // operation, one more field, 1 rows (the single product) and not undone.
    EXPECT_TRUE(QRegularExpression(
                    QStringLiteral("^\\S+-stock-reset  stock-reset  \\S+  1 rows  not undone\n$"))
                    .match(list)
                    .hasMatch())
        << list.toStdString();
    const auto [undone, outcome] = run({"--config", config, "--run", "undo"});
    EXPECT_EQ(undone, 0) << outcome.toStdString();
    EXPECT_TRUE(outcome.contains(": 1 rows restored")) << outcome.toStdString();
    EXPECT_EQ(db->rows("SELECT storequantity, startbalstore, startbalpharm FROM products"), before);
    // A second undo finds nothing left and exits 1. The list then marks the record as undone.
    const auto [again, none] = run({"--config", config, "--run", "undo"});
    EXPECT_EQ(again, 1);
    EXPECT_TRUE(none.contains("there is no undo record left to undo")) << none.toStdString();
    EXPECT_TRUE(run({"--config", config, "--run", "undo", "--list"}).second.contains(" undone "));
}

// A console killed while its clean-up runs: batches were committed, its undo record is still a
// part file. The next start keeps that part as an interrupted record, and its undo gives back
// exactly the rows the killed run changed.
TEST_F(RunCommandTest, TheRecordOfAKilledRunIsKeptAtTheNextStartAndUndone) {
    // seq_1_to_40000 yields 1 to 40000. Even numbers get STATUS 'D', so 20,000 products are
    // candidates for the clean-up.
    db->exec("INSERT INTO products (barcode, productname, STATUS, storequantity, stockquantity) "
             "SELECT CONCAT('B', seq), 'p', IF(seq % 2 = 0, 'D', 'A'), seq % 9 + 1, seq % 5 + 1 "
             "FROM seq_1_to_40000");
    // Every fourth barcode, 10,000 in all, gets a sale row in pharmacycash.
    db->exec("INSERT INTO pharmacycash (barcode, quantity, amount, saledate) SELECT CONCAT('B', "
             "seq), 1, seq, '2026-12-01 09:00:00' FROM seq_1_to_40000 WHERE seq % 4 = 0");
    // One checksum per table, so comparing before and after covers every row of both tables
    // without listing them.
    const QString tables = QStringLiteral("CHECKSUM TABLE products, pharmacycash");
    const Rows before = db->rows(tables);
    const QString config = writeConfig(true);
    const QDir undo(dir.filePath("backups/undo"));
    // Part files in the undo folder, hidden ones included. This is re-read on each call as the run
    // writes.
    const auto parts = [&] { return undo.entryList({"*.part"}, QDir::Files | QDir::Hidden); };
    QProcess console;
    console.start(QStringLiteral(SC_CONSOLE_BINARY), {"--config", config, "--run", "cleanup"});
    ASSERT_TRUE(console.waitForStarted());
    // Killed once its record holds a few batches (each batch's rows are written before it
    // commits, so all but the latest are committed): a tenth of the 30,000 rows.
    while (console.state() == QProcess::Running &&
           (parts().isEmpty() || QFileInfo(undo.filePath(parts().value(0))).size() < 150000))
        QThread::msleep(5);
    // While the run lives, another console's start leaves its part file alone.
    const auto [early, none] = run({"--config", config, "--run", "undo"});
    EXPECT_EQ(early, 1);
    EXPECT_TRUE(none.contains("there is no undo record left to undo")) << none.toStdString();
    // The clean-up must still be running, so the kill really interrupts it. If it already ended,
    // the test stops here.
    ASSERT_EQ(console.state(), QProcess::Running) << "the clean-up ended before it was killed";
    console.kill();
    ASSERT_TRUE(console.waitForFinished(10000));
    // The kill must leave exactly one part file behind.
    ASSERT_EQ(parts().size(), 1);
    // At least one 'D' product with storequantity 0 shows that a batch was committed, so the undo
    // has changes to restore.
    ASSERT_EQ(db->rows("SELECT COUNT(*) > 0 FROM products WHERE STATUS = 'D' AND storequantity = "
                       "0"),
              Rows{{"1"}})
        << "no batch was committed before the kill";

    // This new start takes the part file as the interrupted record, and its undo must bring both
    // checksums back to their first values.
    const auto [undone, outcome] = run({"--config", config, "--run", "undo"});
    EXPECT_EQ(undone, 0) << outcome.toStdString();
    EXPECT_EQ(db->rows(tables), before);
    EXPECT_TRUE(parts().isEmpty());
    const QString list = run({"--config", config, "--run", "undo", "--list"}).second;
    EXPECT_TRUE(list.contains(" undone ") && list.contains("its run was killed"))
        << list.toStdString();
    QFile log(dir.filePath("server-console.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // The log line written when that start kept the part file.
    EXPECT_TRUE(log.readAll().contains("are kept as the interrupted undo record"));
}

// Adds the RunCase parameter to the fixture for TEST_P and INSTANTIATE_TEST_SUITE_P.
class RunCommand : public RunCommandTest, public ::testing::WithParamInterface<RunCase> {};

TEST_F(RunCommandTest, ALongRestoreLogsItsProgressAtMostOnceASecondAndItsEnd) {
    // 30,000 archive rows with a NULL docid give the restore enough work to log progress more than
    // once.
    db->exec("INSERT INTO labappointmentsarchive (patientid, serviceid, servicegroup, cost, "
             "dateprovided, strtime, ptype, docid) SELECT CONCAT('P-', seq), 'T', 'G', 10, "
             "'2022-01-01', '08:00', 'OPD', NULL FROM seq_1_to_30000");
    QProcess program;
    QElapsedTimer run;
    run.start();
    program.start(QStringLiteral(SC_CONSOLE_BINARY),
                  {"--config", writeConfig(true), "--run", "lab-restore"});
    ASSERT_TRUE(program.waitForFinished(120000));
    // Whole seconds, truncated. For example, 2.7 s gives 2, and the check below then allows at
    // most 3 progress lines.
    const qint64 seconds = run.elapsed() / 1000;
    EXPECT_EQ(program.exitCode(), 0);
    const QString errors = QString::fromUtf8(program.readAllStandardError());
    // With the multiline option, $ ends each line. The leading space follows the time stamp, and
    // the capture is the count done so far.
    const QRegularExpression progress(QStringLiteral(" Lab appointment restore: (\\d+) of 30000$"),
                                      QRegularExpression::MultilineOption);
    QStringList counts;
    for (const QRegularExpressionMatch &line : progress.globalMatch(errors))
        counts.append(line.captured(1));
    ASSERT_FALSE(counts.isEmpty()) << errors.toStdString();
    EXPECT_LE(counts.size(), seconds + 1) << errors.toStdString();
    // The last progress line must report all 30,000 rows, which is the end of the restore.
    EXPECT_EQ(counts.last(), QStringLiteral("30000"));
    EXPECT_EQ(db->rows("SELECT COUNT(*) FROM LabAppointmentsarchive"), Rows{{"30000"}});
}

TEST_P(RunCommand, RunsTheOperationWithoutAWindow) {
    const RunCase &c = GetParam();
    // Two products, one 'A' and one 'D', show which rows each operation touches.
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
    // An empty message has a zero first character and skips this check.
    if (*c.message) {
        // Log lines begin with a time stamp; the message is the rest of its line.
        const QRegularExpression line(
            QStringLiteral(" %1$").arg(QRegularExpression::escape(QString::fromUtf8(c.message))),
            QRegularExpression::MultilineOption);
        EXPECT_EQ(errors.count(line), 1) << errors.toStdString();
    }
    // No run may report that it stopped, whatever its exit code.
    EXPECT_FALSE(errors.contains(QStringLiteral("stopped"))) << errors.toStdString();
    EXPECT_EQ(db->rows("SELECT barcode, storequantity, stockquantity, startbalstore FROM products "
                       "ORDER BY productid"),
              c.products);
    EXPECT_EQ(db->rows("SELECT PatientId, DoctorName FROM LabAppointmentsarchive"), c.restored);
}

// Expected rows when no product changes, with quantities as two-decimal strings as the query
// returns them.
const Rows kUnchangedProducts = {{"111", "5.00", "6.00", "7.00"}, {"222", "5.00", "6.00", "7.00"}};

// Stock reset zeroes storequantity and startbalstore of both products. Cleanup zeroes
// storequantity and stockquantity of the 'D' product only. Lab restore fills in the doctor's name.
// Without a server, both operations exit 1 with the message and change nothing. The lambda names
// each instance after its case.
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
