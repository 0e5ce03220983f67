/*
 * Checks how the ToolbarFlat style paints an 8 x 5 button by turning its pixels into text with the
 * letter legend and comparing that text to expected pictures. Each case starts from toolbarFlat(),
 * may pass through the modifiers of StyleTestSupport, and is painted by PaintedButton. The table
 * covers the framed states, the normal state is checked as a gradient pixel by pixel, and a last
 * test shows that the enabled, focus and default flags do not change the hot look.
 */
#include "StyleTestSupport.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

using namespace test;

constexpr OleColor kFace = rgb(100, 150, 200);

// Pictures of an 8 x 5 button: fills h hot, p pressed, c checked; frames b blue, s slate,
// k checked (slate + 0.05).
const sc::test::PixelLegend kLegend{
    {'h', qRgb(193, 210, 238)}, {'p', qRgb(152, 181, 226)}, {'c', qRgb(225, 230, 232)},
    {'b', qRgb(49, 106, 197)},  {'s', qRgb(75, 75, 111)},   {'k', qRgb(88, 88, 124)},
};

// Builds a picture of 8 columns by 5 rows: a full row of the frame letter, three rows of frame,
// six fill letters and frame, then a full frame row again, with every row ending in a newline.
std::string framed(char frame, char fill) {
    const std::string edge(8, frame);
    const std::string inside = frame + std::string(6, fill) + frame;
    return edge + "\n" + inside + "\n" + inside + "\n" + inside + "\n" + edge + "\n";
}

// Every case starts here, so kFace is always the back colour, and the normal gradient's bottom row
// must equal it.
PaintInputs toolbarFlat(DrawingState state) {
    PaintInputs inputs = buttonInputs(ButtonStyle::ToolbarFlat, state);
    inputs.backColor = kFace;
    return inputs;
}

using Case = LookCase<std::string>;

class ToolbarFlat : public testing::TestWithParam<Case> {};

TEST_P(ToolbarFlat, FillsAndFramesByStateAndCheckedLook) {
    EXPECT_EQ(picture(PaintedButton(GetParam().inputs, 8, 5), kLegend), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Looks, ToolbarFlat,
    testing::Values(
        Case{"Hot", toolbarFlat(DrawingState::Hot), framed('b', 'h')},
        Case{"Pressed", toolbarFlat(DrawingState::Pressed), framed('s', 'p')},
        Case{"CheckedHot", checked(toolbarFlat(DrawingState::Hot)), framed('b', 'p')},
        Case{"CheckedNormal", checked(toolbarFlat(DrawingState::Normal)), framed('k', 'c')},
        // Under a held mouse button a checked button keeps its checked look.
        Case{"CheckedPressed", checked(toolbarFlat(DrawingState::Pressed)), framed('k', 'c')}),
    CaseName());

TEST(ToolbarFlatNormal, IsAFramelessGradientFromAWhitenedTintDownToBackColor) {
    const PaintedButton button(toolbarFlat(DrawingState::Normal), 8, 5);
    // ShiftColor(F, +0.26) = (166, 216, 255), blended with white: (210, 236, 255).
    for (int x = 0; x < 8; ++x) {
        EXPECT_EQ(button.at(x, 0), rgb(210, 236, 255)) << x;
        EXPECT_EQ(button.at(x, 4), kFace) << x;
    }
    // Row 2 is step 2 of 4: 210 - 110 / 2, 236 - 86 / 2, 255 - 55 / 2 truncated.
    EXPECT_EQ(button.at(0, 2), rgb(155, 193, 228));
}

TEST(ToolbarFlatFlags, EnabledFocusAndDefaultChangeNothing) {
    const PaintInputs marked =
        disabled(defaultInActiveForm(focused(toolbarFlat(DrawingState::Hot))));
    EXPECT_TRUE(PaintedButton(marked, 8, 5)
                    .samePixels(PaintedButton(toolbarFlat(DrawingState::Hot), 8, 5)));
}

} // namespace
} // namespace vx
