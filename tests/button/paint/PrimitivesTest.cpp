/*
 * Tests the drawing primitives on small surfaces by turning each result into a text picture with
 * PixelArt, one character per pixel, and comparing it with the expected picture. Lines leave out
 * their end point and set one pixel per step along the longer axis. Frames, fills and edges treat
 * right and bottom as exclusive, draw nothing for empty or reversed rectangles, and clip to the
 * surface. In Not mode, lines invert the pixels they cross whatever the pen colour, while fills
 * still paint. DrawEdge uses the 3-D colours, and DrawFocusRect inverts alternate border pixels,
 * so a second call undoes the first.
 */
#include "paint/Primitives.h"

#include "support/PixelArt.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

using sc::test::PixelArt;

constexpr OleColor kWhite = rgb(255, 255, 255);
constexpr OleColor kRed = rgb(255, 0, 0);
constexpr OleColor kBlue = rgb(0, 0, 255);

// A small white surface whose pictures use '.' for white, '#' for red, 'b' for blue.
class Primitives : public testing::Test {
protected:
    // An 8 x 5 surface that SetUp paints white before each test.
    Surface surface{8, 5};
    void SetUp() override { surface.setBackColor(kWhite); }
    // 'k' is black for Not-mode results. A colour with no legend entry, such as the cyan in the
    // Not-mode test, shows as '?'.
    std::string picture() const {
        return PixelArt(surface.image(), {{'.', qRgb(255, 255, 255)},
                                          {'#', qRgb(255, 0, 0)},
                                          {'b', qRgb(0, 0, 255)},
                                          {'k', qRgb(0, 0, 0)}});
    }
};

TEST_F(Primitives, LinesLeaveOutTheirEndPoint) {
    DrawLine(surface, 1, 1, 5, 1, kRed);  // left to right: 1..4
    DrawLine(surface, 6, 3, 2, 3, kRed);  // right to left: 6..3
    DrawLine(surface, 0, 0, 0, 4, kBlue); // down: rows 0..3
    DrawLine(surface, 7, 2, 7, 2, kBlue); // a point to itself: nothing
    EXPECT_EQ(picture(), "b.......\n"
                         "b####...\n"
                         "b.......\n"
                         "b..####.\n"
                         "........\n");
}

TEST_F(Primitives, SlopedLinesSetOnePixelPerStepOfTheLongerAxis) {
    // Columns 0 to 5 each get one pixel, and y climbs 0, 1, 1, 2, 2, 3 as the picture shows.
    DrawLine(surface, 0, 0, 6, 3, kRed);  // shallow: one per column
    // Rows 0 to 3 each get one pixel, and x moves from 7 to 6 halfway down.
    DrawLine(surface, 7, 0, 6, 4, kBlue); // steep: one per row
    EXPECT_EQ(picture(), "#......b\n"
                         ".##....b\n"
                         "...##.b.\n"
                         ".....#b.\n"
                         "........\n");
}

TEST_F(Primitives, LinesAreClippedToTheSurface) {
    // Both ends lie off the surface, yet all 8 columns of row 2 are drawn.
    DrawLine(surface, -3, 2, 20, 2, kRed);
    EXPECT_EQ(picture(), "........\n"
                         "........\n"
                         "########\n"
                         "........\n"
                         "........\n");
}

TEST_F(Primitives, NotModeInvertsUnderThePenWhateverItsColourButLeavesFillsAlone) {
    FillRectangle(surface, kRed, {0, 0, 8, 1});
    surface.setDrawMode(DrawMode::Not);
    DrawLine(surface, 0, 0, 4, 0, kBlue); // red inverts to cyan... and back below
    DrawLine(surface, 0, 0, 2, 0, kBlue);
    // The red pen is ignored: white pixels at x = 0 to 2 become black.
    DrawLine(surface, 0, 2, 3, 2, kRed); // white inverts to black
    // Even in Not mode the fill paints solid blue over columns 5 and 6 of row 4.
    FillRectangle(surface, kBlue, {5, 4, 7, 5});
    EXPECT_EQ(surface.colorAt(2, 0), rgb(0, 255, 255));
    EXPECT_EQ(picture(), "##??####\n"
                         "........\n"
                         "kkk.....\n"
                         "........\n"
                         ".....bb.\n");
}

TEST_F(Primitives, FramesOutlineTheRectangleWithRightAndBottomExclusive) {
    // The frame takes x, y, width and height: 5 columns from 1 and 3 rows from 1.
    DrawFrame(surface, 1, 1, 5, 3, kRed);
    DrawFrame(surface, 7, 0, 1, 1, kBlue); // 1 x 1 frame: one pixel
    EXPECT_EQ(picture(), ".......b\n"
                         ".#####..\n"
                         ".#...#..\n"
                         ".#####..\n"
                         "........\n");
}

TEST_F(Primitives, EmptyOrReversedRectanglesDrawNothing) {
    // A zero width and, on the next line, a negative height.
    DrawFrame(surface, 2, 2, 0, 3, kRed);
    DrawFrame(surface, 2, 2, 3, -1, kRed);
    // right equals left in this call, and right lies left of left in the next one.
    FillRectangle(surface, kRed, {4, 1, 4, 3});
    FillRectangle(surface, kRed, {5, 3, 2, 1});
    DrawEdge(surface, {5, 3, 2, 1}, EDGE_RAISED);
    DrawFocusRect(surface, {3, 3, 3, 4});
    EXPECT_EQ(picture(), "........\n"
                         "........\n"
                         "........\n"
                         "........\n"
                         "........\n");
}

TEST_F(Primitives, FillsCoverLeftToRightExclusiveAndClipToTheSurface) {
    FillRectangle(surface, kRed, {1, 1, 3, 3});
    // Clipping leaves only columns 6 and 7 of rows 0 and 1.
    FillRectangle(surface, kBlue, {6, -2, 12, 2});
    EXPECT_EQ(picture(), "......bb\n"
                         ".##...bb\n"
                         ".##.....\n"
                         "........\n"
                         "........\n");
}

TEST_F(Primitives, FillRegionPaintsItsSpans) {
    // The rounded region stops one pixel short of right and bottom, so 9 x 6 covers the whole 8 x
    // 5 surface, and corners of size 3 cut one pixel from each corner.
    FillRegion(surface, Region::roundedRectangle(0, 0, 9, 6, 3, 3), kRed);
    EXPECT_EQ(picture(), ".######.\n"
                         "########\n"
                         "########\n"
                         "########\n"
                         ".######.\n");
}

TEST(CornerPixels, SetTheFourPixelsOneInFromEachCorner) {
    Surface surface(100, 30);
    surface.setBackColor(kWhite);
    DrawCornerPixels(surface, kRed);
    std::vector<std::pair<int, int>> red;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 100; ++x)
            if (surface.colorAt(x, y) == kRed)
                red.emplace_back(x, y);
    // The pixels are collected row by row, so they are listed in that order: (1, 1), (width - 2,
    // 1), (1, height - 2), (width - 2, height - 2).
    const std::vector<std::pair<int, int>> expected{{1, 1}, {98, 1}, {1, 28}, {98, 28}};
    EXPECT_EQ(red, expected);
}

// A 6 x 5 red surface; its pictures show the system table's 3-D colours.
class Edges : public testing::Test {
protected:
    // A red background shows which pixels DrawEdge left unpainted.
    Surface surface{6, 5};
    void SetUp() override { surface.setBackColor(kRed); }
    std::string picture() const {
        return PixelArt(surface.image(), {{'#', qRgb(255, 0, 0)},
                                          {'l', qRgb(241, 239, 226)},
                                          {'h', qRgb(255, 255, 255)},
                                          {'d', qRgb(113, 111, 100)},
                                          {'s', qRgb(172, 168, 153)}});
    }
};

TEST_F(Edges, RaisedIsLightAndHighlightOverShadowAndDarkShadow) {
    // Light over dark shadow forms the outer ring and highlight over shadow the inner one. The
    // exclusive right and bottom put the last ring at column 5 and row 4.
    DrawEdge(surface, {0, 0, 6, 5}, EDGE_RAISED);
    EXPECT_EQ(picture(), "llllld\n"
                         "lhhhsd\n"
                         "lh##sd\n"
                         "lssssd\n"
                         "dddddd\n");
}

TEST_F(Edges, SunkenIsShadowAndDarkShadowOverHighlightAndLight) {
    DrawEdge(surface, {0, 0, 6, 5}, EDGE_SUNKEN);
    EXPECT_EQ(picture(), "sssssh\n"
                         "sdddlh\n"
                         "sd##lh\n"
                         "sllllh\n"
                         "hhhhhh\n");
}

TEST_F(Edges, ThinRaisedInnerIsOneRingOnTheOutermostPixels) {
    // The single ring lies on the outermost pixels of {1, 1, 5, 5}, leaving row 0 and column 0
    // red.
    DrawEdge(surface, {1, 1, 5, 5}, BDR_RAISEDINNER);
    EXPECT_EQ(picture(), "######\n"
                         "#hhhs#\n"
                         "#h##s#\n"
                         "#h##s#\n"
                         "#ssss#\n");
}

TEST(FocusRect, InvertsEveryOtherBorderPixelAndVanishesWhenDrawnTwice) {
    Surface surface(7, 5);
    surface.setBackColor(kWhite);
    DrawFocusRect(surface, {1, 0, 7, 5});
    EXPECT_EQ(PixelArt(surface.image(), {{'.', qRgb(255, 255, 255)}, {'k', qRgb(0, 0, 0)}}),
              "..k.k.k\n"
              ".k.....\n"
              "......k\n"
              ".k.....\n"
              "..k.k.k\n");
    // Every pixel inverted the first time is inverted back, so the surface is all white again.
    DrawFocusRect(surface, {1, 0, 7, 5});
    EXPECT_EQ(PixelArt(surface.image(), {{'.', qRgb(255, 255, 255)}}),
              ".......\n.......\n.......\n.......\n.......\n");
}

} // namespace
} // namespace vx
