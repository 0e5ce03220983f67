// Whether a point is on the button: one answer for the press, the move and the release, and
// the same pixels as the window region.

#include "ButtonTestSupport.h"
#include "InteractionBench.h"
#include "VxButtonAccess.h"
#include "styles/ButtonStyle.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

using namespace test;

// One row of the table: the style set on the button, a point in the button's own coordinates, and
// whether every path must count that point as on the button.
struct HitCase {
    ButtonStyle style;
    QPointF at;
    bool onButton;
};

// Found by gtest through the parameter's namespace, so a failing row prints its style as the
// enum's integer value and its point.
void PrintTo(const HitCase &c, std::ostream *os) {
    *os << "style " << static_cast<int>(c.style) << " at " << c.at.x() << "," << c.at.y();
}

class VxButtonHitTest : public ::testing::TestWithParam<HitCase> {};

// The bench is built without tracking, so the window system's pointer sets no hover state; each
// step sets mouseInside itself and then delivers the event straight to the control with sendMouse
// at the row's point.
TEST_P(VxButtonHitTest, PressMoveAndReleaseAgree) {
    const HitCase &c = GetParam();
    InteractionBench bench(1, false);
    VxButton &button = bench.button();
    button.setButtonStyle(static_cast<int>(c.style));
    // The point is passed as floats, so the fractional row 59.5,2.5 reaches the hit test
    // unrounded.
    EXPECT_EQ(VxButtonAccess::hitButton(button, float(c.at.x()), float(c.at.y())), c.onButton);

    // Starting from true, the move leaves mouseInside true only when the point hits; a miss clears
    // it, so the flag reads back as the hit result.
    stateOf(button).mouseInside = true;
    bench.sendMouse(QEvent::MouseMove, Qt::NoButton, c.at);
    EXPECT_EQ(button.state().mouseInside, c.onButton) << "the move";

    // Set again because the move may have cleared it; the press then draws Pressed only on a hit.
    stateOf(button).mouseInside = true;
    bench.sendMouse(QEvent::MouseButtonPress, Qt::LeftButton, c.at);
    EXPECT_EQ(button.state().drawingState == DrawingState::Pressed, c.onButton) << "the press";

    // Cleared so that only the release's events are seen: Click appears only on a hit, yet MouseUp
    // comes last either way.
    bench.clearEvents();
    bench.sendMouse(QEvent::MouseButtonRelease, Qt::LeftButton, c.at);
    EXPECT_EQ(bench.names().contains("Click"), c.onButton) << "the release";
    EXPECT_EQ(bench.names().last(), QStringLiteral("MouseUp"));
}

// The button is 60 x 24: ScaleWidth 60, ScaleHeight 24. Capsule's window region cuts the
// corners: at the top right, column 59 of rows 1 and 2 lies outside it.
INSTANTIATE_TEST_SUITE_P(Points, VxButtonHitTest,
                         ::testing::Values(HitCase{ButtonStyle::Classic, {30, 12}, true},
                                           HitCase{ButtonStyle::Classic, {0, 12}, false},
                                           HitCase{ButtonStyle::Classic, {1, 12}, true},
                                           HitCase{ButtonStyle::Classic, {59, 12}, true},
                                           HitCase{ButtonStyle::Classic, {60, 12}, false},
                                           HitCase{ButtonStyle::Classic, {30, 0}, false},
                                           HitCase{ButtonStyle::Classic, {30, 23}, true},
                                           HitCase{ButtonStyle::Classic, {30, 24}, false},
                                           HitCase{ButtonStyle::Classic, {-3, 12}, false},
                                           HitCase{ButtonStyle::Classic, {59, 1}, true},
                                           HitCase{ButtonStyle::Capsule, {59, 1}, false},
                                           HitCase{ButtonStyle::Capsule, {59.5, 2.5}, false},
                                           HitCase{ButtonStyle::Capsule, {58, 1}, true},
                                           HitCase{ButtonStyle::Capsule, {59, 3}, true},
                                           HitCase{ButtonStyle::Capsule, {0, 12}, false},
                                           HitCase{ButtonStyle::Capsule, {60, 12}, false}));

} // namespace
} // namespace vx
