/*
 * Tests Region shapes through contains and boundingRect. A rectangle holds left and top up to an
 * exclusive right and bottom. A rounded rectangle stops one pixel short of right and bottom and
 * cuts the same corner shape, mirrored, into all four corners, and ellipses bigger than the
 * rectangle are clamped to fit it. ButtonRegion gives a rounded region or a plain rectangle
 * depending on its first argument, and toQRegion holds exactly the same pixels.
 */
#include "paint/Region.h"
#include "paint/ButtonRegion.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

// The region's pixels in (0, 0, width, height) as text: '#' inside, '.' outside.
std::string picture(const Region &region, int width, int height) {
    std::string text;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            text += region.contains(x, y) ? '#' : '.';
        text += '\n';
    }
    return text;
}

// How many pixels each of the first `rows` rows misses at its left end.
std::vector<int> leftCuts(const Region &region, int rows) {
    std::vector<int> cuts;
    for (int y = 0; y < rows; ++y) {
        // Steps right from x = 0 to the first contained pixel. The callers only pass rows that
        // contain one.
        int x = 0;
        while (!region.contains(x, y))
            ++x;
        cuts.push_back(x);
    }
    return cuts;
}

TEST(Region, RectangleHoldsLeftTopUpToRightBottomExclusive) {
    // The arguments are left, top, right and bottom, as the bounding rect confirms.
    const Region region = Region::rectangle(1, 1, 4, 3);
    EXPECT_EQ(picture(region, 5, 4), ".....\n"
                                     ".###.\n"
                                     ".###.\n"
                                     ".....\n");
    EXPECT_EQ(region.boundingRect(), (Rect{1, 1, 4, 3}));
    // right < left is empty, and so is a zero-size rectangle on the next line.
    EXPECT_TRUE(Region::rectangle(3, 1, 1, 4).isEmpty());
    EXPECT_TRUE(Region::rectangle(0, 0, 0, 0).isEmpty());
}

struct CornerCase {
    int size;
    std::vector<int> cuts; // rows from the top edge until the corner ends
};

class RoundedCorners : public testing::TestWithParam<CornerCase> {};

TEST_P(RoundedCorners, HaveTheChosenShapeMirroredInAllFourCorners) {
    const CornerCase &c = GetParam();
    // 31 x 31 asks for 30 x 30 pixels: a rounded region stops one short of right and bottom.
    const Region region = Region::roundedRectangle(0, 0, 31, 31, c.size, c.size);
    EXPECT_EQ(region.boundingRect(), (Rect{0, 0, 30, 30}));
    std::vector<int> expected = c.cuts;
    // Rows below the end of the corner miss nothing.
    expected.resize(15, 0);
    EXPECT_EQ(leftCuts(region, 15), expected);
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 30; ++x) {
            // Checking left-right mirroring, top-bottom mirroring and the transpose means the
            // top-left cuts fix the shape of all four corners.
            ASSERT_EQ(region.contains(x, y), region.contains(29 - x, y)) << x << "," << y;
            ASSERT_EQ(region.contains(x, y), region.contains(x, 29 - y)) << x << "," << y;
            ASSERT_EQ(region.contains(x, y), region.contains(y, x)) << x << "," << y;
        }
    }
}

// Sizes 3, 4 and 6 each cut a single pixel, while 9 cuts 3, 1, 1 from the top rows.
INSTANTIATE_TEST_SUITE_P(StyleSizes, RoundedCorners,
                         testing::Values(CornerCase{3, {1}}, CornerCase{4, {1}}, CornerCase{6, {1}},
                                         CornerCase{9, {3, 1, 1}},
                                         CornerCase{24, {9, 6, 5, 4, 3, 2, 1, 1, 1}}));

TEST(Region, RoundedCornersOfUnequalSizeAndOversizedEllipsesClampToTheRectangle) {
    // Right 11 and bottom 6 end one short at 10 x 5, and the 9 x 5 ellipse spans that whole
    // height.
    EXPECT_EQ(picture(Region::roundedRectangle(0, 0, 11, 6, 9, 5), 10, 5), "..######..\n"
                                                                           ".########.\n"
                                                                           "##########\n"
                                                                           ".########.\n"
                                                                           "..######..\n");
    // Right 6 and bottom 4 give columns 1 to 4 and rows 0 to 2, and the 40 x 40 ellipse is clamped
    // to that box.
    EXPECT_EQ(picture(Region::roundedRectangle(1, 0, 6, 4, 40, 40), 6, 3), "..##..\n"
                                                                           ".####.\n"
                                                                           "..##..\n");
    // Width 1 minus the pixel the rounded shape leaves out leaves nothing.
    EXPECT_TRUE(Region::roundedRectangle(0, 0, 1, 5, 3, 3).isEmpty());
}

TEST(ButtonRegion, RoundsTheStoredClientSizeButFitsTheRectangleToTheSurface) {
    // Between a resize and the repaint after it, the stored client size is the old one.
    EXPECT_EQ(ButtonRegion(3, 50, 20, 100, 30).boundingRect(), (Rect{0, 0, 50, 20}));
    EXPECT_EQ(ButtonRegion(0, 50, 20, 100, 30), Region::rectangle(0, 0, 100, 30));
}

TEST(Region, QtRegionHoldsTheSamePixels) {
    const Region region = ButtonRegion(9, 40, 20, 40, 20);
    const QRegion qtRegion = region.toQRegion();
    // The range runs one pixel past every edge, so the two regions must also agree outside.
    for (int y = -1; y <= 21; ++y)
        for (int x = -1; x <= 41; ++x)
            ASSERT_EQ(qtRegion.contains(QPoint(x, y)), region.contains(x, y)) << x << "," << y;
}

} // namespace
} // namespace vx
