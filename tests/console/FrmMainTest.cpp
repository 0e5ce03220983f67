/*
 * Checks the main window built from frmMain::shippedDefinition(): its size, colour and title, the
 * geometry and text of its labels, its two timers, the clock tick, the status lines and exit. The
 * fixture gives the window a clock lambda that returns the member now. A test moves time by
 * assigning to now and then calling tick(), which fires Timer2's timeout at once instead of
 * waiting a second. Operations started by a tick are collected in operations.runs, and the tick
 * test compares that list.
 */
#include "frmMain.h"
#include "RecordingOperations.h"
#include "Settings.h"

#include <QLabel>
#include <QTimer>
#include <gtest/gtest.h>

namespace sc {
namespace {

// One row of the label table: the object name that label() looks up, the expected geometry,
// visibility after show(), text, font family and point size.
struct ControlCase {
    const char *name;
    QRect pixels;
    bool visible;
    const char *caption;
    const char *family;
    double points;
};

class FrmMainTest : public ::testing::Test {
protected:
    Settings settings;
    test::RecordingOperations operations;
    QDateTime now = QDateTime(QDate(2026, 12, 12), QTime(18, 4, 0));
    // Declared after settings, operations and now, so those members are built before the window
    // that uses them; the lambda captures this and reads now on every call.
    frmMain window{frmMain::shippedDefinition(), settings, operations, [this] { return now; }};

    QLabel *label(const char *name) {
        return qobject_cast<QLabel *>(window.control(QLatin1String(name)));
    }
    // invokeMethod with a direct connection emits timeout in this thread before it returns, so the
    // labels and operations can be checked straight after tick(). A failed ASSERT_NE only leaves
    // tick(), not the calling test.
    void tick() {
        auto *timer2 = qobject_cast<QTimer *>(window.control(QStringLiteral("Timer2")));
        ASSERT_NE(timer2, nullptr);
        QMetaObject::invokeMethod(timer2, "timeout", Qt::DirectConnection);
    }
};

TEST_F(FrmMainTest, WindowIsFixedWhiteAndTitled) {
    window.show();
    EXPECT_EQ(window.size(), QSize(370, 519));
    EXPECT_EQ(window.minimumSize(), window.maximumSize());
    EXPECT_EQ(window.palette().color(QPalette::Window), QColor(Qt::white));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Server Management"));
    EXPECT_EQ(window.font().family(), QStringLiteral("Century Gothic"));
    EXPECT_DOUBLE_EQ(window.font().pointSizeF(), 11.25);
}

TEST_F(FrmMainTest, ControlsFollowTheDefinition) {
    const ControlCase cases[] = {
        {"lbli", {116, 312, 105, 17}, false, "SERVER INITIALISE", "Century Gothic", 9.75},
        {"lblm", {112, 368, 101, 17}, false, "SERVER BACKUP", "Century Gothic", 9.75},
        {"LBLTIME", {0, 0, 329, 57}, true, "7", "Century Gothic", 36},
        {"s", {25, 168, 267, 30}, true, "SERVER MANAGEMENT", "Century Gothic", 18},
    };
    window.show();
    for (const ControlCase &c : cases) {
        SCOPED_TRACE(c.name);
        QLabel *l = label(c.name);
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->geometry(), c.pixels);
        EXPECT_EQ(l->isVisible(), c.visible);
        EXPECT_EQ(l->text(), QLatin1String(c.caption));
        EXPECT_EQ(l->font().family(), QLatin1String(c.family));
        EXPECT_DOUBLE_EQ(l->font().pointSizeF(), c.points);
        EXPECT_TRUE(l->alignment() & Qt::AlignHCenter);
    }
    // The picture label must be exactly as large as its pixmap, so the image is shown unscaled.
    QLabel *picture = label("ImgComp");
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->geometry(), QRect(80, 80, 172, 87));
    EXPECT_EQ(picture->pixmap().size(), QSize(172, 87));
    EXPECT_FALSE(window.windowIcon().isNull());
}

TEST_F(FrmMainTest, TimersRunEverySecond) {
    for (const char *name : {"Timer1", "Timer2"}) {
        auto *timer = qobject_cast<QTimer *>(window.control(QLatin1String(name)));
        ASSERT_NE(timer, nullptr) << name;
        EXPECT_TRUE(timer->isActive()) << name;
        EXPECT_EQ(timer->interval(), 1000) << name;
    }
}

TEST_F(FrmMainTest, TickShowsTheTimeAndStartsWhatIsDue) {
    now = QDateTime(QDate(2026, 12, 12), QTime(8, 15, 0));
    tick();
    EXPECT_EQ(label("LBLTIME")->text(), QStringLiteral("08:15:00"));
    now = QDateTime(QDate(2026, 12, 12), QTime(20, 15, 0));
    tick();
    EXPECT_EQ(label("LBLTIME")->text(), QStringLiteral("20:15:00"));
    EXPECT_EQ(operations.runs, QList<Operation>{Operation::Repair});
}

TEST_F(FrmMainTest, StatusLinesGoToTheirLabels) {
    window.setStatus(StatusLine::Backup, QStringLiteral("backup text"));
    window.setStatus(StatusLine::Initialise, QStringLiteral("repair text"));
    EXPECT_EQ(label("lblm")->text(), QStringLiteral("backup text"));
    EXPECT_EQ(label("lbli")->text(), QStringLiteral("repair text"));
}

TEST_F(FrmMainTest, ExitClosesEveryOtherWindowThenItself) {
    QWidget other;
    window.show();
    other.show();
    window.exitConsole();
    EXPECT_FALSE(other.isVisible());
    EXPECT_FALSE(window.isVisible());
}

} // namespace
} // namespace sc
