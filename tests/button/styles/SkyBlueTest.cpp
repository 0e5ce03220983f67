/*
 * Checks the SkyBlue style's pixels on a 20 x 33 button painted through PaintedButton. Normal
 * shows a flat face in the BackColor and a rounded window region. Hot and Pressed show glass
 * inside two rims with lighter corner pixels, ignore the BackColor and leave no window region. A
 * checked button paints as Pressed, and a disabled one is a flat face whatever its state. Each
 * test builds inputs with skyBlue, paints them with paint, and compares pixels through
 * expectPixels or firstMismatch.
 */
#include "PaintedButton.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

using namespace test;

// The BackColor that skyBlue passes unless told otherwise; Normal and disabled buttons must show
// it on every pixel.
constexpr OleColor kFace = rgb(100, 150, 200);
constexpr OleColor kRim = rgb(97, 158, 202);
constexpr OleColor kCorner = rgb(174, 235, 255);
constexpr OleColor kWhite = rgb(255, 255, 255);
constexpr OleColor kHotLower = rgb(208, 236, 248);

PaintInputs skyBlue(DrawingState state, OleColor back = kFace) {
    return buttonInputs(ButtonStyle::SkyBlue, state, back);
}

// A 20 x 33 button.
PaintedButton paint(const PaintInputs &inputs) { return PaintedButton(inputs, 20, 33); }

// The two rims and the corner pixels that Hot and Pressed share.
void expectRims(const PaintedButton &p) {
    // On a 20 x 33 button the last column is 19 and the last row 32. So row 0, column 19 and row
    // 32 hold the outer rim, the white inner rim lies one pixel in (row 1, columns 1 and 18, row
    // 31), and the corner colour sits where the two inner rims meet.
    expectPixels(p, {{0, 0, kRim},
                     {10, 0, kRim},
                     {19, 16, kRim},
                     {10, 32, kRim},
                     {0, 32, kRim},
                     {10, 1, kWhite},
                     {1, 16, kWhite},
                     {18, 16, kWhite},
                     {10, 31, kWhite},
                     {1, 1, kCorner},
                     {18, 1, kCorner},
                     {1, 31, kCorner},
                     {18, 31, kCorner}});
}

TEST(SkyBlue, NormalIsAFlatFaceWithoutRimOrCornerPixels) {
    const PaintedButton p = paint(skyBlue(DrawingState::Normal));
    // Comparing with one colour checks every pixel, so even the corners outside the rounded window
    // region are face.
    EXPECT_EQ(firstMismatch(p, kFace), std::nullopt);
    ASSERT_TRUE(p.windowRegion.has_value());
    // That is the rounded rectangle (0, 0, 21, 34) with 3 x 3 corners.
    EXPECT_EQ(*p.windowRegion, roundedWindow(20, 33, 3));
}

TEST(SkyBlue, HotGlassTurnsSolidFromRowRoundOfHOver1Point7) {
    const PaintedButton p = paint(skyBlue(DrawingState::Hot));
    // round(33 / 1.7) = round(19.41) = 19. Above it the light gradient over 31 rows: row 2 is
    // its step 1, row 18 its step 17 (241 - 561 / 30, 249 - 221 / 30, 253 - 85 / 30).
    expectPixels(p, {{10, 2, rgb(240, 249, 253)}, {10, 18, rgb(223, 242, 251)}});
    // Rows 19 to 30 and columns 2 to 17 are everything inside the white inner rim below the split
    // row.
    for (int y = 19; y <= 30; ++y)
        for (int x = 2; x <= 17; ++x)
            ASSERT_EQ(p.at(x, y), kHotLower) << x << ", " << y;
    expectRims(p);
    // Hot leaves windowRegion unset, unlike Normal.
    EXPECT_FALSE(p.windowRegion.has_value());
}

TEST(SkyBlue, PressedGlassIsOneGradientInsideTheRims) {
    const PaintedButton p = paint(skyBlue(DrawingState::Pressed));
    // Steps 1 and 29 of 30 from (176, 222, 241) to (219, 241, 249).
    expectPixels(p, {{10, 2, rgb(177, 222, 241)}, {10, 30, rgb(217, 240, 248)}});
    expectRims(p);
    EXPECT_FALSE(p.windowRegion.has_value());
}

// A near-black BackColor must give the same image as kFace in both states.
TEST(SkyBlue, HotAndPressedIgnoreTheBackColor) {
    for (const DrawingState state : {DrawingState::Hot, DrawingState::Pressed})
        EXPECT_TRUE(paint(skyBlue(state)).samePixels(paint(skyBlue(state, rgb(5, 5, 5)))))
            << static_cast<int>(state);
}

// checkBoxMode with value true turns a Normal button into the Pressed look, pixel for pixel.
TEST(SkyBlue, ACheckedButtonShowsThePressedGlass) {
    PaintInputs inputs = skyBlue(DrawingState::Normal);
    inputs.checkBoxMode = true;
    inputs.value = true;
    EXPECT_TRUE(paint(inputs).samePixels(paint(skyBlue(DrawingState::Pressed))));
}

// All six combinations of state and checked must give a flat face and no window region, so
// disabled overrides both Pressed and checked.
TEST(SkyBlue, DisabledIsAFlatFaceWhateverTheState) {
    for (const DrawingState state :
         {DrawingState::Normal, DrawingState::Hot, DrawingState::Pressed}) {
        for (const bool isChecked : {false, true}) {
            PaintInputs inputs = skyBlue(state);
            inputs.enabled = false;
            inputs.checkBoxMode = isChecked;
            inputs.value = isChecked;
            const PaintedButton p = paint(inputs);
            EXPECT_EQ(firstMismatch(p, kFace), std::nullopt)
                << static_cast<int>(state) << " " << isChecked;
            EXPECT_FALSE(p.windowRegion.has_value());
        }
    }
}

// 7 is not one of the three states used here. The surface keeps kCleared, the colour of a surface
// no painter touched.
TEST(SkyBlue, AnUnknownStatePaintsNothing) {
    const PaintedButton p = paint(skyBlue(static_cast<DrawingState>(7)));
    EXPECT_EQ(firstMismatch(p, kCleared), std::nullopt);
}

} // namespace
} // namespace vx
