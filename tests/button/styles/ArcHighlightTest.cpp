/*
 * Paints ArcHighlight buttons of 100 x 30 over grey(100) through PaintedButton and checks their
 * pixels and window region. Normal is expected to draw a frame, four corner pixels, a body, and an
 * upper gradient band whose top corners curve down where the body's rounded region leaves room,
 * and it also shapes the window. Hot and Pressed, checked or not, are expected to leave the
 * cleared surface except the same four corner pixels, with no window region.
 */
#include "PaintedButton.h"

#include "support/PixelArt.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

using namespace test;

// Every expected colour is this grey plus an offset: grey(151) is B + 51, grey(113) is B + 13, and
// the band's ends are B + 102 and B + 10.
constexpr OleColor kBack = grey(100);

// Fixes the style and back colour so that each test varies only the state and, where it sets them,
// the check flags.
PaintInputs arcHighlight(DrawingState state) {
    return buttonInputs(ButtonStyle::ArcHighlight, state, kBack);
}

// A 100 x 30 button with B = RGB(100, 100, 100): the body region starts at round(30 / 12) =
// round(2.5) = 2; the upper gradient is round(17.65) = 18 rows from B + 102 to B + 10, the
// lower one round(12.35) = 12 rows from y = 18, from B to B + 77; the body is B + 13, frame
// and corner pixels B + 51.
PaintedButton paint(const PaintInputs &inputs) { return PaintedButton(inputs, 100, 30); }

// Step i of the upper gradient: 202 - 92 i / 17, truncated.
constexpr OleColor upper(int i) { return grey(202 - 92 * i / 17); }

TEST(ArcHighlight, NormalOnAHundredByThirtyButton) {
    const PaintedButton p = paint(arcHighlight(DrawingState::Normal));
    // The sample points are the midpoints of the four frame edges, the corner pixels one in from
    // each corner, row 1 of the band (upper(1) = 202 - 92 / 17 = 197), and body pixels from row 2
    // down to row 28 and across columns 1 to 98.
    expectPixels(p, {
                        {50, 0, grey(151)}, // frame
                        {0, 15, grey(151)},
                        {99, 15, grey(151)},
                        {50, 29, grey(151)},
                        {1, 1, grey(151)}, // corner pixels
                        {98, 1, grey(151)},
                        {1, 28, grey(151)},
                        {98, 28, grey(151)},
                        {50, 1, upper(1)},  // the band above the body
                        {50, 2, grey(113)}, // the body
                        {1, 20, grey(113)},
                        {98, 20, grey(113)},
                        {50, 28, grey(113)},
                    });
    ASSERT_TRUE(p.windowRegion.has_value());
    // Only Normal shapes the window, with the helper's rounded region for 100 x 30 and a corner
    // value of 3.
    EXPECT_EQ(*p.windowRegion, roundedWindow(100, 30, 3));
}

TEST(ArcHighlight, TheBandCurvesDownAtTheTopCornersOutsideTheBodysArc) {
    const PaintedButton p = paint(arcHighlight(DrawingState::Normal));
    sc::test::PixelLegend legend{{'#', grey(151)}, {'.', grey(113)}};
    // All 18 band steps map to 'u', so the pictures check where the band reaches, not which step
    // each row holds.
    for (int i = 0; i < 18; ++i)
        legend.emplace_back('u', upper(i));
    const QImage image = p.surface.image();
    // The body's arcs mirror each other about its own extent, columns 0 to 98: like every
    // rounded region it stops a column short of its right edge, where the frame runs.
    EXPECT_EQ(sc::test::PixelArt(image, legend, QRect(0, 0, 14, 15)), "##############\n"
                                                                      "##uuuuuuuuuuuu\n"
                                                                      "#uuuuuuuu.....\n"
                                                                      "#uuuuu........\n"
                                                                      "#uuuu.........\n"
                                                                      "#uuu..........\n"
                                                                      "#uu...........\n"
                                                                      "#u............\n"
                                                                      "#.............\n"
                                                                      "#.............\n"
                                                                      "#.............\n"
                                                                      "#.............\n"
                                                                      "#.............\n"
                                                                      "#.............\n"
                                                                      "#.............\n");
    // On the right the band reaches row 10 in column 98, against row 7 in column 1 on the left,
    // because the body's arc ends at column 98 and not beside the frame at 99; in row 1, column 98
    // is the corner pixel.
    EXPECT_EQ(sc::test::PixelArt(image, legend, QRect(86, 0, 14, 15)), "##############\n"
                                                                       "uuuuuuuuuuuu##\n"
                                                                       "....uuuuuuuuu#\n"
                                                                       ".......uuuuuu#\n"
                                                                       "........uuuuu#\n"
                                                                       ".........uuuu#\n"
                                                                       "..........uuu#\n"
                                                                       "...........uu#\n"
                                                                       "............u#\n"
                                                                       "............u#\n"
                                                                       "............u#\n"
                                                                       ".............#\n"
                                                                       ".............#\n"
                                                                       ".............#\n"
                                                                       ".............#\n");
}

// Hot and Pressed are each crossed with unchecked and checked, with checkBoxMode and value set
// together, so that none of the four combinations brings back the Normal drawing.
TEST(ArcHighlight, OtherStatesDrawOnlyTheFourCornerPixels) {
    for (const DrawingState state : {DrawingState::Hot, DrawingState::Pressed}) {
        for (const bool isChecked : {false, true}) {
            SCOPED_TRACE(testing::Message() << static_cast<int>(state) << " " << isChecked);
            PaintInputs inputs = arcHighlight(state);
            inputs.checkBoxMode = isChecked;
            inputs.value = isChecked;
            const PaintedButton p = paint(inputs);
            EXPECT_EQ(firstMismatch(p,
                                    [](int x, int y) {
                                        // The expected picture is grey(151) at the four corner
                                        // pixels that Normal also draws and kCleared everywhere
                                        // else; the test expects no mismatching pixel.
                                        const bool corner =
                                            (x == 1 || x == 98) && (y == 1 || y == 28);
                                        return corner ? grey(151) : kCleared;
                                    }),
                      std::nullopt);
            // Unlike Normal, these states leave the window unshaped.
            EXPECT_FALSE(p.windowRegion.has_value());
        }
    }
}

} // namespace
} // namespace vx
