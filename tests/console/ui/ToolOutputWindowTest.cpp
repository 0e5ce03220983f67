/*
 * Checks the window that shows a command's output: open() shows a top-level window titled with the
 * command and returns the ToolOutput that feeds it. Appended pieces are joined with nothing added
 * between them. finish(true) deletes the window, while finish(false) keeps it until the operator
 * closes it. The loop runs the same steps for a success and for a failure.
 */
#include "ui/ToolOutputWindow.h"

#include <QApplication>
#include <QPointer>
#include <gtest/gtest.h>

namespace sc {
namespace {

// First top-level ToolOutputWindow, or null when none is open.
ToolOutputWindow *openWindow() {
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *window = qobject_cast<ToolOutputWindow *>(widget))
            return window;
    return nullptr;
}

TEST(ToolOutputWindow, ShowsOutputLiveThenClosesOnSuccessAndStaysOnFailure) {
    for (const bool ok : {true, false}) {
        SCOPED_TRACE(ok);
        std::unique_ptr<ToolOutput> output =
            ToolOutputWindow::open(QStringLiteral("mariadb-check --all-databases"), nullptr);
        QPointer<ToolOutputWindow> window = openWindow();
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(window->windowTitle(), QStringLiteral("mariadb-check --all-databases"));
        output->append(QStringLiteral("hospital.products        "));
        output->append(QStringLiteral("OK\nscr.t\n"));
        EXPECT_EQ(window->text(), QStringLiteral("hospital.products        OK\nscr.t\n"));

        output->finish(ok);
        // Runs deferred deletions so that a window removed with deleteLater is gone and the
        // QPointer reads null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(window.isNull(), ok);
        if (!ok) {
            EXPECT_TRUE(window->isVisible());
            window->close(); // as the operator would
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_TRUE(window.isNull());
        }
        // Appending after the window is gone is exercised too; the test reaches its end only if
        // this call returns.
        output->append(QStringLiteral("after the window went"));
    }
}

} // namespace
} // namespace sc
