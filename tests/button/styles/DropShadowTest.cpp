/*
 * Paints the DropShadow button style at 14 x 12 in each state and flag combination and compares
 * the result, character by character, with text pictures read through a colour legend. Raised
 * looks keep the face in the upper left with a stepped shadow below and to the right of it;
 * pressed looks move the face into the shadow's place. Two further tests check that the margins
 * take the container colour even when it is a system colour, and that a focused repaint leaves the
 * draw mode at CopyPen, so a later repaint on the same surface in another style is unaffected.
 */
#include "StyleTestSupport.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

using namespace test;

// Face colour F, from which the legend's other colours follow: the rim (177, 227, 255) is F + 77
// on each channel with blue clamped at 255, and the focus dot (155, 105, 55) is 255 - F on each
// channel.
constexpr OleColor kFace = rgb(100, 150, 200);
constexpr OleColor kContainer = rgb(0, 128, 0);

// Pictures of a 14 x 12 button: c container colour, . face, r rim (face + 0.3), 1 2 3 the
// shadow steps from dark to light, f focus dot (inverted face).
const sc::test::PixelLegend kLegend{
    {'c', qRgb(0, 128, 0)},     {'.', qRgb(100, 150, 200)}, {'r', qRgb(177, 227, 255)},
    {'1', qRgb(128, 128, 128)}, {'2', qRgb(160, 160, 160)}, {'3', qRgb(192, 192, 192)},
    {'f', qRgb(155, 105, 55)},
};

// Raised: the rimmed face fills columns 0 to 9 and rows 0 to 7, that is W - 4 by H - 4, and the
// three shadow steps fill the strip below it and to its right; the last column and the last row
// stay container.
const char *const kRaised = "rrrrrrrrrrcccc\n"
                            "r........rcccc\n"
                            "r........rcccc\n"
                            "r........rcccc\n"
                            "r........r333c\n"
                            "r........r223c\n"
                            "r........r123c\n"
                            "rrrrrrrrrr123c\n"
                            "cccc321111123c\n"
                            "cccc322222223c\n"
                            "cccc333333333c\n"
                            "cccccccccccccc\n";

// The focus rectangle lies three pixels inside the face's rim: (3, 3)-(W - 6, H - 6).
const char *const kRaisedFocused = "rrrrrrrrrrcccc\n"
                                   "r........rcccc\n"
                                   "r........rcccc\n"
                                   "r..f.f.f.rcccc\n"
                                   "r........r333c\n"
                                   "r..f.f.f.r223c\n"
                                   "r........r123c\n"
                                   "rrrrrrrrrr123c\n"
                                   "cccc321111123c\n"
                                   "cccc322222223c\n"
                                   "cccc333333333c\n"
                                   "cccccccccccccc\n";

// Pressed: there is no shadow, and the rimmed face starts at (3, 3) and runs to the right and
// bottom edges, 11 x 9 pixels.
const char *const kPressed = "cccccccccccccc\n"
                             "cccccccccccccc\n"
                             "cccccccccccccc\n"
                             "cccrrrrrrrrrrr\n"
                             "cccr.........r\n"
                             "cccr.........r\n"
                             "cccr.........r\n"
                             "cccr.........r\n"
                             "cccr.........r\n"
                             "cccr.........r\n"
                             "cccr.........r\n"
                             "cccrrrrrrrrrrr\n";

// Pressed, the focus rectangle follows the face: (6, 6)-(W - 3, H - 3).
const char *const kPressedFocused = "cccccccccccccc\n"
                                    "cccccccccccccc\n"
                                    "cccccccccccccc\n"
                                    "cccrrrrrrrrrrr\n"
                                    "cccr.........r\n"
                                    "cccr.........r\n"
                                    "cccr..f.f.f..r\n"
                                    "cccr.........r\n"
                                    "cccr..f.f.f..r\n"
                                    "cccr.........r\n"
                                    "cccr.........r\n"
                                    "cccrrrrrrrrrrr\n";

// Sets explicit face and container colours, so the pixels match the legend whatever buttonInputs
// uses by default.
PaintInputs dropShadow(DrawingState state) {
    PaintInputs inputs = buttonInputs(ButtonStyle::DropShadow, state);
    inputs.backColor = kFace;
    inputs.containerBackColor = kContainer;
    return inputs;
}

using Case = LookCase<const char *>;

class DropShadow : public testing::TestWithParam<Case> {};

TEST_P(DropShadow, PaintsTheFaceShadowAndFocusRectangleOfItsState) {
    const PaintedButton button(GetParam().inputs, 14, 12);
    // Every pixel is compared, so any shift of the face, the shadow or the focus dots fails here.
    EXPECT_EQ(picture(button, kLegend), GetParam().expected);
    // The margins show the container because the surface now clears to its colour.
    EXPECT_EQ(button.surface.backColor(), kContainer);
}

// Hot paints exactly as Normal. A default button in an active form gets the focus rectangle
// without having the focus, while turning focus rectangles off or making the form inactive removes
// it.
INSTANTIATE_TEST_SUITE_P(
    Looks, DropShadow,
    testing::Values(
        Case{"Normal", dropShadow(DrawingState::Normal), kRaised},
        Case{"Hot", dropShadow(DrawingState::Hot), kRaised},
        Case{"Pressed", dropShadow(DrawingState::Pressed), kPressed},
        Case{"FocusedNormal", focused(dropShadow(DrawingState::Normal)), kRaisedFocused},
        Case{"FocusedHot", focused(dropShadow(DrawingState::Hot)), kRaisedFocused},
        Case{"FocusedPressed", focused(dropShadow(DrawingState::Pressed)), kPressedFocused},
        Case{"DefaultWithoutFocus", defaultInActiveForm(dropShadow(DrawingState::Normal)),
             kRaisedFocused},
        Case{"FocusedWithoutFocusRect", withoutFocusRect(focused(dropShadow(DrawingState::Normal))),
             kRaised},
        Case{"FocusedInInactiveForm", formInactive(focused(dropShadow(DrawingState::Normal))),
             kRaised},
        // Checked, it is painted Pressed: it stays shifted into the shadow.
        Case{"Checked", checked(dropShadow(DrawingState::Normal)), kPressed}),
    CaseName());

// Pressed leaves columns 0 to 2 and rows 0 to 2 to the container, so both (0, 0) and (2, 11) are
// margin pixels that must show the resolved system colour.
TEST(DropShadowContainer, MarginsFollowTheContainerEvenAsASystemColour) {
    PaintInputs inputs = dropShadow(DrawingState::Pressed);
    inputs.containerBackColor = systemColor(COLOR_APPWORKSPACE);
    const PaintedButton button(inputs, 14, 12);
    EXPECT_EQ(button.at(0, 0), rgb(128, 128, 128));
    EXPECT_EQ(button.at(2, 11), rgb(128, 128, 128));
}

TEST(DropShadowDrawMode, TheInvertModeOfTheFocusRectangleEndsWithTheRepaint) {
    Surface surface(30, 20);
    PaintContext dropShadowRepaint(surface, focused(dropShadow(DrawingState::Normal)));
    RedrawButton(dropShadowRepaint);
    // The focus dots are drawn inverted, so the invert mode has to be undone before the repaint
    // returns.
    EXPECT_EQ(surface.drawMode(), DrawMode::CopyPen);

    // The next repaint, in a style drawn with lines, looks as it does on a fresh surface.
    const PaintInputs blueRim = focused(buttonInputs(ButtonStyle::BlueRim, DrawingState::Hot));
    PaintContext blueRimRepaint(surface, blueRim);
    RedrawButton(blueRimRepaint);
    // If the invert mode were left over, BlueRim's lines would combine with the pixels already on
    // the surface instead of replacing them, and the image would differ from a fresh paint.
    EXPECT_TRUE(surface.image() == PaintedButton(blueRim, 30, 20).surface.image());
}

} // namespace
} // namespace vx
