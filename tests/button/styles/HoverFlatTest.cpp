/*
 * Checks the HoverFlat style pixel by pixel on a 20 x 12 button with face F. Normal is a flat face
 * clipped to a rounded window region, Hot a raised frame with shaded rows, Pressed a sunken frame,
 * and a checked button a light face that gains edge lines while the pointer is over it. The
 * helpers fix the face, the container colour and a red foreColor, so the caption checks show the
 * colour the style chooses. Further tests cover how check-box mode, Value and the held left button
 * pick the look and caption colour, and that the disabled, focus and default flags change nothing.
 */
#include "PaintedButton.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

using namespace test;

// A container colour unlike any F(d), so the margins and the unknown-state paint are easy to tell
// apart.
constexpr OleColor kContainer = rgb(10, 20, 30);
constexpr OleColor kWhite = rgb(255, 255, 255);
constexpr OleColor kButtonText = rgb(0, 0, 0);

// The face colour F = RGB(100, 150, 200) shifted by d on every channel; no channel clamps
// for the shifts this style uses.
constexpr OleColor F(int d) { return rgb(100 + d, 150 + d, 200 + d); }

// Red is never an expected caption colour: every case here expects button text or white, so the
// caption checks show that the style replaces this foreColor.
PaintInputs hoverFlat(DrawingState state) {
    PaintInputs inputs = buttonInputs(ButtonStyle::HoverFlat, state, F(0));
    inputs.containerBackColor = kContainer;
    inputs.foreColor = rgb(255, 0, 0);
    return inputs;
}

// A checked button; leftButtonHeld and mouseInside decide whether it is painted Pressed, as the
// plain checked look, or with edge lines.
PaintInputs checked(DrawingState state, bool leftButtonHeld, bool mouseInside) {
    PaintInputs inputs = hoverFlat(state);
    inputs.checkBoxMode = true;
    inputs.value = true;
    inputs.state.leftButtonHeld = leftButtonHeld;
    inputs.state.mouseInside = mouseInside;
    return inputs;
}

// A 20 x 12 button: W - 2 = 18, H - 1 = 11.
PaintedButton paint(const PaintInputs &inputs) { return PaintedButton(inputs, 20, 12); }

TEST(HoverFlat, NormalIsAPlainFaceWithoutRimInsideTheRoundedRegion) {
    const PaintedButton p = paint(hoverFlat(DrawingState::Normal));
    // No pixel of the surface may differ from the plain face.
    EXPECT_EQ(firstMismatch(p, F(0)), std::nullopt);
    ASSERT_TRUE(p.windowRegion.has_value());
    // The rounded window leaves (0, 0) out, so the container shows through there.
    EXPECT_EQ(*p.windowRegion, roundedWindow(20, 12, 3));
    EXPECT_FALSE(p.windowRegion->contains(0, 0));
    EXPECT_EQ(p.surface.backColor(), kContainer);
}

TEST(HoverFlat, HotRisesWithAFrameOneRowShortAndShadedLowerRows) {
    const PaintedButton p = paint(hoverFlat(DrawingState::Hot));
    expectPixels(p, {
                        // The frame spans rows 0 to H - 2 only.
                        {0, 0, F(-38)},
                        {19, 5, F(-38)},
                        {0, 10, F(-38)},
                        {10, 10, F(-38)},
                        {1, 1, F(-26)}, // corner pixels
                        {18, 10, F(-26)},
                        // Row H - 1: the darker line from column 1 to W - 2; its ends keep
                        // the container's colour.
                        {0, 11, kContainer},
                        {1, 11, F(-43)},
                        {18, 11, F(-43)},
                        {19, 11, kContainer},
                        // The left highlight in column 1, rows 1 to H - 5.
                        {1, 2, F(10)},
                        {1, 7, F(10)},
                        // Rows H - 5, H - 4, H - 3 from column 0 to W - 4.
                        {5, 7, F(-3)},
                        {1, 8, F(-10)},
                        {5, 8, F(-10)},
                        {16, 9, F(-15)},
                        {17, 9, F(1)}, // the face gradient, step 9 of 10 from F + 8 to F
                                       // The right shade in column W - 2 down to row H - 3.
                        {18, 2, F(-15)},
                        {18, 9, F(-15)},
                        // The five-row highlight: F + 28 to F + 10 (step 1 of 4: 28 - 4).
                        {5, 1, F(24)},
                        {5, 4, F(10)},
                        {5, 5, F(4)},
                    });
    // Only Normal shapes the window; Hot, Pressed and the checked looks leave the region unset.
    EXPECT_FALSE(p.windowRegion.has_value());
    EXPECT_EQ(p.surface.backColor(), kContainer);
}

TEST(HoverFlat, PressedSinksWithShadedTopRows) {
    const PaintedButton p = paint(hoverFlat(DrawingState::Pressed));
    // The Pressed frame is darker, F - 77 against Hot's F - 38, and it covers the last row, so
    // (19, 11) is frame rather than container.
    expectPixels(p, {
                        {0, 0, F(-77)}, // the full frame covers row H - 1's line
                        {10, 11, F(-77)},
                        {19, 11, F(-77)},
                        {1, 1, F(-26)},
                        {18, 10, F(-26)},
                        {5, 1, F(-31)},
                        {17, 1, F(-31)},
                        {5, 2, F(-20)},
                        {18, 2, F(-13)}, // the lines stop before column W - 2
                        {5, 5, F(-13)},
                        {5, 10, F(-3)},
                    });
    EXPECT_FALSE(p.windowRegion.has_value());
}

TEST(HoverFlat, CheckedLookGainsThreeEdgeLinesWhileThePointerIsOver) {
    const PaintedButton away = paint(checked(DrawingState::Normal, false, false));
    expectPixels(away, {
                           {5, 5, F(51)},
                           {0, 0, F(-77)},
                           {19, 11, F(-77)},
                           {1, 1, F(-26)},
                           {18, 1, F(-26)},
                           {18, 10, F(-26)},
                           {18, 5, F(51)},
                           {5, 10, F(51)},
                           {5, 9, F(51)},
                       });
    // The same checked button, Hot, with the pointer inside: the face stays F + 51, but lines of F
    // - 10 and F - 18 replace the right column and the bottom rows.
    const PaintedButton over = paint(checked(DrawingState::Hot, false, true));
    expectPixels(over, {
                           {5, 5, F(51)},
                           {18, 1, F(-10)}, // the right line covers the corner pixel
                           {18, 5, F(-10)},
                           {18, 9, F(-10)},
                           {1, 10, F(-18)},
                           {5, 10, F(-18)},
                           {5, 9, F(-10)},
                           {18, 10, F(-26)},
                       });
    // Checked looks use button text for the caption whether or not the pointer is over the button.
    for (const PaintedButton *p : {&away, &over}) {
        EXPECT_EQ(p->foreColor, kButtonText);
        EXPECT_FALSE(p->windowRegion.has_value());
    }
}

TEST(HoverFlat, CheckBoxModeLooksAndCaptionColours) {
    struct Case {
        const char *name;
        PaintInputs inputs;
        PaintInputs sameLookAs;
        OleColor caption;
    };
    PaintInputs valueWithoutCheckBoxMode = hoverFlat(DrawingState::Hot);
    valueWithoutCheckBoxMode.value = true;
    PaintInputs checkBoxModeWithoutValue = hoverFlat(DrawingState::Hot);
    checkBoxModeWithoutValue.checkBoxMode = true;
    // A checked button with the left button held paints exactly as Pressed, with a white caption,
    // even after the pointer leaves; released over the button, it paints as the checked-over look.
    // Check-box mode alone, or Value alone, counts for nothing and gives the plain Hot look.
    const Case cases[] = {
        {"checked, left button held over it", checked(DrawingState::Pressed, true, true),
         hoverFlat(DrawingState::Pressed), kWhite},
        {"checked, left button held, pointer gone", checked(DrawingState::Normal, true, false),
         hoverFlat(DrawingState::Pressed), kWhite},
        {"checked, released over it", checked(DrawingState::Hot, false, true),
         checked(DrawingState::Normal, false, true), kButtonText},
        {"check-box mode without Value", checkBoxModeWithoutValue, hoverFlat(DrawingState::Hot),
         kButtonText},
        {"Value without check-box mode", valueWithoutCheckBoxMode, hoverFlat(DrawingState::Hot),
         kButtonText},
        {"Normal", hoverFlat(DrawingState::Normal), hoverFlat(DrawingState::Normal), kButtonText},
        {"Pressed", hoverFlat(DrawingState::Pressed), hoverFlat(DrawingState::Pressed), kWhite},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const PaintedButton p = paint(c.inputs);
        // Compares whole images, so each case's look must match its paired look in every pixel.
        EXPECT_TRUE(p.samePixels(paint(c.sameLookAs)));
        EXPECT_EQ(p.foreColor, c.caption);
        // The held check box is Pressed for this paint only: the stored state stays.
        EXPECT_EQ(p.drawingState, c.inputs.state.drawingState);
    }
}

// enabled is false here, yet the pixels equal the plain enabled look: being disabled, focused,
// default or showing focus cues leaves this style's painting unchanged in all three states.
TEST(HoverFlat, EnabledFocusAndDefaultChangeNoPixel) {
    for (const DrawingState state :
         {DrawingState::Normal, DrawingState::Hot, DrawingState::Pressed}) {
        PaintInputs inputs = hoverFlat(state);
        inputs.enabled = false;
        inputs.state.hasFocus = true;
        inputs.state.isDefault = true;
        inputs.state.focusCuesVisible = true;
        inputs.showFocusRect = true;
        EXPECT_TRUE(paint(inputs).samePixels(paint(hoverFlat(state)))) << static_cast<int>(state);
    }
}

TEST(HoverFlat, AnUnknownStatePaintsOnlyTheContainerColour) {
    // 3 is not one of the three states used elsewhere here; the sampled corner and centre pixels
    // show only the container colour, and the caption falls back to button text.
    const PaintedButton p = paint(hoverFlat(static_cast<DrawingState>(3)));
    EXPECT_EQ(p.at(0, 0), kContainer);
    EXPECT_EQ(p.at(10, 6), kContainer);
    EXPECT_EQ(p.foreColor, kButtonText);
}

} // namespace
} // namespace vx
