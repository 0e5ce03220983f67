/*
 * Table tests for LayOutCaptionAndPicture, which computes where the caption and picture go without
 * drawing anything. Each case gives the control size, the caption's text size, an optional picture
 * and the two alignments. It checks the picture origin and size, the caption rectangle and the
 * stored focus rectangle. The second test adds a style's caption offsets from StyleRowFor and a
 * drawing state. The last test checks that a caption too wide for int arithmetic raises
 * PaintError.
 */
#include "paint/CaptionLayout.h"
#include "paint/Arithmetic.h"
#include "styles/ButtonStyle.h"
#include "styles/StyleTable.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <ostream>

namespace vx {

// gtest finds this PrintTo through Rect's namespace, so failing comparisons print a rectangle as
// its four edges rather than as raw bytes.
void PrintTo(const Rect &r, std::ostream *os) {
    *os << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

namespace {

constexpr int kClassic = static_cast<int>(ButtonStyle::Classic);
constexpr int kFlat = static_cast<int>(ButtonStyle::Flat);
constexpr int kDropShadow = static_cast<int>(ButtonStyle::DropShadow);
constexpr int kSoftGradient = static_cast<int>(ButtonStyle::SoftGradient);
constexpr int kAmberGloss = static_cast<int>(ButtonStyle::AmberGloss);
constexpr int kSkyBlue = static_cast<int>(ButtonStyle::SkyBlue);
constexpr DrawingState kNormal = DrawingState::Normal;
constexpr DrawingState kHot = DrawingState::Hot;
constexpr DrawingState kPressed = DrawingState::Pressed;

// A 100 x 30 control with a caption 40 x 13.
CaptionLayoutInputs caption(int captionAlign, bool accessKey = false) {
    return {.width = 100,
            .height = 30,
            .textWidth = 40,
            .textHeight = 13,
            .captionAlign = captionAlign,
            .hasAccessKey = accessKey};
}

// The same control and caption with a picture.
CaptionLayoutInputs withPicture(int pictureAlign, int captionAlign, int pw = 16, int ph = 16,
                                int width = 100, int height = 30) {
    return {.width = width,
            .height = height,
            .textWidth = 40,
            .textHeight = 13,
            .hasPicture = true,
            .pictureWidth = pw,
            .pictureHeight = ph,
            .pictureAlign = pictureAlign,
            .captionAlign = captionAlign};
}

// The inputs of a button of `style` (its caption offsets) in drawing state `state`.
CaptionLayoutInputs styled(CaptionLayoutInputs in, int style, DrawingState state) {
    // The style is taken as a plain int, so an index with no named style, such as 15, can be tried
    // as well.
    in.offsets = StyleRowFor(style).paint.caption;
    in.drawingState = state;
    return in;
}

// The expected picture origin and size; the size is only checked when the inputs have a picture.
struct PictureBox {
    int x, y, width, height;
};

struct LayoutCase {
    const char *name;
    CaptionLayoutInputs in;
    PictureBox picture;
    Rect caption;
};

struct PressedCase {
    const char *name;
    CaptionLayoutInputs in;
    PictureBox picture;
    Rect caption;
    // Empty when the pass stores no focus rectangle.
    std::optional<Rect> focus;
};

// The caption focus rectangle around a caption rectangle of a pass that stores one.
Rect focusAround(const Rect &r) { return {r.left - 2, r.top, r.right + 1, r.bottom + 1}; }

// Traced for a 100 x 30 control: a left caption starts at the 4-pixel inset and a right one at 100
// - 4 - 40 = 56. A picture at the left edge sits at x 4 and y (30 - 16) / 2 = 7, and one at the
// right edge at x 100 - 4 - 16 = 80. With the left-edge picture a centred caption takes the middle
// of 20 to 96, at (20 + 96) / 2 - 20 = 38. A left caption starts at 4 + 16 + 4 = 24. In the 200 x
// 20 case y is (30 - 20) / 2 = 5.
TEST(CaptionLayout, PlacesCaptionAndPictureAsTheAlignmentsAsk) {
    const LayoutCase cases[] = {
        // Without a picture the caption alone follows CaptionAlign.
        {"centred caption", caption(1), {0, 0, 0, 0}, {30, 9, 70, 22}},
        {"left caption", caption(0), {0, 0, 0, 0}, {4, 9, 44, 22}},
        {"right caption", caption(2), {0, 0, 0, 0}, {56, 9, 96, 22}},
        // An unknown CaptionAlign keeps where the picture placement put the caption.
        {"unknown caption align", caption(3), {0, 0, 0, 0}, {33, 9, 73, 22}},
        {"access key shifts right by 3", caption(1, true), {0, 0, 0, 0}, {33, 9, 73, 22}},
        {"access key, left", caption(0, true), {0, 0, 0, 0}, {7, 9, 47, 22}},

        // PictureAlign 0: picture at the left edge.
        {"left edge, centre", withPicture(0, 1), {4, 7, 16, 16}, {38, 9, 78, 22}},
        {"left edge, left", withPicture(0, 0), {4, 7, 16, 16}, {24, 9, 64, 22}},
        {"left edge, right", withPicture(0, 2), {4, 7, 16, 16}, {56, 9, 96, 22}},
        {"left edge, right, wide caption at least pw + 4",
         withPicture(0, 2, 16, 16, 60),
         {4, 7, 16, 16},
         {20, 9, 60, 22}},
        // PictureAlign 1: picture left of the caption, the pair centred.
        {"left of caption, centre", withPicture(1, 1), {22, 7, 16, 16}, {41, 9, 81, 22}},
        {"left of caption, left", withPicture(1, 0), {22, 7, 16, 16}, {42, 9, 82, 22}},
        {"left of caption, right", withPicture(1, 2), {36, 7, 16, 16}, {56, 9, 96, 22}},
        {"left of caption, pair wider than the control",
         withPicture(1, 1, 16, 16, 50),
         {4, 7, 16, 16},
         {24, 9, 64, 22}},
        // PictureAlign 2: picture at the right edge.
        {"right edge, centre", withPicture(2, 1), {80, 7, 16, 16}, {30, 9, 70, 22}},
        {"right edge, left", withPicture(2, 0), {80, 7, 16, 16}, {4, 9, 44, 22}},
        {"right edge, left keeps x below 4",
         withPicture(2, 0, 16, 16, 60),
         {40, 7, 16, 16},
         {0, 9, 40, 22}},
        {"right edge, right", withPicture(2, 2), {80, 7, 16, 16}, {40, 9, 80, 22}},
        {"right edge, centre keeps a negative x",
         withPicture(2, 1, 16, 16, 50),
         {30, 7, 16, 16},
         {-10, 9, 30, 22}},
        // PictureAlign 3: picture right of the caption, the pair centred.
        {"right of caption, centre", withPicture(3, 1), {62, 7, 16, 16}, {19, 9, 59, 22}},
        {"right of caption, left", withPicture(3, 0), {44, 7, 16, 16}, {4, 9, 44, 22}},
        {"right of caption, right", withPicture(3, 2), {62, 7, 16, 16}, {19, 9, 59, 22}},
        {"right of caption, no room left of it",
         withPicture(3, 1, 16, 16, 60),
         {40, 7, 16, 16},
         {0, 9, 40, 22}},
        // PictureAlign 4: centred behind the caption. A 200 x 20 bitmap is cut to 100 - 8.
        {"behind, centre", withPicture(4, 1), {42, 7, 16, 16}, {30, 9, 70, 22}},
        {"behind, left", withPicture(4, 0), {42, 7, 16, 16}, {4, 9, 44, 22}},
        {"behind, right", withPicture(4, 2), {42, 7, 16, 16}, {56, 9, 96, 22}},
        {"behind, too wide: origin raised to 1, width cut to 92",
         withPicture(4, 1, 200, 20),
         {1, 5, 92, 20},
         {30, 9, 70, 22}},
        {"left of caption, too tall: height cut to 22",
         withPicture(1, 1, 16, 40),
         {22, 1, 16, 22},
         {41, 9, 81, 22}},
        // PictureAlign 5 to 8: picture above or below the caption (a 100 x 60 control).
        {"top edge", withPicture(5, 1, 16, 16, 100, 60), {42, 4, 16, 16}, {30, 34, 70, 47}},
        {"above caption", withPicture(6, 1, 16, 16, 100, 60), {42, 15, 16, 16}, {30, 34, 70, 47}},
        {"above caption, at least 4 from the top",
         withPicture(6, 1),
         {42, 4, 16, 16},
         {30, 19, 70, 32}},
        {"bottom edge", withPicture(7, 1, 16, 16, 100, 60), {42, 40, 16, 16}, {30, 14, 70, 27}},
        {"below caption", withPicture(8, 1, 16, 16, 100, 60), {42, 28, 16, 16}, {30, 14, 70, 27}},
        {"below caption, left",
         withPicture(8, 0, 16, 16, 100, 60),
         {42, 28, 16, 16},
         {4, 14, 44, 27}},
        {"below caption, right",
         withPicture(8, 2, 16, 16, 100, 60),
         {42, 28, 16, 16},
         {56, 14, 96, 27}},
        // Any other PictureAlign puts both at the origin, the picture at (1, 1).
        {"unknown picture align", withPicture(9, 1), {1, 1, 16, 16}, {0, 0, 40, 13}},
        {"unknown picture align, left", withPicture(-1, 0), {1, 1, 16, 16}, {0, 0, 40, 13}},
    };
    for (const LayoutCase &c : cases) {
        // The case name labels every failure, and EXPECT lets the loop go on to the next case.
        SCOPED_TRACE(c.name);
        const CaptionLayout layout = LayOutCaptionAndPicture(c.in);
        EXPECT_EQ(layout.pictureX, c.picture.x);
        EXPECT_EQ(layout.pictureY, c.picture.y);
        if (c.in.hasPicture) {
            EXPECT_EQ(layout.pictureWidth, c.picture.width);
            EXPECT_EQ(layout.pictureHeight, c.picture.height);
        }
        EXPECT_EQ(layout.captionRect, c.caption);
        // Every case here is in Normal state with no style offsets, and each one stores a focus
        // rectangle around its caption.
        EXPECT_EQ(layout.captionFocusRect, focusAround(c.caption));
    }
}

// The resting pair sits at picture (22, 7) and caption (41, 9). Classic, Flat and SkyBlue pressed
// move both by (+1, +1) and store no rectangle. DropShadow moves the picture by (-1, -1) and the
// caption by (-2, -2) when normal or hot. When pressed it moves the picture by (+2, +2) and the
// caption by (+1, +2). It stores none in any of these. AmberGloss pressed keeps the resting place
// yet stores none. Only Classic hot, AmberGloss normal and SoftGradient normal store one.
TEST(CaptionLayout, ShiftsPressedContentAndStoresTheFocusRectangleOnlyOutsidePressed) {
    // The pair of the 16 x 16 icon left of the caption: picture (22, 7), caption (41, 9).
    const CaptionLayoutInputs pair = withPicture(1, 1);
    const Rect resting{41, 9, 81, 22};
    const std::optional<Rect> kKept; // the pass stores none: the kept rectangle stays
    const PressedCase cases[] = {
        {"Classic pressed",
         styled(pair, kClassic, kPressed),
         {23, 8, 16, 16},
         {42, 10, 82, 23},
         kKept},
        {"Flat pressed", styled(pair, kFlat, kPressed), {23, 8, 16, 16}, {42, 10, 82, 23}, kKept},
        {"SkyBlue pressed",
         styled(pair, kSkyBlue, kPressed),
         {23, 8, 16, 16},
         {42, 10, 82, 23},
         kKept},
        {"Classic hot",
         styled(pair, kClassic, kHot),
         {22, 7, 16, 16},
         resting,
         focusAround(resting)},
        // DropShadow: up-left when resting, down-right when pressed, one pixel short then.
        {"DropShadow normal",
         styled(pair, kDropShadow, kNormal),
         {21, 6, 16, 16},
         {39, 7, 79, 20},
         kKept},
        {"DropShadow hot",
         styled(pair, kDropShadow, kHot),
         {21, 6, 16, 16},
         {39, 7, 79, 20},
         kKept},
        {"DropShadow pressed",
         styled(pair, kDropShadow, kPressed),
         {24, 9, 16, 16},
         {42, 11, 82, 23},
         kKept},
        {"AmberGloss pressed",
         styled(pair, kAmberGloss, kPressed),
         {22, 7, 16, 16},
         resting,
         kKept},
        {"AmberGloss normal",
         styled(pair, kAmberGloss, kNormal),
         {22, 7, 16, 16},
         resting,
         focusAround(resting)},
        {"SoftGradient with an access key",
         styled(caption(1, true), kSoftGradient, kNormal),
         {0, 0, 0, 0},
         {33, 9, 73, 22},
         Rect{31, 9, 74, 23}},
        {"no style pressed", styled(pair, 15, kPressed), {22, 7, 16, 16}, resting, kKept},
    };
    for (const PressedCase &c : cases) {
        SCOPED_TRACE(c.name);
        const CaptionLayout layout = LayOutCaptionAndPicture(c.in);
        EXPECT_EQ(layout.pictureX, c.picture.x);
        EXPECT_EQ(layout.pictureY, c.picture.y);
        EXPECT_EQ(layout.captionRect, c.caption);
        EXPECT_EQ(layout.captionFocusRect, c.focus);
    }
}

// The left caption's right edge would be 4 + INT_MAX, which an int cannot hold, so the layout
// throws instead of returning wrapped coordinates.
TEST(CaptionLayout, ACaptionBeyond32BitsIsAnOverflow) {
    CaptionLayoutInputs in = caption(0);
    in.textWidth = INT_MAX;
    EXPECT_THROW(LayOutCaptionAndPicture(in), PaintError);
}

} // namespace
} // namespace vx
