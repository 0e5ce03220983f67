/*
 * Tests DrawGradient, which fills a rectangle of a surface with a ramp between two colours,
 * running horizontally, vertically or along either diagonal. At step i of n, each channel is start
 * + i * (end - start) / n, truncated toward zero, where n is the number of pixels along the
 * direction minus one. A one-pixel run takes the midpoint made of halves truncated before they are
 * added, and a zero or negative size draws nothing. The gradient sits at its offset and is clipped
 * to the surface, but its steps are always counted over the full, unclipped rectangle.
 */
#include "paint/Gradient.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

// The background, against which untouched pixels are checked.
constexpr OleColor kGrey = rgb(50, 50, 50);

// Reads one row left to right, so that whole rows can be compared in a single assertion.
std::vector<OleColor> rowOf(const Surface &surface, int y) {
    std::vector<OleColor> row;
    for (int x = 0; x < surface.width(); ++x)
        row.push_back(surface.colorAt(x, y));
    return row;
}

// 256 rows give n = 255, so red rises by exactly 255 / 255 = 1 per row and row y has red y.
TEST(DrawGradient, VerticalOver256RowsStepsOnePerRow) {
    Surface surface(3, 256);
    DrawGradient(surface, 0, 0, 3, 256, rgb(0, 0, 0), rgb(255, 0, 0), GradientDirection::Vertical);
    for (int y = 0; y < 256; ++y) {
        ASSERT_EQ(rowOf(surface, y), std::vector<OleColor>(3, rgb(y, 0, 0))) << "row " << y;
    }
}

TEST(DrawGradient, StepsTruncateTowardZeroInBothDirections) {
    // n = 2: 255 + (1 x -255) / 2 = 255 - 127 = 128, and 0 + 255 / 2 = 127.
    Surface surface(3, 1);
    DrawGradient(surface, 0, 0, 3, 1, rgb(255, 0, 7), rgb(0, 255, 8),
                 GradientDirection::Horizontal);
    EXPECT_EQ(rowOf(surface, 0),
              (std::vector<OleColor>{rgb(255, 0, 7), rgb(128, 127, 7), rgb(0, 255, 8)}));
}

// For width 5 (n = 4) at i = 1: 255 - 63 = 192, 3 + 62 = 65 and 7 + 48 = 55, since -255 / 4, 251 /
// 4 and 193 / 4 each truncate toward zero.
TEST(DrawGradient, EveryStepIsTruncatedWhateverTheStepCount) {
    // Rising and falling channels whose deltas leave remainders for every step count here.
    const OleColor from = rgb(255, 3, 7);
    const OleColor to = rgb(0, 254, 200);
    for (const int width : {2, 3, 5, 7, 9, 100, 256, 299, 1000}) {
        Surface surface(width, 1);
        DrawGradient(surface, 0, 0, width, 1, from, to, GradientDirection::Horizontal);
        const int n = width - 1;
        for (int i = 0; i <= n; ++i)
            ASSERT_EQ(surface.colorAt(i, 0),
                      rgb(255 + i * -255 / n, 3 + i * 251 / n, 7 + i * 193 / n))
                << "step " << i << " of " << n;
    }
}

TEST(DrawGradient, ASingleStepIsTheTruncatedMidpointAndNoWidthDrawsNothing) {
    Surface surface(3, 2);
    // The grey background shows which columns the three calls below leave untouched.
    surface.setBackColor(kGrey);
    // Halves truncated before the sum: 255 \ 2 + 254 \ 2 = 127 + 127, 1 \ 2 + 3 \ 2 = 0 + 1.
    DrawGradient(surface, 1, 0, 1, 2, rgb(255, 1, 0), rgb(254, 3, 100),
                 GradientDirection::Horizontal);
    // A zero width draws nothing.
    DrawGradient(surface, 2, 0, 0, 2, rgb(255, 0, 0), rgb(255, 0, 0),
                 GradientDirection::Horizontal);
    // A negative height draws nothing, even in the vertical direction.
    DrawGradient(surface, 2, 0, 1, -1, rgb(255, 0, 0), rgb(255, 0, 0), GradientDirection::Vertical);
    // Only column 1 gets the midpoint, in both rows; blue is 0 / 2 + 100 / 2 = 50.
    const std::vector<OleColor> expected{kGrey, rgb(254, 1, 50), kGrey};
    EXPECT_EQ(rowOf(surface, 0), expected);
    EXPECT_EQ(rowOf(surface, 1), expected);
}

TEST(DrawGradient, DiagonalsRunCornerToCorner) {
    // Over 3 x 2 both diagonals take n = 3 steps: red 0, 10, 20, 30.
    const std::vector<OleColor> lowRow{rgb(0, 0, 0), rgb(10, 0, 0), rgb(20, 0, 0)};
    const std::vector<OleColor> highRow{rgb(10, 0, 0), rgb(20, 0, 0), rgb(30, 0, 0)};
    struct Case {
        GradientDirection direction;
        std::vector<OleColor> top, bottom;
    };
    // DiagonalUp starts at the bottom-left, so its rows come out in the reverse order of
    // DiagonalDown's.
    const Case cases[] = {
        {GradientDirection::DiagonalDown, lowRow, highRow}, // top-left to bottom-right
        {GradientDirection::DiagonalUp, highRow, lowRow},   // bottom-left to top-right
    };
    for (const Case &c : cases) {
        Surface surface(3, 2);
        DrawGradient(surface, 0, 0, 3, 2, rgb(0, 0, 0), rgb(30, 0, 0), c.direction);
        EXPECT_EQ(rowOf(surface, 0), c.top);
        EXPECT_EQ(rowOf(surface, 1), c.bottom);
    }
}

TEST(DrawGradient, IsPlacedAtItsOffsetAndClippedAtTheSurfaceEdges) {
    Surface surface(4, 4);
    surface.setBackColor(kGrey);
    // Rows 2..5 of red 0, 10, 20, 30: only the first two lie on the surface.
    DrawGradient(surface, 2, 2, 3, 4, rgb(0, 0, 0), rgb(30, 0, 0), GradientDirection::Vertical);
    // Row 1 lies above the gradient, and columns 0 and 1 lie to the left of x = 2. Column 4 of the
    // gradient falls off the 4-wide surface.
    EXPECT_EQ(rowOf(surface, 1), std::vector<OleColor>(4, kGrey));
    EXPECT_EQ(rowOf(surface, 2), (std::vector<OleColor>{kGrey, kGrey, rgb(0, 0, 0), rgb(0, 0, 0)}));
    EXPECT_EQ(rowOf(surface, 3),
              (std::vector<OleColor>{kGrey, kGrey, rgb(10, 0, 0), rgb(10, 0, 0)}));
}

TEST(DrawGradient, ALargeGradientHasTheSameStepsWhereverItIsClipped) {
    // Over a quarter of a million pixels the rows are written another way; the gradient hangs
    // over the left, right and bottom edges, and its width leaves a part of a cache line.
    constexpr int kX = -13, kY = 5, kWidth = 717, kHeight = 510;
    const OleColor from = rgb(255, 3, 7);
    const OleColor to = rgb(0, 254, 200);
    // The reference formula. The n == 0 guard never fires here, because every size is greater than
    // 1.
    const auto channel = [](int start, int end, int i, int n) {
        return n == 0 ? start : start + i * (end - start) / n;
    };
    for (const GradientDirection direction :
         {GradientDirection::Horizontal, GradientDirection::Vertical,
          GradientDirection::DiagonalDown, GradientDirection::DiagonalUp}) {
        SCOPED_TRACE(static_cast<int>(direction));
        Surface surface(700, 500);
        surface.setBackColor(kGrey);
        DrawGradient(surface, kX, kY, kWidth, kHeight, from, to, direction);
        for (int y = 0; y < surface.height(); ++y) {
            for (int x = 0; x < surface.width(); ++x) {
                // column and row are counted inside the unclipped rectangle, so a clipped pixel
                // keeps the step it would have had on a large enough surface.
                const int column = x - kX, row = y - kY;
                if (row < 0) {
                    ASSERT_EQ(surface.colorAt(x, y), kGrey) << x << ", " << y;
                    continue;
                }
                const auto [i, n] = [&]() -> std::pair<int, int> {
                    switch (direction) {
                    case GradientDirection::Horizontal:
                        return {column, kWidth - 1};
                    case GradientDirection::Vertical:
                        return {row, kHeight - 1};
                    case GradientDirection::DiagonalDown:
                        return {column + row, kWidth + kHeight - 2};
                    case GradientDirection::DiagonalUp:
                        break;
                    }
                    // DiagonalUp counts from the bottom-left: that pixel gets i = 0, and the
                    // top-right pixel gets i = (kWidth - 1) + (kHeight - 1) = n.
                    return {column + kHeight - 1 - row, kWidth + kHeight - 2};
                }();
                ASSERT_EQ(surface.colorAt(x, y),
                          rgb(channel(255, 0, i, n), channel(3, 254, i, n), channel(7, 200, i, n)))
                    << x << ", " << y;
            }
        }
    }
}

} // namespace
} // namespace vx
