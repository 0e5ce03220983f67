// What the style table's rows mean to the repaint: which style values paint a face, which
// draw their own checked look, and how each shapes the window. (The colours a style brings
// are checked through the control, in VxButtonTest; the caption offsets in CaptionLayoutTest.)

#include "PaintedButton.h"

#include "paint/Primitives.h"

#include <gtest/gtest.h>

#include <vector>

namespace vx {
namespace {

using namespace test;

// Gives the int style value that withStyle and StyleRowFor take.
constexpr int value(ButtonStyle style) { return static_cast<int>(style); }

// 15 is one past the fifteen styles; -1 and 1000 lie far outside them. The surface is first filled
// with rgb(1, 2, 3). After the repaint every pixel must be the surface's back colour rgb(9, 9, 9),
// so the repaint clears the surface even when no style paints.
TEST(StyleTable, StyleValuesWithoutAPainterLeaveTheClearedSurface) {
    for (const int style : {15, -1, 1000}) {
        Surface surface(10, 5);
        surface.setBackColor(rgb(9, 9, 9));
        FillRectangle(surface, rgb(1, 2, 3), {0, 0, 10, 5});
        PaintContext ctx(surface, withStyle({}, style));
        RedrawButton(ctx);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 10; ++x)
                ASSERT_EQ(surface.colorAt(x, y), rgb(9, 9, 9)) << style;
    }
}

// Written by recordState and reset to Normal before each repaint, so a painter that is never
// called leaves Normal.
DrawingState paintedState;
// Replaces the style's painter to capture the drawing state the repaint hands it.
void recordState(PaintContext &ctx) { paintedState = ctx.drawingState(); }

struct CheckedCase {
    int style;
    bool checkBoxMode;
    bool value;
    DrawingState expectedState;
};

// In the cases, a checked Hot button becomes Pressed for BlueRim, AmberGloss, Capsule and the
// out-of-table value 42. Classic, HoverFlat and ToolbarFlat keep Hot. BlueRim needs both
// checkBoxMode and value to switch.
TEST(StyleTable, ACheckedButtonIsPaintedPressedExceptByStylesWithTheirOwnCheckedLook) {
    const CheckedCase cases[] = {
        {value(ButtonStyle::BlueRim), true, true, DrawingState::Pressed},
        {value(ButtonStyle::AmberGloss), true, true, DrawingState::Pressed},
        {value(ButtonStyle::Capsule), true, true, DrawingState::Pressed},
        {42, true, true, DrawingState::Pressed},
        {value(ButtonStyle::Classic), true, true, DrawingState::Hot},
        {value(ButtonStyle::HoverFlat), true, true, DrawingState::Hot},
        {value(ButtonStyle::ToolbarFlat), true, true, DrawingState::Hot},
        {value(ButtonStyle::BlueRim), true, false, DrawingState::Hot},
        {value(ButtonStyle::BlueRim), false, true, DrawingState::Hot},
    };
    for (const CheckedCase &c : cases) {
        Surface surface(10, 5);
        PaintInputs inputs = withStyle({}, c.style);
        // Overriding the painter makes even style 42, which has no row of its own, report the
        // state it receives.
        inputs.style.painter = recordState;
        inputs.checkBoxMode = c.checkBoxMode;
        inputs.value = c.value;
        inputs.state.drawingState = DrawingState::Hot;
        PaintContext ctx(surface, inputs);
        paintedState = DrawingState::Normal;
        RedrawButton(ctx);
        EXPECT_EQ(paintedState, c.expectedState) << "style " << c.style;
        // The drawing state written back to the context must equal the one the painter saw.
        EXPECT_EQ(ctx.drawingState(), c.expectedState) << "style " << c.style;
    }
}

// The window region a style gives a 100 x 30 button.
Region windowOf(int style) {
    // Called with the same arguments that shownButton uses, the button's size given twice.
    return ButtonRegion(StyleRowFor(style).paint.regionCorner, 100, 30, 100, 30);
}

struct StyleRegionCase {
    ButtonStyle style;
    const char *name;
    // For example, Capsule's {3, 1, 1, 0}: rows 0 and 29 span columns 3 to 96, rows 1, 2, 27 and
    // 28 span 1 to 98, and rows 3 and 26 are full width.
    std::vector<int> cuts; // the cut of each row from the top and bottom edges
};

TEST(StyleTable, ShapesA100By30ButtonByStyle) {
    const StyleRegionCase cases[] = {
        {ButtonStyle::Flat, "plain rectangle", {0, 0, 0}},
        {ButtonStyle::BlueRim, "3 x 3 corners", {1, 0, 0}},
        {ButtonStyle::DeepGloss, "4 x 4 corners", {1, 0, 0}},
        {ButtonStyle::Capsule, "9 x 9 corners", {3, 1, 1, 0}},
    };
    for (const StyleRegionCase &c : cases) {
        SCOPED_TRACE(c.name);
        const Region region = windowOf(value(c.style));
        // Even the rounded styles keep the full 100 x 30 bounding rectangle.
        EXPECT_EQ(region.boundingRect(), (Rect{0, 0, 100, 30}));
        for (int k = 0; k < static_cast<int>(c.cuts.size()); ++k) {
            const int cut = c.cuts[static_cast<std::size_t>(k)];
            // Each cut is checked on row k and its mirror 29 - k. Column cut - 1 must be outside,
            // cut and 99 - cut inside, and 100 - cut outside again.
            for (const int y : {k, 29 - k}) {
                EXPECT_EQ(region.contains(cut - 1, y), false) << "row " << y;
                EXPECT_EQ(region.contains(cut, y), true) << "row " << y;
                EXPECT_EQ(region.contains(99 - cut, y), true) << "row " << y;
                EXPECT_EQ(region.contains(100 - cut, y), false) << "row " << y;
            }
        }
    }
}

// The list includes 15 and -1, outside the table, which also get the plain rectangle.
TEST(StyleTable, EveryOtherStyleValueHasThePlainRectangle) {
    for (const int style : {0, 1, 5, 7, 9, 11, 12, 15, -1})
        EXPECT_EQ(windowOf(style), Region::rectangle(0, 0, 100, 30)) << style;
}

} // namespace
} // namespace vx
