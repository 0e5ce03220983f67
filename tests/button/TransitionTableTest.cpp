// The drawing-state transitions of a vxbutton: each row sets the flags, gives one input and
// expects the new drawing state, the events in order, who holds the mouse capture, and
// (where the row toggles it) Value.

#include "ButtonTestSupport.h"
#include "InteractionBench.h"
#include "VxButtonAccess.h"

#include <QCoreApplication>
#include <QShortcutEvent>
#include <gtest/gtest.h>
#include <optional>

namespace vx {
namespace {

using namespace test;
using Step = void (*)(InteractionBench &);

// Presses and moves at this point land inside the button. leftUpOutside and moveOverAnotherWindow
// use points at the same height past its right and left edges.
constexpr QPointF kCentre(30, 12); // in the 60 x 24 button

// The state a row starts from. inside, leftHeld, spaceHeld and state are written straight into
// ButtonState, bypassing the control's handlers. checkBox, value and enabled go through the public
// setters.
struct Flags {
    bool inside = false;
    bool leftHeld = false;
    bool spaceHeld = false;
    bool checkBox = false;
    // Applied only when true, and after check-box mode is set. The last row shows that
    // setValue(true) without check-box mode leaves Value false.
    bool value = false;
    bool enabled = true;
    // Written after the setters run, because setting check-box mode or Value can itself move the
    // drawing state.
    DrawingState state = DrawingState::Normal;
};

// One row of the transition table, pairing a starting state and a single input with everything
// expected afterwards.
struct TransitionCase {
    const char *name;
    bool tracking = false;  // hover tracking: the rows of the pointer and the form
    Step prepare = nullptr; // runs before the flags are set; its events do not count
    Flags flags;
    // The one input under test. Only the events it raises are compared, because the recorded
    // events are cleared just before it runs.
    Step input = nullptr;
    DrawingState after = DrawingState::Normal;
    // Event names in the order the control raised them; an empty list means the input must raise
    // nothing.
    QStringList events;
    // Whether the button is the application's mouse grabber afterwards. Because false is the
    // default, a row also fails if the input leaves the capture held when it should not.
    bool captured = false;
    // Left empty for rows where Value is not checked.
    std::optional<bool> value;
};

// Makes gtest print a failing row by its name instead of dumping the struct's bytes.
void PrintTo(const TransitionCase &c, std::ostream *os) { *os << c.name; }

// Each helper sends one synthetic event, or a short sequence, through the bench, at positions in
// the button's own coordinates.
void leftDown(InteractionBench &b) {
    b.sendMouse(QEvent::MouseButtonPress, Qt::LeftButton, kCentre);
}
void leftUpInside(InteractionBench &b) {
    b.sendMouse(QEvent::MouseButtonRelease, Qt::LeftButton, kCentre);
}
// x = 75 is past the right edge of the 60-pixel-wide button, so this release counts as outside.
void leftUpOutside(InteractionBench &b) {
    b.sendMouse(QEvent::MouseButtonRelease, Qt::LeftButton, QPointF(75, 12));
}
void moveOverOwnWindow(InteractionBench &b) {
    b.sendMouse(QEvent::MouseMove, Qt::NoButton, kCentre);
}
// What a control holding the capture hears while the pointer is over the form.
void moveOverAnotherWindow(InteractionBench &b) {
    // x = -10 is left of the button. The row using this expects MouseLeave to be raised before
    // MouseMove.
    b.sendMouse(QEvent::MouseMove, Qt::NoButton, QPointF(-10, 12));
}
// Used as a prepare step so that the double-click which follows finds the left button saved as the
// last one pressed.
void leftClick(InteractionBench &b) {
    leftDown(b);
    leftUpInside(b);
}
// Prepares the opposite case: the right button is saved, and the following double-click then
// raises no events.
void rightClick(InteractionBench &b) {
    b.sendMouse(QEvent::MouseButtonPress, Qt::RightButton, kCentre);
    b.sendMouse(QEvent::MouseButtonRelease, Qt::RightButton, kCentre);
}
// Sends only the double-click event, with no press before it, so the outcome depends on the button
// saved by the prepare step.
void doubleClick(InteractionBench &b) {
    b.sendMouse(QEvent::MouseButtonDblClick, Qt::LeftButton, kCentre);
}
void enterDown(InteractionBench &b) { b.sendKey(QEvent::KeyPress, Qt::Key_Return); }
void spaceDown(InteractionBench &b) { b.sendKey(QEvent::KeyPress, Qt::Key_Space); }
// Space with Alt held must not press the button: its row expects no events and no change of state.
void altSpaceDown(InteractionBench &b) {
    b.sendKey(QEvent::KeyPress, Qt::Key_Space, Qt::AltModifier);
}
void spaceUp(InteractionBench &b) { b.sendKey(QEvent::KeyRelease, Qt::Key_Space); }
// Delivers a shortcut event straight to the button, the way an access key arrives. The check-box
// row expects a Click and Value turning from true to false.
void accessKey(InteractionBench &b) {
    QShortcutEvent event(QKeySequence(Qt::ALT | Qt::Key_S), 1);
    QCoreApplication::sendEvent(&b.button(), &event);
}
// The lost-focus rows take focus here in prepare, so that clearFocus has focus to lose and the
// control sees a real focus-out.
void takeFocus(InteractionBench &b) { b.button().setFocus(); }
void loseFocus(InteractionBench &b) { b.button().clearFocus(); }
// Moves the real pointer. Only rows with tracking set use this, since they need hover tracking on
// the bench.
void pointerEnters(InteractionBench &b) { b.moveTo(b.inside()); }
void pointerLeaves(InteractionBench &b) { b.moveTo(b.outside()); }
void formDeactivated(InteractionBench &b) { b.deactivate(); }
// As inputs, these setters are expected to reset the drawing state to Normal and raise no events.
void checkBoxModeOff(InteractionBench &b) { b.button().setCheckBoxMode(false); }
void valueOff(InteractionBench &b) { b.button().setValue(false); }
void valueOn(InteractionBench &b) { b.button().setValue(true); }

class VxButtonTransitions : public ::testing::TestWithParam<TransitionCase> {};

// Each row gets a fresh bench. The sequence is prepare, then the flags, then clearing recorded
// events, then the single input, and finally checks of state, events, capture and, if given,
// Value.
TEST_P(VxButtonTransitions, SetStateAndRaiseEventsInOrder) {
    const TransitionCase &c = GetParam();
    InteractionBench bench(1, c.tracking);
    VxButton &button = bench.button();
    // Runs before the flags so that anything the flags do not cover survives into the input, such
    // as the saved mouse button, focus or pointer position. Fields the row does set then overwrite
    // whatever prepare left.
    if (c.prepare)
        c.prepare(bench);
    // Setters come before the raw state writes, so that the drawingState a row names is the one in
    // force when the input arrives.
    button.setCheckBoxMode(c.flags.checkBox);
    if (c.flags.value)
        button.setValue(true);
    button.setEnabled(c.flags.enabled);
    // A reference, so the checks below read the state that the input left behind.
    ButtonState &state = stateOf(button);
    state.mouseInside = c.flags.inside;
    state.leftButtonHeld = c.flags.leftHeld;
    state.spaceHeld = c.flags.spaceHeld;
    state.drawingState = c.flags.state;
    // Discards events raised by prepare and by the setters.
    bench.clearEvents();

    c.input(bench);

    EXPECT_EQ(state.drawingState, c.after);
    EXPECT_EQ(bench.names(), c.events);
    // Capture is judged by whether this button is QWidget::mouseGrabber right after the input.
    EXPECT_EQ(QWidget::mouseGrabber() == &button, c.captured);
    // Rows that leave value empty do not check Value at all.
    if (c.value) {
        EXPECT_EQ(button.Value(), *c.value);
    }
}

using enum DrawingState;

// A row names only the fields it needs; the others keep their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

INSTANTIATE_TEST_SUITE_P(
    EveryRow, VxButtonTransitions,
    ::testing::Values(
        TransitionCase{.name = "left mouse down, mouse inside",
                       .flags = {.inside = true},
                       .input = leftDown,
                       .after = Pressed,
                       .events = {"MouseDown"}},
        TransitionCase{.name = "left mouse down, not inside",
                       .flags = {.state = Hot},
                       .input = leftDown,
                       .after = Hot,
                       .events = {"MouseDown"}},
        TransitionCase{.name = "mouse move over its window, inside, left button held",
                       .flags = {.inside = true, .leftHeld = true, .state = Hot},
                       .input = moveOverOwnWindow,
                       .after = Pressed,
                       .events = {"MouseMove"}},
        TransitionCase{.name = "mouse move over its window, inside, nothing held",
                       .flags = {.inside = true},
                       .input = moveOverOwnWindow,
                       .after = Hot,
                       .events = {"MouseMove"}},
        TransitionCase{.name = "mouse move over its window, not inside",
                       .flags = {.state = Pressed},
                       .input = moveOverOwnWindow,
                       .after = Pressed,
                       .events = {"MouseMove"}},
        TransitionCase{.name = "mouse move over its window, Space held without the left button",
                       .flags = {.inside = true, .spaceHeld = true, .state = Pressed},
                       .input = moveOverOwnWindow,
                       .after = Pressed,
                       .events = {"MouseMove"}},
        TransitionCase{.name = "mouse move over another window",
                       .flags = {.inside = true, .leftHeld = true, .state = Pressed},
                       .input = moveOverAnotherWindow,
                       .after = Pressed,
                       .events = {"MouseLeave", "MouseMove"}},
        TransitionCase{.name = "left mouse up inside",
                       .flags = {.inside = true, .leftHeld = true, .state = Pressed},
                       .input = leftUpInside,
                       .after = Pressed,
                       .events = {"Click", "MouseUp"}},
        TransitionCase{.name = "left mouse up outside",
                       .flags = {.leftHeld = true, .state = Pressed},
                       .input = leftUpOutside,
                       .after = Pressed,
                       .events = {"MouseUp"}},
        TransitionCase{.name = "double click, saved button left",
                       .prepare = leftClick,
                       .flags = {.inside = true, .state = Hot},
                       .input = doubleClick,
                       .after = Pressed,
                       .events = {"MouseDown", "DblClick"},
                       .captured = true},
        TransitionCase{.name = "double click, saved button right",
                       .prepare = rightClick,
                       .flags = {.inside = true, .state = Hot},
                       .input = doubleClick,
                       .after = Hot,
                       .events = {}},
        TransitionCase{.name = "Enter down",
                       .flags = {.state = Hot},
                       .input = enterDown,
                       .after = Hot,
                       .events = {"Click", "KeyDown"}},
        TransitionCase{.name = "Space down, Alt alone, left button not held",
                       .flags = {.state = Hot},
                       .input = altSpaceDown,
                       .after = Hot,
                       .events = {}},
        TransitionCase{.name = "Space down, left button not held",
                       .flags = {.state = Hot},
                       .input = spaceDown,
                       .after = Pressed,
                       .events = {"KeyDown"},
                       .captured = true},
        TransitionCase{.name = "Space down, left button not held, check-box mode",
                       .flags = {.checkBox = true, .state = Hot},
                       .input = spaceDown,
                       .after = Hot,
                       .events = {"KeyDown"},
                       .captured = true,
                       .value = true},
        TransitionCase{.name = "Space down, left button held",
                       .flags = {.leftHeld = true, .state = Hot},
                       .input = spaceDown,
                       .after = Hot,
                       .events = {"KeyDown"},
                       .captured = true},
        TransitionCase{.name = "Space up, mouse inside, left button held",
                       .flags = {.inside = true, .leftHeld = true, .spaceHeld = true},
                       .input = spaceUp,
                       .after = Pressed,
                       .events = {"KeyUp"}},
        TransitionCase{.name = "Space up, mouse inside, not held",
                       .flags = {.inside = true, .spaceHeld = true, .state = Pressed},
                       .input = spaceUp,
                       .after = Hot,
                       .events = {"Click", "KeyUp"}},
        TransitionCase{.name = "Space up, mouse not inside",
                       .flags = {.spaceHeld = true, .state = Pressed},
                       .input = spaceUp,
                       .after = Normal,
                       .events = {"Click", "KeyUp"}},
        TransitionCase{.name = "access key, check-box mode, Value becomes false",
                       .flags = {.checkBox = true, .value = true, .state = Pressed},
                       .input = accessKey,
                       .after = Normal,
                       .events = {"Click"},
                       .value = false},
        TransitionCase{.name = "lost focus, mouse inside",
                       .prepare = takeFocus,
                       .flags = {.inside = true, .state = Pressed},
                       .input = loseFocus,
                       .after = Hot,
                       .events = {}},
        TransitionCase{.name = "lost focus, not inside",
                       .prepare = takeFocus,
                       .flags = {.state = Pressed},
                       .input = loseFocus,
                       .after = Normal,
                       .events = {}},
        TransitionCase{.name = "pointer enters, Space not held",
                       .tracking = true,
                       .input = pointerEnters,
                       .after = Hot,
                       .events = {"MouseMove", "MouseEnter"}},
        TransitionCase{.name = "pointer enters, Space held",
                       .tracking = true,
                       .flags = {.spaceHeld = true, .state = Pressed},
                       .input = pointerEnters,
                       .after = Pressed,
                       .events = {"MouseMove", "MouseEnter"}},
        TransitionCase{.name = "pointer leaves, Space not held, Enabled",
                       .tracking = true,
                       .prepare = pointerEnters,
                       .flags = {.inside = true, .state = Hot},
                       .input = pointerLeaves,
                       .after = Normal,
                       .events = {"MouseLeave"}},
        TransitionCase{.name = "pointer leaves, Space not held, not Enabled",
                       .tracking = true,
                       .prepare = pointerEnters,
                       .flags = {.inside = true, .enabled = false, .state = Hot},
                       .input = pointerLeaves,
                       .after = Hot,
                       .events = {"MouseLeave"}},
        TransitionCase{.name = "pointer leaves, Space held",
                       .tracking = true,
                       .prepare = pointerEnters,
                       .flags = {.inside = true, .spaceHeld = true, .state = Pressed},
                       .input = pointerLeaves,
                       .after = Pressed,
                       .events = {}},
        TransitionCase{
            .name = "form deactivated",
            .tracking = true,
            .flags = {.inside = true, .leftHeld = true, .spaceHeld = true, .state = Pressed},
            .input = formDeactivated,
            .after = Normal,
            .events = {}},
        TransitionCase{.name = "CheckBoxMode set false",
                       .flags = {.checkBox = true, .value = true, .state = Pressed},
                       .input = checkBoxModeOff,
                       .after = Normal,
                       .events = {},
                       .value = true},
        TransitionCase{.name = "Value set false",
                       .flags = {.checkBox = true, .value = true, .state = Pressed},
                       .input = valueOff,
                       .after = Normal,
                       .events = {},
                       .value = false},
        TransitionCase{.name = "Value set without check-box mode",
                       .flags = {.state = Pressed},
                       .input = valueOn,
                       .after = Normal,
                       .events = {},
                       .value = false}),
    [](const auto &info) {
        // gtest accepts only letters, digits and underscores in parameter names, so every other
        // character becomes an underscore. For example, "Space down, left button held" becomes
        // Space_down__left_button_held. Row names must therefore still differ after this
        // replacement.
        std::string name = info.param.name;
        // The cast to unsigned char keeps std::isalnum defined for characters with the high bit
        // set.
        for (char &ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

} // namespace
} // namespace vx
