// The interception of windows: when procedures run against the window's own handling, stacked
// stubs, and release in any order and at any time.

#include "MessageInterception.h"
#include "ButtonTestSupport.h"

#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>

namespace vx {
namespace {

using Log = QStringList;

// Names only the five event types the tests watch; any other type gives an empty string, which
// Window::event uses to skip logging.
QString nameOf(QEvent::Type type) {
    switch (type) {
    case QEvent::MouseMove:
        return QStringLiteral("MouseMove");
    case QEvent::Leave:
        return QStringLiteral("Leave");
    case QEvent::MouseButtonPress:
        return QStringLiteral("Press");
    case QEvent::WindowActivate:
        return QStringLiteral("WindowActivate");
    case QEvent::WindowDeactivate:
        return QStringLiteral("WindowDeactivate");
    default:
        return {};
    }
}

// A window that notes its own handling of the events the tests watch.
class Window : public QWidget {
public:
    // Mouse tracking is on so moves reach the window without a held button, which the move tests
    // need.
    Window(Log &log, const char *name, QWidget *parent = nullptr)
        : QWidget(parent), log_(log), name_(QLatin1String(name)) {
        setMouseTracking(true);
    }

protected:
    // The entry is written before QWidget::event runs, so "child MouseMove" marks the start of the
    // window's own handling and any after-procedure's entry lands behind it.
    bool event(QEvent *event) override {
        if (const QString type = nameOf(event->type()); !type.isEmpty())
            log_ << QStringLiteral("%1 %2").arg(name_, type);
        return QWidget::event(event);
    }
    // Taken here: no mouse event goes on to the parent.
    void mouseMoveEvent(QMouseEvent *) override {}
    void mousePressEvent(QMouseEvent *) override {}

private:
    Log &log_;
    QString name_;
};

// The procedure logs who ran, whether before or after, and the event's name, then sets handled to
// the given value; it keeps log by reference, so log must outlive the interception.
MessageInterception::Proc recorder(Log &log, const char *who, bool handle = false) {
    return [&log, who, handle](bool before, bool &handled, QWidget *, QEvent::Type type) {
        log << QStringLiteral("%1 %2 %3")
                   .arg(QLatin1String(who), before ? "before" : "after", nameOf(type));
        handled = handle;
    };
}

// A shown, active form with a child window in its middle; the pointer on the form.
struct Scene {
    // Declared first, so it is built before the two windows that hold references to it and
    // destroyed after them.
    Log log;
    Window form{log, "form"};
    // Owned by the form through its parent, and deleted with it.
    Window *child = new Window(log, "child", &form);
    // A separate top-level window, used only to take the activation from the form.
    QWidget other;

    // The child covers x 40 to 79 and y 20 to 59 of the form, so (60, 40) is inside it while (2,
    // 2) and (4, 4) lie on the form alone.
    Scene() {
        form.resize(120, 80);
        child->setGeometry(40, 20, 40, 40);
        activate(form);
        moveTo(QPoint(2, 2));
        log.clear();
    }

    static void activate(QWidget &window) {
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitFor([&] { return window.isActiveWindow(); }));
    }
    void moveTo(QPoint point) { QTest::mouseMove(form.windowHandle(), point); }
    void moveIntoChild() { moveTo(QPoint(60, 40)); }
    void pressInChild() { QTest::mousePress(form.windowHandle(), Qt::LeftButton, {}, {60, 40}); }
};

// The form is intercepted here only for activation: the child's after-procedures follow its own
// entries, and the form's MouseMove, not watched, gets none.
TEST(MessageInterception, AfterListProceduresRunOnceTheWindowHasHandledTheEvent) {
    Scene scene;
    MessageInterception interception(recorder(scene.log, "proc"));
    interception.interceptWindow(scene.child);
    interception.interceptWindow(&scene.form);
    interception.watchMessage(scene.child, QEvent::MouseMove, MessageInterception::kAfter);
    interception.watchMessage(scene.child, QEvent::Leave, MessageInterception::kAfter);
    interception.watchMessage(&scene.form, QEvent::WindowActivate, MessageInterception::kAfter);
    interception.watchMessage(&scene.form, QEvent::WindowDeactivate, MessageInterception::kAfter);

    scene.moveIntoChild();
    scene.moveTo(QPoint(4, 4));
    EXPECT_EQ(scene.log, (Log{"child MouseMove", "proc after MouseMove", "child Leave",
                              "proc after Leave", "form MouseMove"}));
    scene.log.clear();

    // Activating the other window deactivates the form, and activating the form again gives one
    // deactivate and one activate.
    scene.activate(scene.other);
    scene.activate(scene.form);
    // The form passes both on to its child as part of its own handling.
    scene.log.removeAll(QStringLiteral("child WindowDeactivate"));
    scene.log.removeAll(QStringLiteral("child WindowActivate"));
    EXPECT_EQ(scene.log, (Log{"form WindowDeactivate", "proc after WindowDeactivate",
                              "form WindowActivate", "proc after WindowActivate"}));
}

// Run twice: when the event is passed on, the procedure's entry comes before the child's own
// press; when handled, the child never sees the press.
TEST(MessageInterception, BeforeListProceduresRunFirstAndMayHandleTheEvent) {
    for (const bool handle : {false, true}) {
        SCOPED_TRACE(handle ? "handled" : "passed on");
        Scene scene;
        MessageInterception interception(recorder(scene.log, "proc", handle));
        interception.interceptWindow(scene.child);
        interception.watchMessage(scene.child, QEvent::MouseButtonPress,
                                  MessageInterception::kBefore);
        scene.moveIntoChild();
        scene.log.clear();

        scene.pressInChild();
        const Log expected =
            handle ? Log{"proc before Press"} : Log{"proc before Press", "child Press"};
        EXPECT_EQ(scene.log, expected);
        // Ends the press so the left button is not left held as the next scene starts.
        QTest::mouseRelease(scene.form.windowHandle(), Qt::LeftButton, {}, {60, 40});
    }
}

// The after watch given twice still yields one after call, and the before flag adds one call ahead
// of the child's handling.
TEST(MessageInterception, OneMessageOnBothListsReachesTheProcedureTwice) {
    Scene scene;
    MessageInterception interception(recorder(scene.log, "proc"));
    interception.interceptWindow(scene.child);
    interception.watchMessage(scene.child, QEvent::MouseMove,
                              MessageInterception::kBefore | MessageInterception::kAfter);
    interception.watchMessage(scene.child, QEvent::MouseMove, MessageInterception::kAfter);

    scene.moveIntoChild();
    EXPECT_EQ(scene.log, (Log{"proc before MouseMove", "child MouseMove", "proc after MouseMove"}));
}

class StackedStubs : public ::testing::TestWithParam<bool> {};

// Both interceptions stub the child; the one installed later runs its after-procedure first, so
// "second" precedes "first".
TEST_P(StackedStubs, ReleaseInAnyOrderKeepsTheOthersWorking) {
    const bool firstInstalledFirst = GetParam();
    Scene scene;
    MessageInterception first(recorder(scene.log, "first"));
    MessageInterception second(recorder(scene.log, "second"));
    for (MessageInterception *interception : {&first, &second}) {
        interception->interceptWindow(scene.child);
        interception->watchMessage(scene.child, QEvent::MouseMove, MessageInterception::kAfter);
    }
    scene.moveIntoChild();
    EXPECT_EQ(scene.log,
              (Log{"child MouseMove", "second after MouseMove", "first after MouseMove"}));

    MessageInterception &releasedFirst = firstInstalledFirst ? first : second;
    const char *left = firstInstalledFirst ? "second" : "first";
    // The second release of the same interception finds nothing left of it on the child and
    // returns false.
    EXPECT_TRUE(releasedFirst.releaseWindow(scene.child));
    EXPECT_FALSE(releasedFirst.releaseWindow(scene.child));
    scene.log.clear();
    // 61 rather than 60, so the pointer really moves and a new MouseMove arrives; the remaining
    // interception still reports it.
    scene.moveTo(QPoint(61, 40));
    EXPECT_EQ(scene.log, (Log{"child MouseMove", QStringLiteral("%1 after MouseMove").arg(left)}));

    (firstInstalledFirst ? second : first).releaseAllWindows();
    scene.log.clear();
    // After releasing everything, only the child's own handling is logged.
    scene.moveTo(QPoint(62, 40));
    EXPECT_EQ(scene.log, Log{"child MouseMove"});
}

// Gives the two runs readable names instead of the parameter's index.
INSTANTIATE_TEST_SUITE_P(EitherOrder, StackedStubs, ::testing::Bool(), [](const auto &info) {
    return info.param ? std::string("FirstInstalledFirst") : std::string("LastInstalledFirst");
});

TEST(MessageInterception, InterceptingAWindowTwiceStacksTwoStubs) {
    Scene scene;
    MessageInterception interception(recorder(scene.log, "proc"));
    // interceptWindow returns the index of the stub it installs: 0, then 1 for the same window.
    EXPECT_EQ(interception.interceptWindow(scene.child), 0);
    EXPECT_EQ(interception.interceptWindow(scene.child), 1);
    // The watch goes to the newest stub, so releasing that one leaves the older, unwatched stub
    // and the move is logged by the child alone.
    interception.watchMessage(scene.child, QEvent::MouseMove, MessageInterception::kAfter);
    EXPECT_TRUE(interception.releaseWindow(scene.child)) << "the newest, which watches";
    scene.moveIntoChild();
    EXPECT_EQ(scene.log, Log{"child MouseMove"});

    EXPECT_TRUE(interception.releaseWindow(scene.child));
    EXPECT_FALSE(interception.releaseWindow(scene.child));
    EXPECT_EQ(interception.interceptWindow(&scene.form), 1)
        << "free entries are reused, newest first";
}

// The procedure resets the unique_ptr that owns its own interception while it is running; the move
// still reaches the other interception's procedure after it, and ending ends as null.
TEST(MessageInterception, AProcedureMayEndItsOwnInterception) {
    Scene scene;
    MessageInterception other(recorder(scene.log, "other"));
    other.interceptWindow(scene.child);
    other.watchMessage(scene.child, QEvent::MouseMove, MessageInterception::kAfter);
    std::unique_ptr<MessageInterception> ending;
    ending = std::make_unique<MessageInterception>([&](bool, bool &, QWidget *, QEvent::Type) {
        scene.log << QStringLiteral("ending");
        ending.reset();
    });
    ending->interceptWindow(scene.child);
    ending->watchMessage(scene.child, QEvent::MouseMove, MessageInterception::kAfter);

    scene.moveIntoChild();
    EXPECT_EQ(ending, nullptr);
    EXPECT_EQ(scene.log, (Log{"child MouseMove", "ending", "other after MouseMove"}));
}

// A watched, intercepted window is deleted before any release; the child's release still succeeds
// and releaseAllWindows then completes.
TEST(MessageInterception, AWindowMayGoFirst) {
    Scene scene;
    MessageInterception interception(recorder(scene.log, "proc"));
    auto *window = new Window(scene.log, "window", &scene.form);
    interception.interceptWindow(window);
    interception.watchMessage(window, QEvent::Leave, MessageInterception::kAfter);
    interception.interceptWindow(scene.child);
    delete window;
    EXPECT_TRUE(interception.releaseWindow(scene.child));
    interception.releaseAllWindows();
}

// watchMessage throws std::invalid_argument for a window that is not intercepted and for Paint on
// the after list, while Paint on the before list is accepted.
TEST(MessageInterception, RefusesWhatItCannotWatch) {
    Scene scene;
    MessageInterception interception(recorder(scene.log, "proc"));
    EXPECT_THROW(
        interception.watchMessage(scene.child, QEvent::MouseMove, MessageInterception::kAfter),
        std::invalid_argument)
        << "not intercepted";
    interception.interceptWindow(scene.child);
    EXPECT_THROW(interception.watchMessage(scene.child, QEvent::Paint, MessageInterception::kAfter),
                 std::invalid_argument)
        << "Qt announces no end of a paint's handling";
    EXPECT_NO_THROW(
        interception.watchMessage(scene.child, QEvent::Paint, MessageInterception::kBefore));
}

} // namespace
} // namespace vx
