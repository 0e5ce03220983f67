/*
 * Checks the SoftGradient style on a 20 x 30 button whose BackColor is F(0). The per-state table
 * kLooks fixes the gradient rows, rims and bottom line. Other tests show that Hot and Normal
 * differ only in the window region, that a disabled button looks Normal and a checked one Pressed,
 * and that an unknown state paints only the corner pixels. The focus tests paint twice, once with
 * the focus flags and once without, on the same stored caption rectangle. focusMark diffs the two
 * paints to find where the focus frame went and whether it stayed a one-pixel outline.
 */
#include "PaintedButton.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

using namespace test;

constexpr OleColor kWhite = rgb(255, 255, 255);
constexpr OleColor kCorner = rgb(113, 163, 213); // F + 13

// The face colour F = RGB(100, 150, 200) shifted by d, clamped at 0.
constexpr OleColor F(int d) {
    // Only the lower clamp is needed here, since every d used is at most 13. F(-102) gives (-2,
    // 48, 98), clamped to (0, 48, 98).
    const auto channel = [](int v) { return v < 0 ? 0 : v; };
    return rgb(channel(100 + d), channel(150 + d), channel(200 + d));
}

PaintInputs softGradient(DrawingState state) {
    return buttonInputs(ButtonStyle::SoftGradient, state, F(0));
}

// A 20 x 30 button: the halves split at round(30 / 2) = 15.
PaintedButton paint(const PaintInputs &inputs, Rect storedFocusRect = {}) {
    // PaintedButton sets storedFocusRect on the context before RedrawButton, standing in for what
    // an earlier caption pass left. It is empty by default.
    return PaintedButton(inputs, 20, 30, storedFocusRect);
}

// The colours a state leaves at column 10 of each named row, plus the rim and bottom line.
struct Look {
    DrawingState state;
    OleColor row2;       // step 2 of 14 of the upper half, from white
    OleColor row14;      // the upper half's end
    OleColor row15;      // the lower half's first row
    OleColor row28;      // the lower half's row H - 2
    OleColor rim;        // also the bottom row's two outer columns at each end
    OleColor bottomLine; // row H - 1, columns 2 to W - 3
};

// Normal and Hot share every colour. Pressed darkens everything: for example its bottom line
// F(-102) clamps the red channel to 0.
const Look kLooks[] = {
    {DrawingState::Normal, rgb(233, 240, 248), F(0), F(0), F(0), F(-51), F(-64)},
    {DrawingState::Hot, rgb(233, 240, 248), F(0), F(0), F(0), F(-51), F(-64)},
    // The lower half runs from F - 26 towards F - 13 over 30 rows: row 28 is step 13 of 29.
    {DrawingState::Pressed, rgb(230, 237, 244), F(-26), F(-26), F(-21), F(-59), F(-102)},
};

TEST(SoftGradient, FacesRimsAndBottomLineByState) {
    for (const Look &look : kLooks) {
        SCOPED_TRACE(static_cast<int>(look.state));
        const PaintedButton p = paint(softGradient(look.state));
        expectPixels(p, {
                            {10, 2, look.row2},
                            {10, 14, look.row14},
                            {10, 15, look.row15},
                            {10, 28, look.row28},
                            {0, 0, look.rim},
                            {19, 15, look.rim},
                            // The inner highlight: top row and both sides, white.
                            {10, 1, kWhite},
                            {1, 5, kWhite},
                            {1, 20, kWhite},
                            {1, 27, kWhite},
                            {18, 27, kWhite},
                            {1, 1, kCorner},
                            {18, 1, kCorner},
                            {1, 28, kCorner},
                            {18, 28, kCorner},
                        });
        // Row 29 holds the bottom line in columns 2 to 17 and the rim colour in columns 0, 1, 18
        // and 19.
        for (int x = 0; x < 20; ++x) {
            const bool onLine = x >= 2 && x <= 17;
            EXPECT_EQ(p.at(x, 29), onLine ? look.bottomLine : look.rim) << "column " << x;
        }
    }
}

TEST(SoftGradient, HotDiffersFromNormalOnlyInTheWindowRegion) {
    const PaintedButton normal = paint(softGradient(DrawingState::Normal));
    const PaintedButton hot = paint(softGradient(DrawingState::Hot));
    EXPECT_TRUE(hot.samePixels(normal));
    ASSERT_TRUE(normal.windowRegion.has_value());
    EXPECT_EQ(*normal.windowRegion, roundedWindow(20, 30, 3));
    // Hot leaves windowRegion unset while Normal sets the 3 x 3 rounded region.
    EXPECT_FALSE(hot.windowRegion.has_value());
}

// In the cases table, a disabled Hot or Pressed button looks Normal, and an enabled checked Hot
// button looks Pressed. A checked but disabled button looks Normal, so disabled wins over checked.
TEST(SoftGradient, DisabledLooksExactlyNormalAndCheckedLooksPressed) {
    const PaintedButton normal = paint(softGradient(DrawingState::Normal));
    const PaintedButton pressed = paint(softGradient(DrawingState::Pressed));
    struct Case {
        DrawingState state;
        bool enabled;
        bool isChecked;
        const PaintedButton &looksLike;
    };
    const Case cases[] = {
        {DrawingState::Hot, false, false, normal},
        {DrawingState::Pressed, false, false, normal},
        {DrawingState::Hot, true, true, pressed},
        {DrawingState::Hot, false, true, normal},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.state) << " enabled " << c.enabled
                                        << " checked " << c.isChecked);
        PaintInputs inputs = softGradient(c.state);
        inputs.enabled = c.enabled;
        inputs.checkBoxMode = c.isChecked;
        inputs.value = c.isChecked;
        const PaintedButton p = paint(inputs);
        EXPECT_TRUE(p.samePixels(c.looksLike));
        // The window region must match the reference button's too, not just its pixels.
        EXPECT_EQ(p.windowRegion, c.looksLike.windowRegion);
    }
}

// 4 is outside the three states. Only the corner pixels are painted, so (0, 0) keeps the cleared
// colour.
TEST(SoftGradient, AnUnknownStatePaintsOnlyTheCornerPixels) {
    const PaintedButton p = paint(softGradient(static_cast<DrawingState>(4)));
    expectPixels(p, {{1, 1, kCorner}, {18, 28, kCorner}, {0, 0, kCleared}});
}

// The pixels that a focus frame changed: their bounding rectangle, empty when none changed,
// and whether any pixel strictly inside that rectangle changed.
struct FocusMark {
    // Left and top are inclusive and right and bottom exclusive, as focusMark grows them with x +
    // 1 and y + 1.
    Rect bounds;
    bool touchesInside = false;
};

// The bounds start inverted (left 20, top 30, right 0, bottom 0), so the first differing pixel
// sets all four edges through min and max. If no pixel differs they stay inverted, which the tests
// expect to read as empty.
FocusMark focusMark(const PaintedButton &with, const PaintedButton &without) {
    FocusMark mark{{20, 30, 0, 0}};
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 20; ++x)
            if (with.at(x, y) != without.at(x, y)) {
                mark.bounds = {std::min(mark.bounds.left, x), std::min(mark.bounds.top, y),
                               std::max(mark.bounds.right, x + 1),
                               std::max(mark.bounds.bottom, y + 1)};
            }
    // The second pass scans one pixel in from every edge. For kStoredFocusRect that is columns 6
    // to 13 and rows 9 to 19, so touchesInside stays false only for a frame drawn as its outline.
    for (int y = mark.bounds.top + 1; y < mark.bounds.bottom - 1; ++y)
        for (int x = mark.bounds.left + 1; x < mark.bounds.right - 1; ++x)
            mark.touchesInside |= with.at(x, y) != without.at(x, y);
    return mark;
}

// Lies inside the 20 x 30 button and clear of the rims, so a frame on it is unambiguous.
constexpr Rect kStoredFocusRect{5, 8, 15, 21};

// The cases show a frame only when focus cues are visible and ShowFocusRect is on, and the button
// has focus or is the default. Turning off either of the first two hides it even with both focus
// and default set.
TEST(SoftGradient, FocusRectangleOnTheStoredCaptionRectangleWhenItsFlagsAgree) {
    struct Case {
        bool cuesVisible, showFocusRect, hasFocus, isDefault, shown;
    };
    const Case cases[] = {
        {true, true, true, false, true},   {true, true, false, true, true},
        {true, true, false, false, false}, {false, true, true, true, false},
        {true, false, true, true, false},
    };
    // Paints with no focus flags but the same stored rectangle, so any pixel that differs belongs
    // to the focus frame.
    const PaintedButton plain = paint(softGradient(DrawingState::Normal), kStoredFocusRect);
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.cuesVisible << c.showFocusRect << c.hasFocus << c.isDefault);
        PaintInputs inputs = softGradient(DrawingState::Normal);
        inputs.state.focusCuesVisible = c.cuesVisible;
        inputs.showFocusRect = c.showFocusRect;
        inputs.state.hasFocus = c.hasFocus;
        inputs.state.isDefault = c.isDefault;
        const FocusMark mark = focusMark(paint(inputs, kStoredFocusRect), plain);
        if (c.shown) {
            EXPECT_EQ(mark.bounds, kStoredFocusRect);
            EXPECT_FALSE(mark.touchesInside);
        } else {
            EXPECT_TRUE(mark.bounds.isEmpty());
        }
    }
}

// Here the frame appears on the stored rectangle while the button is Pressed, and the
// captionFocusRect write-back returns that same rectangle.
TEST(SoftGradient, APressedPassShowsFocusWhereTheLastCaptionPassPutItAndKeepsIt) {
    PaintInputs focused = softGradient(DrawingState::Pressed);
    focused.state.focusCuesVisible = true;
    focused.state.hasFocus = true;
    const PaintedButton with = paint(focused, kStoredFocusRect);
    const FocusMark mark =
        focusMark(with, paint(softGradient(DrawingState::Pressed), kStoredFocusRect));
    EXPECT_EQ(mark.bounds, kStoredFocusRect);
    EXPECT_EQ(with.captionFocusRect, kStoredFocusRect);
}

} // namespace
} // namespace vx
