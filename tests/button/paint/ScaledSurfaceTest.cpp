// The primitives on a surface of scale 2, as a screen of twice the pixel density gets them.

#include "paint/Dib.h"
#include "paint/Gradient.h"
#include "paint/Primitives.h"

#include "support/PixelArt.h"

#include <QImage>
#include <gtest/gtest.h>

#include <functional>

namespace vx {
namespace {

// Logical sizes; at scale 2 the device image is 24 x 18.
constexpr int kWidth = 12;
constexpr int kHeight = 9;
constexpr OleColor kInk = rgb(200, 40, 10);
constexpr OleColor kBack = rgb(250, 250, 250);

using Drawing = std::function<void(Surface &)>;

// Every case starts from the same background, at whichever scale is given.
Surface drawn(int scale, const Drawing &draw) {
    Surface surface(kWidth, kHeight, scale);
    surface.setBackColor(kBack);
    draw(surface);
    return surface;
}

// The scale-1 pixels with every pixel made a 2 x 2 block.
QImage doubled(const Surface &surface) {
    // QImage::scaled defaults to fast, nearest-pixel scaling, so each source pixel becomes an
    // exact 2 x 2 block.
    return surface.image().scaled(surface.width() * 2, surface.height() * 2);
}

struct BlockCase {
    const char *name;
    Drawing draw;
};

// Lets gtest print a case by its name.
void PrintTo(const BlockCase &c, std::ostream *out) { *out << c.name; }

// Axis-aligned shapes have nothing finer to show at a higher density: each logical pixel
// becomes a 2 x 2 block, exactly where the scale-1 pixel was, clipping included.
class AxisAlignedAtScale2 : public testing::TestWithParam<BlockCase> {};

TEST_P(AxisAlignedAtScale2, IsTheScale1PictureInBlocks) {
    const Surface once = drawn(1, GetParam().draw);
    const Surface twice = drawn(2, GetParam().draw);
    // width() counts device pixels and logicalWidth() counts logical ones.
    ASSERT_EQ(twice.width(), 2 * kWidth);
    ASSERT_EQ(twice.logicalWidth(), kWidth);
    // Both sides are compared in the same pixel format.
    EXPECT_EQ(twice.image().convertToFormat(QImage::Format_RGB32), doubled(once));
}

QImage checkerBitmap() {
    // Green and blue alternate like a checkerboard, so any shift or stretch of the bitmap is
    // visible.
    QImage image(3, 2, QImage::Format_RGB32);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            image.setPixel(x, y, (x + y) % 2 ? qRgb(0, 0, 255) : qRgb(0, 255, 0));
    return image;
}

Dib checkerDib() {
    const QImage image = checkerBitmap();
    Dib dib(3, 2, 32);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            dib.setPixel(x, y, image.pixel(x, y) & 0xFFFFFF);
    return dib;
}

INSTANTIATE_TEST_SUITE_P(
    Primitives, AxisAlignedAtScale2,
    testing::Values(
        BlockCase{"fill",
                  [](Surface &s) {
                      FillRectangle(s, kInk, {2, 1, 7, 5});
                  }},
        BlockCase{"fillOffTheEdge",
                  [](Surface &s) {
                      // The fill runs off the left, right and bottom edges, so clipping is
                      // compared at both scales.
                      FillRectangle(s, kInk, {-3, 6, 40, 20});
                  }},
        BlockCase{"frame", [](Surface &s) { DrawFrame(s, 1, 1, 10, 7, kInk); }},
        BlockCase{"horizontalLine", [](Surface &s) { DrawLine(s, 9, 3, 2, 3, kInk); }},
        BlockCase{"verticalLine", [](Surface &s) { DrawLine(s, 4, 0, 4, 8, kInk); }},
        BlockCase{"notModeLine",
                  [](Surface &s) {
                      FillRectangle(s, kInk, {0, 0, 6, 9});
                      // Not mode over a half-filled surface inverts both the ink and the
                      // background along the line.
                      s.setDrawMode(DrawMode::Not);
                      DrawLine(s, 1, 4, 11, 4, kInk);
                  }},
        BlockCase{"raisedEdge",
                  [](Surface &s) {
                      DrawEdge(s, {0, 0, kWidth, kHeight}, EDGE_RAISED);
                  }},
        BlockCase{"sunkenEdge",
                  [](Surface &s) {
                      DrawEdge(s, {2, 2, 9, 7}, EDGE_SUNKEN);
                  }},
        BlockCase{"roundedRegion",
                  [](Surface &s) {
                      // kWidth + 1 and kHeight + 1 because a rounded region stops one pixel short
                      // of right and bottom.
                      FillRegion(s, Region::roundedRectangle(0, 0, kWidth + 1, kHeight + 1, 5, 5),
                                 kInk);
                  }},
        BlockCase{"cornerPixels", [](Surface &s) { DrawCornerPixels(s, kInk); }},
        BlockCase{"focusRect",
                  [](Surface &s) {
                      DrawFocusRect(s, {1, 1, 11, 8});
                  }},
        BlockCase{"bitmapOneToOne",
                  [](Surface &s) { StretchDib(s, -1, 2, 3, 2, checkerDib(), RasterOp::SrcCopy); }},
        BlockCase{"transparentBlit",
                  [](Surface &s) {
                      // Green is the transparent colour, and the 3 x 2 source is stretched by
                      // exactly 2 to 6 x 4.
                      TransparentBlit(s, 3, 3, 6, 4, checkerBitmap(), 0, 0, 3, 2, rgb(0, 255, 0));
                  }}),
    [](const testing::TestParamInfo<BlockCase> &info) { return std::string(info.param.name); });

// Gradients and stretched pictures are worked out per device pixel: at scale 2 they are the
// scale-1 drawing of the doubled rectangle on the doubled surface.
struct DeviceCase {
    const char *name;
    std::function<void(Surface &, int factor)> draw; // coordinates multiplied by factor
};

void PrintTo(const DeviceCase &c, std::ostream *out) { *out << c.name; }

class AtDeviceResolution : public testing::TestWithParam<DeviceCase> {};

TEST_P(AtDeviceResolution, IsTheDoubledDrawingAtScale1) {
    // Logical coordinates on a scale-2 surface.
    Surface twice(kWidth, kHeight, 2);
    GetParam().draw(twice, 1);
    // A scale-1 surface of the device size, drawn with every coordinate doubled. Neither surface
    // sets a background, so both start in the same face.
    Surface device(2 * kWidth, 2 * kHeight);
    GetParam().draw(device, 2);
    EXPECT_EQ(twice.image().convertToFormat(QImage::Format_RGB32), device.image());
}

DeviceCase gradient(const char *name, GradientDirection direction) {
    return {name, [direction](Surface &s, int f) {
                // The top edge of -2 * f clips the first rows of each gradient.
                DrawGradient(s, f, -2 * f, 9 * f, 8 * f, kInk, rgb(10, 90, 250), direction);
            }};
}

INSTANTIATE_TEST_SUITE_P(
    Primitives, AtDeviceResolution,
    testing::Values(gradient("horizontalGradient", GradientDirection::Horizontal),
                    gradient("verticalGradient", GradientDirection::Vertical),
                    gradient("diagonalDownGradient", GradientDirection::DiagonalDown),
                    gradient("diagonalUpGradient", GradientDirection::DiagonalUp),
                    DeviceCase{"stretchedBitmap",
                               [](Surface &s, int f) {
                                   // 3 x 2 stretched to 7 x 5 is not a whole multiple, so the
                                   // stretch is worked out per device pixel.
                                   StretchDib(s, 2 * f, f, 7 * f, 5 * f, checkerDib(),
                                              RasterOp::SrcCopy);
                               }},
                    DeviceCase{"stretchedTransparentBlit",
                               [](Surface &s, int f) {
                                   TransparentBlit(s, 3 * f, 2 * f, 5 * f, 7 * f, checkerBitmap(),
                                                   0, 0, 3, 2, rgb(0, 255, 0));
                               }}),
    [](const testing::TestParamInfo<DeviceCase> &info) { return std::string(info.param.name); });

// A sloped line is a staircase of device pixels, two thick across it, not of 2 x 2 blocks.
TEST(ScaledLine, SlopesStepPerDevicePixel) {
    const sc::test::PixelLegend legend{{'.', qRgb(250, 250, 250)}, {'#', qRgb(200, 40, 10)}};
    // The logical line from (0, 0) to (4, 2) is stepped in device pixels, which the staircase
    // below shows.
    const auto line = [](Surface &s) { DrawLine(s, 0, 0, 4, 2, kInk); };
    const QRect area(0, 0, 9, 6);
    EXPECT_EQ(sc::test::PixelArt(drawn(2, line).image(), legend, area), "#........\n"
                                                                        "###......\n"
                                                                        ".####....\n"
                                                                        "...####..\n"
                                                                        ".....###.\n"
                                                                        ".......#.\n");
    // Backwards from logical x = 3 to -1: the blocks of 3 down to 0, the end left out.
    const auto back = [](Surface &s) { DrawLine(s, 3, 0, -1, 0, kInk); };
    // Eight device columns cover the blocks of logical x = 0 to 3, and logical -1 falls off the
    // surface.
    EXPECT_EQ(sc::test::PixelArt(drawn(2, back).image(), legend, QRect(0, 0, 9, 3)), "########.\n"
                                                                                     "########.\n"
                                                                                     ".........\n");
}

TEST(ScaledLine, NotModeSetsEachDevicePixelOnceSoTwiceRestores) {
    // The untouched background, for comparison.
    const Surface before = drawn(2, [](Surface &) {});
    const Surface after = drawn(2, [](Surface &s) {
        s.setDrawMode(DrawMode::Not);
        for (int pass = 0; pass < 2; ++pass) {
            // Each line inverts each of its device pixels once per pass, and where the two lines
            // cross a pixel is inverted by both. Two passes therefore cancel.
            DrawLine(s, 0, 0, 11, 5, kInk);
            DrawLine(s, 10, 8, 7, 0, kInk);
        }
    });
    EXPECT_EQ(after.image(), before.image());
}

} // namespace
} // namespace vx
