#include "PaintedButton.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

using namespace test;

PaintInputs capsule(DrawingState state) {
    return buttonInputs(ButtonStyle::Capsule, state, grey(200));
}

// A 100 x 30 button with B = RGB(200, 200, 200): rim B - 102, body B, highlight B + 64
// clamped to 255. The body region is (1, 1, 100, 30), the highlight (4, 2, 97, 8) since
// round(7.5) = 8; both stop a pixel short of right and bottom.
PaintedButton paint(const PaintInputs &inputs) { return PaintedButton(inputs, 100, 30); }

TEST(Capsule, NormalHasRimBodyAndHighlight) {
    const PaintedButton p = paint(capsule(DrawingState::Normal));
    expectPixels(p, {
                        {0, 15, grey(98)}, // the rim, one pixel on every side
                        {99, 15, grey(98)},
                        {50, 0, grey(98)},
                        {50, 29, grey(98)},
                        {1, 1, grey(98)}, // the body's rounded corners leave rim inside
                        {98, 28, grey(98)},
                        {1, 15, grey(200)}, // the body
                        {98, 15, grey(200)},
                        {50, 28, grey(200)},
                        {50, 1, grey(200)},
                        {50, 2, grey(255)}, // the highlight, rows 2 to 6
                        {50, 6, grey(255)},
                        {4, 4, grey(255)},
                        {95, 4, grey(255)},
                        {50, 7, grey(200)},
                        {3, 4, grey(200)},
                        {96, 4, grey(200)},
                    });
    ASSERT_TRUE(p.windowRegion.has_value());
    EXPECT_EQ(*p.windowRegion, roundedWindow(100, 30, 9));
}

TEST(Capsule, HotPressedAndCheckedDrawNothing) {
    struct Case {
        DrawingState state;
        bool isChecked;
    };
    const Case cases[] = {
        {DrawingState::Hot, false}, {DrawingState::Pressed, false}, {DrawingState::Normal, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.state) << " " << c.isChecked);
        PaintInputs inputs = capsule(c.state);
        inputs.checkBoxMode = c.isChecked;
        inputs.value = c.isChecked;
        const PaintedButton p = paint(inputs);
        EXPECT_EQ(firstMismatch(p, kCleared), std::nullopt);
        EXPECT_FALSE(p.windowRegion.has_value());
    }
}

} // namespace
} // namespace vx
