#include "app/MaintenanceOperations.h"
#include "console/backup/ToolTestSupport.h"
#include "core/Settings.h"
#include "support/TestSupport.h"
#include "ui/frmMain.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>

namespace sc {
namespace {

// The window as reporter: a failure shows in lblm and in a notice that leaves the window, its
// clock and its schedule, running.
TEST(MaintenanceOperationsTest, ABackupFailureInTheWindowLeavesItLive) {
    SC_REQUIRE_TEST_DATABASE(config);
    QTemporaryDir folder;
    test::LogCapture log;
    Settings settings = Settings::load(config);
    settings.backupFolder = folder.filePath(QStringLiteral("missing"));
    MaintenanceOperations operations(settings);
    frmMain window(frmMain::shippedDefinition(), settings, operations,
                   [] { return QDateTime::currentDateTime(); });
    operations.setReporter(&window);
    window.show();
    QSignalSpy finished(&operations, &Operations::finished);
    operations.run(Operation::Backup, RunRecord::Trigger::Button);
    ASSERT_TRUE(test::waitForSignal(finished));

    EXPECT_TRUE(qobject_cast<QLabel *>(window.control(QStringLiteral("lblm")))
                    ->text()
                    .startsWith(QLatin1String("Back Up Failed ON")));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    const QList<QMessageBox *> notices = window.findChildren<QMessageBox *>();
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices.first()->isVisible());
    EXPECT_TRUE(notices.first()->text().contains(QLatin1String("missing")));
}

// A backup whose dump the server stopped once (a table's definition changed under it, the
// tool's status 3) and which then succeeded: its outcome record counts the retry, and the
// journal keeps what the record says.
TEST(MaintenanceOperationsTest, TheOutcomeOfARetriedBackupCountsItsRetry) {
    SC_REQUIRE_TEST_DATABASE(config);
    QTemporaryDir folder;
    test::LogCapture log;
    Settings settings = Settings::load(config);
    settings.backupFolder = folder.path();
    settings.drill.mode = Settings::Drill::Mode::Off;
    // The tool's --help and the accounts' dump pass; the first dump of the database fails.
    settings.tools.dump = test::writeScript(
        folder, QStringLiteral(".dump"),
        QStringLiteral("[ \"$1\" = --no-defaults ] && exec '%1' \"$@\"\n"
                       "for a; do [ \"$a\" = --system=users ] && exec '%1' \"$@\"; done\n"
                       "[ -e '%2' ] && exec '%1' \"$@\"\n"
                       ": > '%2'\n"
                       "echo 'mariadb-dump: Error 1412: Table definition has changed' >&2\n"
                       "exit 3\n")
            .arg(settings.tools.dump, folder.filePath(QStringLiteral(".failed-once"))));
    test::RecordingReporter reporter;
    MaintenanceOperations operations(settings, &reporter);
    QList<RunRecord> recorded;
    QObject::connect(&operations, &Operations::recorded,
                     [&recorded](const RunRecord &record) { recorded.append(record); });
    QSignalSpy finished(&operations, &Operations::finished);
    operations.run(Operation::Backup, RunRecord::Trigger::Schedule);
    ASSERT_TRUE(test::waitForSignal(finished));
    ASSERT_TRUE(finished.value(0).value(1).toBool()) << log.text().toStdString();
    const auto outcome = std::find_if(recorded.cbegin(), recorded.cend(), [](const RunRecord &r) {
        return r.operation == QLatin1String("backup") && r.event == RunRecord::Event::Outcome;
    });
    ASSERT_NE(outcome, recorded.cend());
    EXPECT_EQ(outcome->retries, 1);
    EXPECT_TRUE(outcome->ok);
}

} // namespace
} // namespace sc
