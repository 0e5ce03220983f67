/*
 * Runs RepairOperation against a test server. Each parameterised case first either damages the
 * files of a four-row MyISAM scratch table or points the client at a socket nothing listens on. It
 * then swaps the check tool for a recording wrapper and runs the operation with a fixed clock.
 * Afterwards it checks the finished result, a log line, the status line, the notice count and the
 * single output pane the run opens. Two further tests cover a check program that cannot start and
 * one whose output repeats the password.
 */
#include "backup/RepairOperation.h"
#include "console/backup/ToolTestSupport.h"
#include "core/GeneralDate.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <optional>

namespace sc {
namespace {

// What a case does to the scratch table sc_repair_probe.t (MyISAM, four rows) before the
// check and repair runs: the files are changed behind the server's back, as a crash or a
// failing disk would.
enum class Damage { None, TruncatedDataFile, ZeroedIndexFile };

struct RepairCase {
    const char *name;
    Damage damage;
    // Points the tools at a socket with no server, so the tool cannot connect.
    bool serverDown;
    bool ok;
    const char *logged;
};

// Lets gtest name a failing case by its name instead of printing the struct's bytes.
void PrintTo(const RepairCase &c, std::ostream *os) { *os << c.name; }

class RepairOperationTest : public ::testing::TestWithParam<RepairCase> {
protected:
    test::LogCapture log;
    test::RecordingReporter reporter;
    Settings settings;
    // Empty until SetUp connects, so TearDown drops nothing when SetUp stopped early.
    std::optional<test::ServerConnection> db;
    QTemporaryDir scratch;
    // A fixed clock, handed to the operation, so the status line can be compared word for word.
    const QDateTime now = QDateTime(QDate(2026, 3, 2), QTime(8, 15, 0));

    void SetUp() override {
        SC_REQUIRE_TEST_DATABASE(config);
        settings = Settings::load(config);
        db.emplace(settings);
        db->query(QStringLiteral("CREATE DATABASE sc_repair_probe"));
        db->query(QStringLiteral("CREATE TABLE sc_repair_probe.t (id INT NOT NULL, v "
                                 "CHAR(10)) ENGINE=MyISAM"));
        db->query(QStringLiteral("INSERT INTO sc_repair_probe.t VALUES (1, 'a'), (2, "
                                 "'b'), (3, 'c'), (4, 'd')"));
    }

    void TearDown() override {
        if (db)
            db->query(QStringLiteral("DROP DATABASE IF EXISTS sc_repair_probe"));
    }

    void damage(Damage what) {
        if (what == Damage::None)
            return;
        const QString folder =
            db->query(QStringLiteral("SELECT @@datadir")).value(0) + "/sc_repair_probe/";
        // Closed by the server, so that it reads the damaged files when it opens them again.
        db->query(QStringLiteral("FLUSH TABLES sc_repair_probe.t"));
        // After the repair the table must hold only the rows that survive the cut, a to c.
        if (what == Damage::TruncatedDataFile) {
            ASSERT_TRUE(QFile::resize(folder + "t.MYD", 45)); // three of four rows of 15 bytes
        } else {
            QFile index(folder + "t.MYI");
            ASSERT_TRUE(index.open(QIODevice::ReadWrite));
            // Writes zeros over the whole index file at its own size; the table_beyond_repair case
            // expects the repair not to recover from this.
            index.write(QByteArray(int(index.size()), '\0'));
        }
        // Without this check a case could pass with an undamaged table.
        ASSERT_NE(db->lastValue(QStringLiteral("CHECK TABLE sc_repair_probe.t")),
                  QStringLiteral("OK"))
            << "the table is not damaged";
    }
};

TEST_P(RepairOperationTest, JudgesTheOutcomeFromTheReport) {
    const RepairCase &c = GetParam();
    damage(c.damage);
    if (c.serverDown) {
        // A socket path in an empty scratch folder, with port 0, leaves the client nothing to
        // reach, so the log must show the client's "Can't connect".
        settings.tools.socket = scratch.filePath(QStringLiteral("no-server.sock"));
        settings.tools.port = 0;
    }
    // The wrapper records how the real check program is called, so that expectSecretsKept can look
    // at its call as well as the log.
    test::RecordingTool tool(settings.tools.check);
    settings.tools.check = tool.program();

    RepairOperation repair(settings, [this] { return now; });
    QSignalSpy finished(&repair, &RepairOperation::finished);
    ASSERT_NO_FATAL_FAILURE(test::runWithoutWaiting(repair, reporter, finished));

    EXPECT_EQ(finished.first().first().toBool(), c.ok) << log.text().toStdString();
    const QByteArray text = log.text();
    EXPECT_TRUE(text.contains(c.logged)) << text.toStdString();
    EXPECT_EQ(reporter.status.value(StatusLine::Repair),
              (c.ok ? QStringLiteral("Database Has been Initialised Ready to Use at ")
                    : QStringLiteral("Database Check Failed at ")) +
                  generalDateText(now));
    // A failed run raises exactly one notice, and a good one raises none.
    EXPECT_EQ(reporter.notices.size(), c.ok ? 0 : 1);
    EXPECT_TRUE(reporter.messages.isEmpty());
    ASSERT_EQ(reporter.outputs.size(), 1);
    EXPECT_EQ(reporter.outputs.first()->title,
              QStringLiteral("tool --auto-repair --all-databases"));
    EXPECT_EQ(reporter.outputs.first()->finished, 1);
    EXPECT_EQ(reporter.outputs.first()->ok, c.ok);
    // With the server down the tool lists no tables, so the probe table's name is looked for only
    // when the server could be reached.
    if (!c.serverDown) {
        EXPECT_TRUE(reporter.outputs.first()->text.contains(QLatin1String("sc_repair_probe.t")));
    }
    if (c.damage == Damage::TruncatedDataFile) {
        EXPECT_TRUE(reporter.outputs.first()->text.contains(QLatin1String("Repairing tables")));
        // The repaired table keeps the three rows that the truncated data file still held.
        EXPECT_EQ(db->query(QStringLiteral("SELECT v FROM sc_repair_probe.t ORDER BY id")),
                  (QStringList{"a", "b", "c"}));
    }
    test::expectSecretsKept(tool, settings.database.password, text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RepairOperationTest,
    ::testing::Values(
        RepairCase{"all_in_order", Damage::None, false, true, "repair: every table is in order"},
        RepairCase{"damaged_table_repaired", Damage::TruncatedDataFile, false, true,
                   "repair: every table is in order"},
        RepairCase{"table_beyond_repair", Damage::ZeroedIndexFile, false, false,
                   "repair: failed: tables still in error after the repair: sc_repair_probe.t"},
        RepairCase{"server_down", Damage::None, true, false, "Can't connect"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(RepairOperation, ToolThatCannotStartIsShownInAMessageBox) {
    test::LogCapture log;
    test::RecordingReporter reporter;
    Settings settings;
    // A path that does not exist, so the tool cannot start at all; the failure must reach a
    // message box naming the path, not only the output pane.
    settings.tools.check = QStringLiteral("/nonexistent/mariadb-check");
    RepairOperation repair(settings, [] { return QDateTime::currentDateTime(); });
    QSignalSpy finished(&repair, &RepairOperation::finished);
    repair.run(reporter);
    ASSERT_TRUE(test::waitForSignal(finished));
    EXPECT_FALSE(finished.first().first().toBool());
    ASSERT_EQ(reporter.messages.size(), 1);
    EXPECT_TRUE(reporter.messages.first().contains(QLatin1String("/nonexistent/mariadb-check")));
    EXPECT_TRUE(reporter.status.value(StatusLine::Repair)
                    .startsWith(QLatin1String("Database Check Failed at ")));
    EXPECT_FALSE(reporter.outputs.first()->ok);
}

// A tool that repeats the password, split over two writes: neither its live output nor the log
// shows it.
TEST(RepairOperation, PasswordInTheToolsOutputIsMasked) {
    test::LogCapture log;
    test::RecordingReporter reporter;
    Settings settings;
    settings.database.password = QStringLiteral("s3cret-password-4711");
    QTemporaryDir tools;
    // The script reads the password from the option file given as its first argument, prints the
    // first six characters, waits 0.3 s and prints the rest. The password therefore reaches the
    // operation in two pieces. It then writes the whole password to stderr and exits with 1.
    settings.tools.check = test::writeScript(
        tools, QStringLiteral("mariadb-check"),
        QStringLiteral("pw=$(sed -n 's/^password=\"\\(.*\\)\"$/\\1/p' \"${1#--defaults-file=}\")\n"
                       "printf 'out %s' \"$(echo \"$pw\" | cut -c1-6)\"\nsleep 0.3\n"
                       "printf '%s done\\n' \"$(echo \"$pw\" | cut -c7-)\"\n"
                       "echo \"error $pw\" >&2\nexit 1\n"));
    RepairOperation repair(settings, [] { return QDateTime::currentDateTime(); });
    QSignalSpy finished(&repair, &RepairOperation::finished);
    repair.run(reporter);
    ASSERT_TRUE(test::waitForSignal(finished));
    ASSERT_EQ(reporter.outputs.size(), 1);
    const QString shown = reporter.outputs.first()->text;
    // The two pieces are masked as one: eight stars for a twenty-character password, so the mask
    // does not give away the length.
    EXPECT_TRUE(shown.contains(QLatin1String("out ******** done"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QLatin1String("error ********"))) << shown.toStdString();
    EXPECT_FALSE(shown.contains(QLatin1String("s3cret"))) << shown.toStdString();
    EXPECT_TRUE(log.text().contains("exit status 1: error ********")) << log.text().constData();
    EXPECT_FALSE(log.text().contains("s3cret"));
}

} // namespace
} // namespace sc
