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

} // namespace
} // namespace sc
