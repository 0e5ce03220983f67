// Hover tracking and the form's activation, as the interception reports them.

#include "ButtonTestSupport.h"
#include "InteractionBench.h"
#include "VxButtonAccess.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

using namespace test;

// The first move over the button raises MouseMove before MouseEnter and draws Hot; the next move
// inside raises only MouseMove, so the enter comes once per entry.
TEST(VxButtonHover, TheFirstMoveRaisesMouseMoveThenMouseEnterAndDrawsHot) {
    InteractionBench bench;
    VxButton &button = bench.button();
    bench.moveTo(bench.inside());
    EXPECT_EQ(bench.names(), (QStringList{"MouseMove", "MouseEnter"}));
    EXPECT_TRUE(button.state().mouseInside);
    EXPECT_EQ(button.state().drawingState, DrawingState::Hot);

    bench.moveTo(bench.inside() + QPoint(3, 1));
    EXPECT_EQ(bench.names(), (QStringList{"MouseMove", "MouseEnter", "MouseMove"}));
}

// Two moves off the button raise a single MouseLeave and no MouseMove, since the pointer is then
// over the form, not the control.
TEST(VxButtonHover, LeavingRaisesOneMouseLeaveAndDrawsNormal) {
    InteractionBench bench;
    VxButton &button = bench.button();
    bench.moveTo(bench.inside());
    // Drops the entry's MouseMove and MouseEnter so that only what the leave raises is compared.
    bench.clearEvents();

    bench.moveTo(bench.outside());
    bench.moveTo(bench.outside() + QPoint(2, 2));
    EXPECT_EQ(bench.names(), QStringList{"MouseLeave"});
    EXPECT_FALSE(button.state().mouseInside);
    EXPECT_EQ(button.state().drawingState, DrawingState::Normal);
}

// Goes straight from the first button's centre to the second's, with no stop on the form between:
// the first hears only its leave, the second its move and its enter.
TEST(VxButtonHover, MovingFromOneButtonToTheNextLeavesOneAndEntersTheOther) {
    InteractionBench bench(2);
    bench.moveTo(bench.inside(0));
    bench.clearEvents();

    bench.moveTo(bench.inside(1));
    EXPECT_EQ(bench.names(0), QStringList{"MouseLeave"});
    EXPECT_EQ(bench.names(1), (QStringList{"MouseMove", "MouseEnter"}));
    EXPECT_EQ(bench.button(0).state().drawingState, DrawingState::Normal);
    EXPECT_EQ(bench.button(1).state().drawingState, DrawingState::Hot);
}

TEST(VxButtonHover, ADraggedPressLooksPressedOverTheButtonAndHotAway) {
    InteractionBench bench;
    VxButton &button = bench.button();
    // The move before the press puts the pointer inside, so the press draws Pressed rather than
    // the Normal of a click without hover.
    bench.moveTo(bench.inside());
    bench.press(bench.inside());
    EXPECT_EQ(button.state().drawingState, DrawingState::Pressed);

    // Away, the control still holds the pointer: it hears a leave, its move, and then its
    // window's handling of the move, which enters it again.
    bench.clearEvents();
    bench.moveTo(bench.outside());
    EXPECT_EQ(bench.names(), (QStringList{"MouseLeave", "MouseMove", "MouseEnter"}));
    EXPECT_EQ(button.state().drawingState, DrawingState::Hot);

    // Back over the button with the press still held, the drawing returns to Pressed; the release
    // afterwards lets the button go before the bench ends.
    bench.moveTo(bench.inside());
    EXPECT_EQ(button.state().drawingState, DrawingState::Pressed);
    bench.release(bench.inside());
}

TEST(VxButtonHover, DeactivationClearsEveryControlAndActivationShowsFocusCuesAgain) {
    InteractionBench bench(2);
    bench.button(1).setFocus();
    for (int index : {0, 1}) {
        ButtonState &state = stateOf(bench.button(index));
        EXPECT_TRUE(state.focusCuesVisible) << "the form was activated after loading";
        // Every flag that deactivation must clear is set true on both buttons, with button 0
        // Pressed and button 1 Hot, so both non-Normal drawing states are covered.
        state.leftButtonHeld = state.spaceHeld = state.hasFocus = state.focusCuesVisible = true;
        state.drawingState = index == 0 ? DrawingState::Pressed : DrawingState::Hot;
    }

    bench.deactivate();
    for (int index : {0, 1}) {
        SCOPED_TRACE(index);
        const ButtonState &state = bench.button(index).state();
        EXPECT_FALSE(state.leftButtonHeld);
        EXPECT_FALSE(state.spaceHeld);
        EXPECT_FALSE(state.hasFocus);
        EXPECT_FALSE(state.focusCuesVisible);
        EXPECT_EQ(state.drawingState, DrawingState::Normal);
        // An empty log here means deactivation raised no event at all on either button.
        EXPECT_EQ(bench.events(index), QStringList{});
    }

    bench.activate();
    EXPECT_TRUE(bench.button(0).state().focusCuesVisible);
    EXPECT_TRUE(bench.button(1).state().focusCuesVisible);
    EXPECT_TRUE(bench.button(1).state().hasFocus) << "the focus comes back with the form";
    EXPECT_FALSE(bench.button(0).state().hasFocus);
}

// Without tracking only the first move's MouseMove is raised: no enter, no leave, and mouseInside
// stays false.
TEST(VxButtonHover, InADesignerNothingIsTracked) {
    InteractionBench bench(1, false);
    VxButton &button = bench.button();
    bench.moveTo(bench.inside());
    bench.moveTo(bench.outside());
    EXPECT_EQ(bench.names(), QStringList{"MouseMove"});
    EXPECT_FALSE(button.state().mouseInside);
    EXPECT_EQ(button.state().drawingState, DrawingState::Normal);

    // A Pressed state set by hand survives a deactivation and an activation, and focus cues stay
    // off, so in a designer the form's activation changes none of this state.
    stateOf(button).drawingState = DrawingState::Pressed;
    bench.deactivate();
    bench.activate();
    EXPECT_EQ(button.state().drawingState, DrawingState::Pressed);
    EXPECT_FALSE(button.state().focusCuesVisible);
}

TEST(VxButtonHover, AClickStillWorksWithoutTracking) {
    InteractionBench bench(1, false);
    bench.moveTo(bench.inside());
    bench.clearEvents();
    // In a designer the click still raises MouseDown, Click and MouseUp, in that order.
    bench.click(bench.inside());
    EXPECT_EQ(bench.names(), (QStringList{"MouseDown", "Click", "MouseUp"}));
    EXPECT_EQ(bench.button().state().drawingState, DrawingState::Normal)
        << "without the pointer inside, a click never draws Pressed";
}

} // namespace
} // namespace vx
