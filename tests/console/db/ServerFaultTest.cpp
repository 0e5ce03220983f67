#include "console/core/RecordingReporter.h"
#include "db/DatabaseOperations.h"
#include "db/Recordset.h"
#include "support/TestDatabase.h"
#include "support/TestSupport.h"
#include "support/ThrowawayServer.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

namespace sc::test {
namespace {

enum class Fault { Killed, Frozen };

struct FaultCase {
    const char *name;
    Operation op;
    Fault fault;
    friend void PrintTo(const FaultCase &c, std::ostream *os) { *os << c.name; }
};

constexpr int kArchiveRows = 20000;
constexpr int kBarcodes = 3000;
constexpr BatchLimits kBatches{500, std::chrono::milliseconds(250)};

// The server dies or stops answering in the middle of each database operation, on a server of
// the test's own. The operation must end (within the time limits of its connection), say that
// it stopped, and say exactly how many rows stay written.
class ServerFault : public ::testing::TestWithParam<FaultCase> {
protected:
    static void SetUpTestSuite() {
        if (!testDatabaseConfig().isEmpty())
            server = std::make_unique<ThrowawayServer>();
    }
    static void TearDownTestSuite() { server.reset(); }

    void SetUp() override {
        SC_REQUIRE_TEST_DATABASE(config);
        db.emplace(server->config(), QStringLiteral("sc_fault"));
        where = db->settings().database;
        where.connectTimeout = 2;
        where.readTimeout = 2;
    }
    void TearDown() override {
        if (server) {
            server->thaw();
            // A killed server comes back for the next case.
            try {
                server->start();
            } catch (const std::exception &error) {
                ADD_FAILURE() << error.what();
            }
        }
    }

    void fault(Fault kind) {
        if (kind == Fault::Killed)
            server->kill();
        else
            server->freeze();
    }

    // A query on a connection of its own (the fixture's may have died with the server).
    std::string count(const QString &query) {
        Connection cn;
        cn.Open(where);
        Recordset rs;
        rs.Open(query, cn);
        return rs.Fields(QStringLiteral("n")).Value.toString().toStdString();
    }

    static std::unique_ptr<ThrowawayServer> server;
    std::optional<TestDatabase> db;
    Settings::Database where;
};

std::unique_ptr<ThrowawayServer> ServerFault::server;

TEST_P(ServerFault, EndsTheOperationSayingHowManyRowsStayWritten) {
    const FaultCase &c = GetParam();
    db->exec(QStringLiteral("INSERT INTO products (barcode, productname, STATUS, storequantity, "
                            "stockquantity) SELECT CONCAT('B', seq), 'p', 'D', 5, 6 FROM "
                            "seq_1_to_%1")
                 .arg(kBarcodes));
    db->exec(QStringLiteral("INSERT INTO labappointmentsarchive (patientid, serviceid, "
                            "servicegroup, cost, dateprovided, strtime, ptype, docid) SELECT "
                            "CONCAT('P-', seq), 'T', 'G', 10, '2022-01-01', '08:00', 'OPD', NULL "
                            "FROM seq_1_to_%1")
                 .arg(kArchiveRows));
    DatabaseOperations operations(where);
    operations.setBatchLimits(kBatches);
    std::thread faulting;
    std::atomic<int> committed = 0; // as the last progress report said
    if (c.op == Operation::StockReset) {
        // The reset's one statement waits for a row this connection holds: the fault lands
        // while it runs.
        db->exec("START TRANSACTION");
        db->exec("SELECT * FROM products WHERE barcode = 'B1' FOR UPDATE");
    } else {
        // Shortly after the first commit, while the second batch is being written.
        operations.setBetweenRows([&](int done) {
            if (committed.exchange(done) == 0)
                faulting = std::thread([&] {
                    std::this_thread::sleep_for(std::chrono::milliseconds(30));
                    fault(c.fault);
                });
        });
    }
    RecordingReporter reporter;
    QSignalSpy finished(&operations, &DatabaseOperations::finished);
    operations.run(c.op, &reporter);
    if (c.op == Operation::StockReset) {
        const QString waiting = QStringLiteral(
            "SELECT COUNT(*) FROM information_schema.processlist WHERE info LIKE 'UPDATE %'");
        for (int i = 0; i < 1000 && db->rows(waiting) == Rows{{"0"}}; ++i)
            QThread::msleep(10);
        ASSERT_EQ(db->rows(waiting), Rows{{"1"}});
        fault(c.fault);
    }
    const bool ended = finished.wait(60000);
    if (faulting.joinable())
        faulting.join();
    ASSERT_TRUE(ended) << "the operation did not end";
    EXPECT_FALSE(finished.at(0).at(1).toBool());
    ASSERT_EQ(reporter.messages.size(), 1);
    const QString message = reporter.messages.front();
    server->thaw();
    if (c.fault == Fault::Killed)
        server->start();

    if (c.op == Operation::StockReset) {
        EXPECT_TRUE(message.startsWith(QLatin1String("Stock reset stopped: ")))
            << message.toStdString();
        EXPECT_EQ(count("SELECT COUNT(*) AS n FROM products WHERE storequantity <> 0"),
                  std::to_string(kBarcodes));
        return;
    }
    const QRegularExpressionMatch written =
        QRegularExpression(QStringLiteral("stopped.*; (\\d+) of (\\d+) rows were written(, and "
                                          "perhaps the (\\d+) rows after them, whose commit "
                                          "the server did not confirm before the connection "
                                          "was lost)?$"))
            .match(message);
    ASSERT_TRUE(written.hasMatch()) << message.toStdString();
    const int rows = written.captured(1).toInt();
    const int total = c.op == Operation::LabRestore ? kArchiveRows : kBarcodes;
    EXPECT_EQ(written.captured(2).toInt(), total);
    // Committed batches stay; the batch being written when the server went is undone.
    EXPECT_EQ(rows, committed.load()) << message.toStdString();
    EXPECT_LT(rows, total);
    const QString inTable =
        c.op == Operation::LabRestore
            ? QStringLiteral("SELECT COUNT(*) AS n FROM LabAppointmentsarchive")
            : QStringLiteral("SELECT COUNT(*) AS n FROM products WHERE storequantity = 0");
    // A server killed during a commit may have carried it out unconfirmed: the message says
    // so, and the rows are in the table all or none.
    const int inDoubt = written.captured(4).toInt();
    const int inTableRows = std::stoi(count(inTable));
    EXPECT_TRUE(inTableRows == rows || (inDoubt > 0 && inTableRows == rows + inDoubt))
        << inTableRows << " rows in the table; " << message.toStdString();
    EXPECT_TRUE(reporter.progressReports.empty() ||
                std::get<1>(reporter.progressReports.back()) <= rows);
    EXPECT_EQ(reporter.stoppedProgress.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Operations, ServerFault,
    ::testing::Values(FaultCase{"stock_reset_killed", Operation::StockReset, Fault::Killed},
                      FaultCase{"stock_reset_frozen", Operation::StockReset, Fault::Frozen},
                      FaultCase{"cleanup_killed", Operation::CleanUp, Fault::Killed},
                      FaultCase{"cleanup_frozen", Operation::CleanUp, Fault::Frozen},
                      FaultCase{"lab_restore_killed", Operation::LabRestore, Fault::Killed},
                      FaultCase{"lab_restore_frozen", Operation::LabRestore, Fault::Frozen}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ServerFault, AFrozenServerEndsTheConnectAfterItsTimeLimit) {
    server->freeze();
    DatabaseOperations operations(where);
    RecordingReporter reporter;
    QSignalSpy finished(&operations, &DatabaseOperations::finished);
    operations.run(Operation::StockReset, &reporter);
    EXPECT_TRUE(finished.wait(60000));
    EXPECT_EQ(reporter.messages, QStringList{"You are Not Connected To the Server"});
}

} // namespace
} // namespace sc::test
