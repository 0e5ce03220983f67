/*
 * Checks how Mod connects to the hospital server around the stock reset, clean-up and lab restore
 * operations. Each operation, run against a socket that does not exist, reports a single message,
 * changes no rows and leaves cnHospital closed. The same Mod, pointed back at the real server,
 * then connects and does its work. A second test leaves a lab restore stopped by a DatabaseError
 * with both the connection and rsShared still open. It then checks that ConnectServer closes
 * rsShared and opens a new connection, and that a failed reopen throws rather than being reported.
 */
#include "console/core/RecordingReporter.h"
#include "console/db/DatabaseTest.h"
#include "db/DatabaseError.h"
#include "db/LabRestore.h"
#include "db/Mod.h"
#include "db/StockOperations.h"

namespace sc {
namespace {

using namespace test;

// A server that is not there: its socket does not exist.
Settings::Database unreachable(Settings::Database server) {
    server.socket = QStringLiteral("/nonexistent/server-console-test/mysqld.sock");
    return server;
}

// Asks the server for the id of this connection, so that two opens can be told apart even though
// both report adStateOpen.
QString connectionId(Connection &connection) {
    Recordset rs;
    rs.Open(QStringLiteral("SELECT CONNECTION_ID() AS id"), connection);
    return rs.Fields(QStringLiteral("id")).Value.toString();
}

// One operation under test. Its name names the instantiated test and is what PrintTo shows in
// failure output; run returns whether the operation finished.
struct OperationCase {
    const char *name;
    bool (*run)(Mod &, Reporter &);
    friend void PrintTo(const OperationCase &c, std::ostream *os) { *os << c.name; }
};

class NotConnected : public DatabaseTest, public ::testing::WithParamInterface<OperationCase> {};

TEST_P(NotConnected, SaysSoOnceAndStopsThenTheNextRunConnectsAgain) {
    db->exec("INSERT INTO products (barcode, productname, STATUS, storequantity) VALUES "
             "('111', 'a', 'D', 5)");
    db->exec("INSERT INTO labappointmentsarchive (patientid, serviceid, servicegroup, cost, "
             "dateprovided, strtime, ptype) VALUES ('P-1', 'T', 'G', 10, '2022-01-01', '08:00', "
             "'OPD')");
    // Takes the stock quantities and the restored patient ids together, so an equal pair after a
    // failed run means that no operation wrote anything.
    const auto snapshot = [&] {
        return std::pair(db->rows("SELECT storequantity FROM products"),
                         db->rows("SELECT PatientId FROM LabAppointmentsarchive"));
    };
    const auto before = snapshot();
    Mod mod(unreachable(db->settings().database));
    RecordingReporter reporter;
    // A connection that cannot be made is reported, not thrown: the run returns false with exactly
    // one message.
    EXPECT_FALSE(GetParam().run(mod, reporter));
    EXPECT_EQ(reporter.messages, QStringList{"You are Not Connected To the Server"});
    EXPECT_EQ(mod.cnHospital.State(), adStateClosed);
    EXPECT_EQ(snapshot(), before);

    // The same Mod object is used, now aimed at the real server, so a failed connect must leave
    // nothing behind that blocks the next run.
    mod.server = db->settings().database;
    reporter.messages.clear();
    EXPECT_TRUE(GetParam().run(mod, reporter));
    EXPECT_NE(snapshot(), before);
    EXPECT_EQ(mod.cnHospital.State(), adStateClosed);
    // Any message after a successful run must be "Done"; a run that reports nothing passes as
    // well.
    for (const QString &message : reporter.messages)
        EXPECT_EQ(message, "Done");
}

INSTANTIATE_TEST_SUITE_P(Operations, NotConnected,
                         ::testing::Values(OperationCase{"stock_reset", stockReset},
                                           OperationCase{"clean_up", cleanUpDiscontinued},
                                           OperationCase{"lab_restore", restoreLabAppointments}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(DatabaseTest, AfterAnOperationStoppedHalfWayTheNextConnectReopensUntrapped) {
    db->exec("INSERT INTO labappointmentsarchive (patientid, serviceid, servicegroup, cost, "
             "dateprovided, strtime, ptype) VALUES (NULL, 'T', 'G', 10, '2022-01-01', '08:00', "
             "'OPD')");
    Mod mod(db->settings().database);
    RecordingReporter reporter;
    // The archive row with a Null patientid stops the restore partway, leaving cnHospital and
    // rsShared open.
    EXPECT_THROW(restoreLabAppointments(mod, reporter), DatabaseError);
    ASSERT_EQ(mod.cnHospital.State(), adStateOpen);
    ASSERT_EQ(mod.rsShared.State(), adStateOpen);
    const QString stoppedConnection = connectionId(mod.cnHospital);

    // ConnectServer on a Mod left open closes the shared recordset and opens a fresh connection
    // instead of reusing the stopped one.
    EXPECT_TRUE(mod.ConnectServer(reporter));
    EXPECT_EQ(mod.cnHospital.State(), adStateOpen);
    EXPECT_EQ(mod.rsShared.State(), adStateClosed);
    EXPECT_NE(connectionId(mod.cnHospital), stoppedConnection);

    // Reopening is not trapped: its failure is the operation's error, not the message.
    mod.server.password += QStringLiteral("-wrong");
    EXPECT_THROW(mod.ConnectServer(reporter), DatabaseError);
    // The wrong password reaches the caller as a DatabaseError and adds no "Not Connected"
    // message.
    EXPECT_TRUE(reporter.messages.empty());
}

} // namespace
} // namespace sc
