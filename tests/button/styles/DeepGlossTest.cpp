#include "PaintedButton.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

using namespace test;

constexpr OleColor kFace = rgb(100, 150, 200);
// ShiftColor(F, -0.5): 100 - 127.5 clamps to 0, 22.5 and 72.5 round to even.
constexpr OleColor kCorner = rgb(0, 22, 72);

PaintInputs deepGloss(DrawingState state) {
    return buttonInputs(ButtonStyle::DeepGloss, state, kFace);
}

// A 20 x 16 button.
PaintedButton paint(const PaintInputs &inputs) { return PaintedButton(inputs, 20, 16); }

TEST(DeepGloss, EveryStateRunsTheSameFiveCallsWithItsOwnShades) {
    struct Case {
        DrawingState state;
        OleColor row1;     // step 1 of 4 of the highlight
        OleColor row4;     // the highlight's end colour
        OleColor face;     // row 5 keeps the fill
        OleColor lowerTop; // row 6
        OleColor rim;
    };
    const Case cases[] = {
        // highlight ShiftColor(Blend(F, white) = (178, 202, 228), +0.1) = (204, 228, 254)
        {DrawingState::Normal, rgb(178, 209, 241), kFace, kFace, rgb(87, 137, 187),
         rgb(16, 66, 116)},
        // face F + 13; highlight ShiftColor(Blend(F + 13, white), +0.15) = (222, 247, 255)
        {DrawingState::Hot, rgb(195, 226, 245), rgb(113, 163, 213), rgb(113, 163, 213), kFace,
         rgb(29, 79, 129)},
        // The highlight still ends in F, above the darker face: a visible step at rows 4/5.
        {DrawingState::Pressed, rgb(178, 209, 241), kFace, rgb(92, 142, 192), rgb(80, 130, 180),
         rgb(8, 58, 108)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.state));
        const PaintedButton p = paint(deepGloss(c.state));
        expectPixels(p, {{10, 1, c.row1},
                         {10, 4, c.row4},
                         {10, 5, c.face},
                         {1, 5, c.face},
                         {10, 6, c.lowerTop},
                         {0, 0, c.rim},
                         {10, 0, c.rim},
                         {0, 8, c.rim},
                         {19, 8, c.rim},
                         {10, 15, c.rim},
                         {1, 1, kCorner},
                         {18, 1, kCorner},
                         {1, 14, kCorner},
                         {18, 14, kCorner}});
        EXPECT_EQ(p.windowRegion.has_value(), c.state == DrawingState::Normal);
    }
}

TEST(DeepGloss, TheLowerGradientBrightensButIsClippedBeforeItsEnd) {
    // From F - 13 = (87, 137, 187) towards Blend(white, F + 26) = (190, 216, 240) over
    // H - 1 = 15 rows from row 6: row 14 is step 8 of 14, the last one on the surface.
    const PaintedButton p = paint(deepGloss(DrawingState::Normal));
    EXPECT_EQ(p.at(10, 14), rgb(145, 182, 217));
}

TEST(DeepGloss, NormalShapesTheWindowWithFourByFourCorners) {
    const PaintedButton p = paint(deepGloss(DrawingState::Normal));
    ASSERT_TRUE(p.windowRegion.has_value());
    EXPECT_EQ(*p.windowRegion, roundedWindow(20, 16, 4));
}

TEST(DeepGloss, ADisabledButtonIsPaintedByItsState) {
    for (const DrawingState state :
         {DrawingState::Normal, DrawingState::Hot, DrawingState::Pressed}) {
        PaintInputs inputs = deepGloss(state);
        inputs.enabled = false;
        EXPECT_TRUE(paint(inputs).samePixels(paint(deepGloss(state)))) << static_cast<int>(state);
    }
}

TEST(DeepGloss, ACheckedButtonShowsThePressedShades) {
    PaintInputs inputs = deepGloss(DrawingState::Hot);
    inputs.checkBoxMode = true;
    inputs.value = true;
    EXPECT_TRUE(paint(inputs).samePixels(paint(deepGloss(DrawingState::Pressed))));
}

TEST(DeepGloss, AnUnknownStatePaintsOnlyTheCornerPixels) {
    const PaintedButton p = paint(deepGloss(static_cast<DrawingState>(9)));
    expectPixels(p, {{1, 1, kCorner},
                     {18, 14, kCorner},
                     {0, 0, kCleared},
                     {10, 5, kCleared},
                     {2, 1, kCleared}});
}

} // namespace
} // namespace vx
