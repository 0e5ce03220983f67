// What a form hears from a vxbutton for whole gestures: clicks, double clicks, keys held and
// repeated, the arrows, the access key and the container's Enter and Esc.

#include "ButtonTestSupport.h"
#include "InteractionBench.h"
#include "ParentSite.h"
#include "VxButtonAccess.h"

#include <QApplication>
#include <QShortcutEvent>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace vx {
namespace {

using namespace test;

// Delivers an Alt shortcut straight to the button with id 1, without a key press or a registered
// shortcut.
void sendAccessKey(VxButton &button, const QKeySequence &key) {
    QShortcutEvent event(key, 1);
    QCoreApplication::sendEvent(&button, &event);
}

// A dynamic_cast on a reference throws std::bad_cast if the site is not a ParentSite.
ParentSite &siteOf(VxButton &button) { return dynamic_cast<ParentSite &>(button.site()); }

// A focusable widget of the form that takes no keys of its own.
QWidget &addPlainField(InteractionBench &bench) {
    auto *field = new QWidget(&bench.form());
    field->setFocusPolicy(Qt::StrongFocus);
    field->setGeometry(0, 0, 10, 10);
    field->show();
    field->setFocus();
    return *field;
}

TEST(VxButtonEventOrder, ASingleClick) {
    InteractionBench bench;
    bench.moveTo(bench.inside());
    // Events read as name(button mask, shift mask, x, y). This move has no button and no shift at
    // (29,11).
    EXPECT_EQ(bench.events(), (QStringList{"MouseMove(0,0,29,11)", "MouseEnter"}));
    EXPECT_EQ(bench.button().state().drawingState, DrawingState::Hot);
    bench.clearEvents();

    bench.click(bench.inside());
    // Click comes between MouseDown and MouseUp, and the press gives the button focus.
    EXPECT_EQ(bench.events(), (QStringList{"MouseDown(1,0,29,11)", "Click", "MouseUp(1,0,29,11)"}));
    EXPECT_EQ(bench.button().state().drawingState, DrawingState::Pressed)
        << "drawn Pressed until the next move";
    EXPECT_TRUE(bench.button().hasFocus());
}

TEST(VxButtonEventOrder, ADoubleClickClicksTwiceAndLeavesValueAsItWas) {
    for (const bool checkBoxMode : {false, true}) {
        SCOPED_TRACE(checkBoxMode ? "check-box mode" : "push button");
        InteractionBench bench;
        VxButton &button = bench.button();
        button.setCheckBoxMode(checkBoxMode);
        bench.moveTo(bench.inside());
        bench.clearEvents();
        QList<bool> valueAtClick;
        QObject::connect(&button, &VxButton::Click, [&] { valueAtClick << button.Value(); });

        bench.doubleClick(bench.inside());
        EXPECT_EQ(bench.names(), (QStringList{"MouseDown", "Click", "MouseUp", "MouseDown",
                                              "DblClick", "Click", "MouseUp"}));
        EXPECT_FALSE(button.Value());
        if (checkBoxMode) {
            // A double click is two clicks, so check-box mode toggles twice: true at the first
            // Click and false at the second, leaving Value false.
            EXPECT_EQ(valueAtClick, (QList<bool>{true, false}));
        }
        EXPECT_EQ(QWidget::mouseGrabber(), nullptr) << "the double click's capture is released";
    }
}

TEST(VxButtonEventOrder, PressInsideAndReleaseOutsideDoesNotClick) {
    InteractionBench bench;
    bench.moveTo(bench.inside());
    bench.press(bench.inside());
    bench.clearEvents();

    bench.release(bench.outside());
    // The release comes with a move over the form: the control, holding the pointer, hears
    // that the pointer is elsewhere, and its window's handling of the move enters it again.
    EXPECT_EQ(bench.names(),
              (QStringList{"MouseLeave", "MouseMove", "MouseEnter", "MouseUp", "MouseLeave"}));
    // The release outside raises no Click, and the button goes back to Normal.
    EXPECT_EQ(bench.button().state().drawingState, DrawingState::Normal);
}

TEST(VxButtonEventOrder, TheRightButtonOnlyRaisesMouseUp) {
    InteractionBench bench;
    bench.moveTo(bench.inside());
    bench.clearEvents();

    bench.click(bench.inside(), Qt::RightButton);
    // The right button raises neither MouseDown nor Click. Only MouseUp is raised, with button
    // mask 2, and the state stays Hot.
    EXPECT_EQ(bench.events(), QStringList{"MouseUp(2,0,29,11)"});
    EXPECT_EQ(bench.button().state().drawingState, DrawingState::Hot);
    EXPECT_FALSE(bench.button().state().leftButtonHeld);
}

TEST(VxButtonEventOrder, MouseEventsCarryTheButtonAndShiftMasks) {
    InteractionBench bench;
    bench.moveTo(bench.inside());
    bench.clearEvents();
    const QPoint at = bench.inside();

    QTest::mousePress(bench.window(), Qt::LeftButton, Qt::ShiftModifier | Qt::AltModifier, at);
    QTest::mouseMove(bench.window(), at + QPoint(1, 2));
    QTest::mouseRelease(bench.window(), Qt::LeftButton, Qt::ControlModifier, at + QPoint(1, 2));
    QTest::mouseClick(bench.window(), Qt::MiddleButton, {}, at);
    // The masks are traced from the calls. Shift plus Alt gives shift 5, and Control alone gives
    // 2. The move while left is held reports button 1 at (30,13), which is (29,11) moved by (1,2).
    // The middle click reports button 4 and raises only MouseUp, after a move back to (29,11).
    EXPECT_EQ(bench.events(),
              (QStringList{"MouseDown(1,5,29,11)", "MouseMove(1,0,30,13)", "Click",
                           "MouseUp(1,2,30,13)", "MouseMove(0,0,29,11)", "MouseUp(4,0,29,11)"}));
}

TEST(VxButtonEventOrder, AltSpaceRaisesNothing) {
    InteractionBench bench;
    bench.button().setFocus();
    bench.keyClick(Qt::Key_Space, Qt::AltModifier);
    EXPECT_EQ(bench.events(), QStringList{"KeyDown(18,4)"}) << "only the Alt key's own press";
    // With Alt held, Space neither draws the button pressed nor takes the mouse grab.
    EXPECT_EQ(bench.button().state().drawingState, DrawingState::Normal);
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
}

TEST(VxButtonEventOrder, SpaceClicksAtTheReleaseAndHoldsTheCaptureMeanwhile) {
    InteractionBench bench;
    VxButton &button = bench.button();
    button.setFocus();

    bench.keyPress(Qt::Key_Space);
    EXPECT_EQ(bench.events(), QStringList{"KeyDown(32,0)"});
    EXPECT_EQ(button.state().drawingState, DrawingState::Pressed);
    // While Space is held the button draws Pressed and holds the mouse grab. Click comes only at
    // the release, before KeyUp.
    EXPECT_EQ(QWidget::mouseGrabber(), &button);

    bench.keyRelease(Qt::Key_Space);
    EXPECT_EQ(bench.events(), (QStringList{"KeyDown(32,0)", "Click", "KeyUp(32,0)"}));
    EXPECT_EQ(button.state().drawingState, DrawingState::Normal);
    EXPECT_FALSE(button.state().spaceHeld);
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
}

TEST(VxButtonEventOrder, NoCaptureOutlivesTheSpacePress) {
    // Whatever ends the press early, the capture goes with it.
    const std::pair<const char *, void (*)(InteractionBench &)> endings[] = {
        {"focus lost", [](InteractionBench &b) { b.button().clearFocus(); }},
        {"hidden", [](InteractionBench &b) { b.button().hide(); }},
        {"disabled", [](InteractionBench &b) { b.button().setEnabled(false); }},
        {"form deactivated", [](InteractionBench &b) { b.deactivate(); }},
        {"mouse click", [](InteractionBench &b) { b.click(b.inside()); }},
    };
    for (const auto &[name, end] : endings) {
        SCOPED_TRACE(name);
        InteractionBench bench;
        bench.button().setFocus();
        bench.keyPress(Qt::Key_Space);
        ASSERT_EQ(QWidget::mouseGrabber(), &bench.button());
        end(bench);
        EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    }
}

TEST(VxButtonEventOrder, HoldingEnterClicksPerRepeatAndHoldingSpaceClicksOnce) {
    InteractionBench bench;
    VxButton &button = bench.button();
    bench.sendKey(QEvent::KeyPress, Qt::Key_Return);
    bench.sendKey(QEvent::KeyPress, Qt::Key_Return, {}, true);
    bench.sendKey(QEvent::KeyPress, Qt::Key_Return, {}, true);
    bench.sendKey(QEvent::KeyRelease, Qt::Key_Return);
    // Each Enter press, repeats included, raises Click before its KeyDown, and the release raises
    // nothing. Three presses give three pairs.
    EXPECT_EQ(bench.names(),
              (QStringList{"Click", "KeyDown", "Click", "KeyDown", "Click", "KeyDown"}));

    // The same button is reused for both modes, so the events are cleared each time.
    for (const bool checkBoxMode : {false, true}) {
        SCOPED_TRACE(checkBoxMode ? "check-box mode" : "push button");
        button.setCheckBoxMode(checkBoxMode);
        bench.clearEvents();
        // A held key repeats as release and press pairs marked as repeats.
        bench.sendKey(QEvent::KeyPress, Qt::Key_Space);
        for (int repeat = 0; repeat < 2; ++repeat) {
            bench.sendKey(QEvent::KeyRelease, Qt::Key_Space, {}, true);
            bench.sendKey(QEvent::KeyPress, Qt::Key_Space, {}, true);
        }
        EXPECT_EQ(button.Value(), checkBoxMode) << "one toggle per press";
        bench.sendKey(QEvent::KeyRelease, Qt::Key_Space);
        // The two repeated presses add KeyDowns but no Click, and the repeated releases add no
        // KeyUp. The single Click comes at the real release, and Value has toggled only once.
        EXPECT_EQ(bench.names(), (QStringList{"KeyDown", "KeyDown", "KeyDown", "Click", "KeyUp"}));
    }
}

// An arrow moves the focus to the next or previous button before KeyDown is raised, so a handler
// already sees the new focus. KeyDown still goes to the button the key was pressed on: Down raises
// KeyDown(40,0) on button 0, and Up raises KeyDown(38,0) on button 1.
TEST(VxButtonEventOrder, ArrowsMoveTheFocusBeforeKeyDown) {
    InteractionBench bench(2);
    QWidget *focusAtKeyDown = nullptr;
    for (int index : {0, 1})
        QObject::connect(&bench.button(index), &VxButton::KeyDown,
                         [&] { focusAtKeyDown = QApplication::focusWidget(); });
    bench.button(0).setFocus();

    bench.keyClick(Qt::Key_Down);
    EXPECT_EQ(bench.events(0), QStringList{"KeyDown(40,0)"});
    EXPECT_EQ(focusAtKeyDown, &bench.button(1));
    EXPECT_FALSE(bench.button(0).state().hasFocus);
    EXPECT_TRUE(bench.button(1).state().hasFocus);

    bench.keyClick(Qt::Key_Up);
    EXPECT_EQ(bench.events(1), QStringList{"KeyDown(38,0)"});
    EXPECT_EQ(focusAtKeyDown, &bench.button(0));
    EXPECT_EQ(bench.events(0), (QStringList{"KeyDown(40,0)"})) << "no key up for an arrow";
}

// A push button only clicks, leaving Value false. In check-box mode Value is already true when
// Click is raised.
TEST(VxButtonEventOrder, TheAccessKeyTogglesInCheckBoxModeAndClicks) {
    InteractionBench bench;
    VxButton &button = bench.button();
    sendAccessKey(button, QKeySequence(Qt::ALT | Qt::Key_S));
    EXPECT_EQ(bench.events(), QStringList{"Click"});
    EXPECT_FALSE(button.Value());

    button.setCheckBoxMode(true);
    bench.clearEvents();
    bool valueAtClick = false;
    QObject::connect(&button, &VxButton::Click, [&] { valueAtClick = button.Value(); });
    sendAccessKey(button, QKeySequence(Qt::ALT | Qt::Key_S));
    EXPECT_EQ(bench.events(), QStringList{"Click"});
    EXPECT_TRUE(valueAtClick);
}

TEST(VxButtonEventOrder, TheContainersEnterAndEscClickADefaultOrCancelButton) {
    InteractionBench bench(2);
    VxButton &button = bench.button(0);
    siteOf(button).setDefault(true);
    siteOf(button).setCancel(true);
    EXPECT_TRUE(button.state().isDefault) << "the default button displays as default";
    addPlainField(bench);

    // Return, keypad Enter and Escape each click the default-and-cancel button, and none of them
    // raises KeyDown on it, since the keys never reach it.
    bench.keyClick(Qt::Key_Return);
    bench.keyClick(Qt::Key_Enter, Qt::KeypadModifier);
    bench.keyClick(Qt::Key_Escape);
    EXPECT_EQ(bench.events(0), (QStringList{"Click", "Click", "Click"}));

    // Space held and the access key: the key ends the Space press.
    stateOf(button).spaceHeld = true;
    stateOf(button).leftButtonHeld = true;
    // The forced flags stand for a press in progress; Escape must clear both spaceHeld and
    // leftButtonHeld.
    bench.keyClick(Qt::Key_Escape);
    EXPECT_FALSE(button.state().spaceHeld);
    EXPECT_FALSE(button.state().leftButtonHeld);

    // A focused vxbutton takes its own Enter.
    bench.clearEvents();
    bench.button(1).setFocus();
    bench.keyClick(Qt::Key_Return);
    EXPECT_EQ(bench.events(0), QStringList{});
    // When another button has focus, Enter goes to that button as Click then KeyDown(13,0), and
    // the default button hears nothing.
    EXPECT_EQ(bench.events(1), (QStringList{"Click", "KeyDown(13,0)"}));

    siteOf(button).setDefault(false);
    siteOf(button).setCancel(false);
    // With neither default nor cancel set, Enter and Escape from a plain field click nothing.
    addPlainField(bench);
    bench.clearEvents();
    bench.keyClick(Qt::Key_Return);
    bench.keyClick(Qt::Key_Escape);
    EXPECT_EQ(bench.events(0), QStringList{});
}

TEST(VxButtonEventOrder, EnterAndEscDoNothingToACheckBox) {
    InteractionBench bench;
    VxButton &button = bench.button();
    button.setCheckBoxMode(true);
    siteOf(button).setDefault(true);
    siteOf(button).setCancel(true);
    addPlainField(bench);
    // Hot is set by hand, so the unchanged state also shows that neither key redrew or reset the
    // check box.
    stateOf(button).drawingState = DrawingState::Hot;

    bench.keyClick(Qt::Key_Return);
    bench.keyClick(Qt::Key_Escape);
    EXPECT_EQ(bench.events(), QStringList{});
    EXPECT_FALSE(button.Value());
    EXPECT_EQ(button.state().drawingState, DrawingState::Hot);
}

TEST(VxButtonEventOrder, ADisabledControlIgnoresItsAccessKey) {
    InteractionBench bench;
    VxButton &button = bench.button();
    button.setCheckBoxMode(true);
    button.setEnabled(false);
    QSignalSpy redrawn(&button, &VxButton::redrawn);

    sendAccessKey(button, QKeySequence(Qt::ALT | Qt::Key_S));
    siteOf(button).setDefault(true);
    // The spy is cleared after setDefault, so only what the access key and Enter did afterwards is
    // counted. That must be no events, no toggle and no redraw.
    redrawn.clear();
    addPlainField(bench);
    bench.keyClick(Qt::Key_Return);
    EXPECT_EQ(bench.events(), QStringList{});
    EXPECT_FALSE(button.Value());
    EXPECT_EQ(redrawn.count(), 0);
}

TEST(VxButtonEventOrder, TheAccessKeyLetsPendingEventsRunBeforeClick) {
    InteractionBench bench;
    bool ranBeforeClick = false;
    // The queued call is posted before the access key is sent. Click must see it already run, so
    // the access key processes pending events before raising Click.
    QMetaObject::invokeMethod(
        &bench.form(), [&] { ranBeforeClick = true; }, Qt::QueuedConnection);
    QObject::connect(&bench.button(), &VxButton::Click,
                     [&] { EXPECT_TRUE(ranBeforeClick) << "pending event not processed"; });
    sendAccessKey(bench.button(), QKeySequence(Qt::ALT | Qt::Key_S));
    EXPECT_EQ(bench.events(), QStringList{"Click"});
}

TEST(VxButtonAmbient, NoRepaintForAnAmbientChangeWhileThePointerIsOver) {
    InteractionBench bench;
    VxButton &button = bench.button();
    bench.moveTo(bench.inside());
    QSignalSpy redrawn(&button, &VxButton::redrawn);

    // While the pointer is over the button, the ambient change updates isDefault without a redraw.
    // After the pointer leaves, the same change redraws exactly once.
    siteOf(button).setDisplayAsDefault(true);
    EXPECT_TRUE(button.state().isDefault);
    EXPECT_EQ(redrawn.count(), 0);

    bench.moveTo(bench.outside());
    redrawn.clear();
    siteOf(button).setDisplayAsDefault(false);
    EXPECT_FALSE(button.state().isDefault);
    EXPECT_EQ(redrawn.count(), 1);
}

} // namespace
} // namespace vx
