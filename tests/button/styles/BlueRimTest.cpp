#include "StyleTestSupport.h"

#include <array>

#include <gtest/gtest.h>

namespace vx {
namespace {

using namespace test;

constexpr OleColor kFace = rgb(100, 150, 200);
constexpr int kW = 20;
constexpr int kH = 12;

// One pixel of each of the eight inner-rim lines of a 20 x 12 button, in drawing order, each
// off the checkerboard of the focus rectangle (2, 2)-(18, 10) so that it reads the same
// with and without it: row 2, row 1, column 1, column W - 2, column 2, column W - 3,
// row H - 3, row H - 2.
constexpr std::array<std::pair<int, int>, 8> kRimPoints{
    {{5, 2}, {5, 1}, {1, 5}, {18, 5}, {2, 5}, {17, 4}, {6, 9}, {5, 10}}};
using RimColors = std::array<OleColor, 8>;

constexpr RimColors kHotRim{rgb(253, 216, 137), rgb(255, 240, 207), rgb(249, 189, 73),
                            rgb(249, 189, 73),  rgb(252, 210, 122), rgb(252, 210, 122),
                            rgb(248, 179, 48),  rgb(229, 151, 0)};
constexpr RimColors kFocusRim{rgb(188, 212, 246), rgb(206, 231, 255), rgb(142, 175, 230),
                              rgb(142, 175, 230), rgb(184, 209, 244), rgb(184, 209, 244),
                              rgb(137, 173, 228), rgb(105, 130, 238)};
// The Normal face of kFace at those points: the five-row highlight from (151, 201, 251) to
// (120, 170, 220) in rows 1, 2 and 4, BlendColors(white, face) in columns 1 and 2, and the
// shading lines ShiftColor -0.08 (column W - 2), -0.05 (row H - 3) and -0.09 (row H - 2).
constexpr RimColors kNormalFace{rgb(136, 186, 236), rgb(144, 194, 244), rgb(178, 202, 228),
                                rgb(80, 130, 180),  rgb(178, 202, 228), rgb(120, 170, 220),
                                rgb(87, 137, 187),  rgb(77, 127, 177)};
// Pressed: -0.1 in row and column 2, -0.16 in row and column 1, +0.04 in column W - 2,
// +0.07 in row H - 2, and the -0.05 fill elsewhere.
constexpr RimColors kPressedFace{rgb(74, 124, 174),  rgb(59, 109, 159), rgb(59, 109, 159),
                                 rgb(110, 160, 210), rgb(74, 124, 174), rgb(87, 137, 187),
                                 rgb(87, 137, 187),  rgb(118, 168, 218)};
// Disabled: the face + 0.03 everywhere inside the rim.
constexpr RimColors kDisabledFace{rgb(108, 158, 208), rgb(108, 158, 208), rgb(108, 158, 208),
                                  rgb(108, 158, 208), rgb(108, 158, 208), rgb(108, 158, 208),
                                  rgb(108, 158, 208), rgb(108, 158, 208)};

constexpr OleColor kBlueRim = rgb(0, 60, 116);
constexpr OleColor kBlueCorners = rgb(77, 137, 193);

PaintInputs blueRim(DrawingState state) {
    PaintInputs inputs = buttonInputs(ButtonStyle::BlueRim, state);
    inputs.backColor = kFace;
    return inputs;
}

// The eight inner-rim pixels, the outer rim and its corner pixels.
struct Rims {
    RimColors inner;
    OleColor outerRim;
    OleColor corners;
};
using Case = LookCase<Rims>;

class BlueRim : public testing::TestWithParam<Case> {};

TEST_P(BlueRim, DrawsTheInnerRimOfItsStateAndFlags) {
    const Case &c = GetParam();
    const PaintedButton button(c.inputs, kW, kH);
    for (std::size_t i = 0; i < kRimPoints.size(); ++i) {
        const auto [x, y] = kRimPoints[i];
        EXPECT_EQ(button.at(x, y), c.expected.inner[i])
            << "line " << i + 1 << " at " << x << "," << y;
    }
    for (const auto &[x, y] : {std::pair{0, 0}, {0, 5}, {19, 11}, {10, 11}, {19, 0}})
        EXPECT_EQ(button.at(x, y), c.expected.outerRim) << x << "," << y;
    for (const auto &[x, y] : {std::pair{1, 1}, {1, 10}, {18, 1}, {18, 10}})
        EXPECT_EQ(button.at(x, y), c.expected.corners) << x << "," << y;
}

constexpr Rims kBlue(const RimColors &inner) { return {inner, kBlueRim, kBlueCorners}; }
// Disabled: no inner rim and no blue, whatever the flags.
constexpr Rims kDisabled{kDisabledFace, rgb(74, 124, 174), rgb(151, 201, 251)};

INSTANTIATE_TEST_SUITE_P(
    Looks, BlueRim,
    testing::Values(
        Case{"Normal", blueRim(DrawingState::Normal), kBlue(kNormalFace)},
        Case{"Hot", blueRim(DrawingState::Hot), kBlue(kHotRim)},
        Case{"Pressed", blueRim(DrawingState::Pressed), kBlue(kPressedFace)},
        Case{"FocusedNormal", focused(blueRim(DrawingState::Normal)), kBlue(kFocusRim)},
        // Hot and Pressed keep their own rims; only the focus rectangle shows the focus.
        Case{"FocusedHot", focused(blueRim(DrawingState::Hot)), kBlue(kHotRim)},
        Case{"FocusedPressed", focused(blueRim(DrawingState::Pressed)), kBlue(kPressedFace)},
        Case{"CheckedFocused", checked(focused(blueRim(DrawingState::Normal))),
             kBlue(kPressedFace)},
        Case{"DefaultInActiveForm", defaultInActiveForm(blueRim(DrawingState::Normal)),
             kBlue(kFocusRim)},
        Case{"DefaultInInactiveForm",
             formInactive(defaultInActiveForm(blueRim(DrawingState::Normal))), kBlue(kNormalFace)},
        Case{"Disabled", disabled(blueRim(DrawingState::Normal)), kDisabled},
        Case{"DisabledFocusedDefault",
             disabled(defaultInActiveForm(focused(blueRim(DrawingState::Hot)))), kDisabled}),
    CaseName());

TEST(BlueRimFace, NormalFaceRampsFromTheTintDownToBackColor) {
    const PaintedButton button(blueRim(DrawingState::Normal), kW, kH);
    // Row 6 of the full-height ramp from ShiftColor(F, +0.07) = (118, 168, 218) to F over 11
    // steps: 18 x 6 / 11 = 9 (truncated) below the top colour.
    EXPECT_EQ(button.at(10, 6), rgb(109, 159, 209));
    // Rows 0 to 4 are the highlight, row 5 the ramp again (step 5 of 11).
    EXPECT_EQ(button.at(10, 4), rgb(120, 170, 220));
    EXPECT_EQ(button.at(10, 5), rgb(110, 160, 210));
}

} // namespace
} // namespace vx
