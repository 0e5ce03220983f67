/*
 * Tests Dib, a bitmap whose rows are stored as blue-green-red bytes padded to four bytes. Rows run
 * bottom-up for a positive height and top-down for a negative one. It also tests the blit helpers
 * that draw onto a Surface. StretchDib scales by nearest neighbour, combines with a raster
 * operation and clips to the surface. TransparentBlit skips one mask colour and crops to its
 * rectangles. PixelArt turns a surface into one legend character per pixel so that whole images
 * can be compared as text.
 */
#include "paint/Dib.h"

#include "support/PixelArt.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

using sc::test::PixelArt;

TEST(Dib, RowsArePaddedToFourBytesAndStoredBottomUp) {
    // 3 pixels at 3 bytes make 9, padded to 12; 4 pixels make exactly 12; 5 make 15, padded to 16;
    // 3 pixels at 4 bytes make 12.
    EXPECT_EQ(Dib::strideFor(3, 24), 12);
    EXPECT_EQ(Dib::strideFor(4, 24), 12);
    EXPECT_EQ(Dib::strideFor(5, 24), 16);
    EXPECT_EQ(Dib::strideFor(3, 32), 12);

    Dib bitmap(3, 2, 24);
    bitmap.setPixel(0, 0, 0x112233); // top-left: the first pixel of the second stored row
    bitmap.setPixel(2, 1, 0x445566); // bottom-right: the last pixel of the first stored row
    const std::uint8_t *bits = bitmap.bits();
    EXPECT_EQ(bits[12 + 0], 0x33); // blue, green, red
    EXPECT_EQ(bits[12 + 1], 0x22);
    EXPECT_EQ(bits[12 + 2], 0x11);
    // The bottom row is stored first, so pixel (2, 1) begins at byte 2 * 3 = 6 of that row.
    EXPECT_EQ(bits[6], 0x66);
    EXPECT_EQ(bits[8], 0x44);
    // Bytes 9 to 11 and 21 to 23 are the padding of the two stored rows and stay zero.
    for (const int padding : {9, 10, 11, 21, 22, 23})
        EXPECT_EQ(bits[padding], 0) << padding;

    // A negative height stores the top row first, so pixel (0, 0) begins at byte 0.
    Dib topDown(3, -2, 24);
    topDown.setPixel(0, 0, 0x112233);
    EXPECT_EQ(topDown.bits()[0], 0x33);
}

// A 2 x 2 source: red, green over blue, white.
Dib quad(int bitCount) {
    Dib bitmap(2, 2, bitCount);
    bitmap.setPixel(0, 0, 0xFF0000);
    bitmap.setPixel(1, 0, 0x00FF00);
    bitmap.setPixel(0, 1, 0x0000FF);
    bitmap.setPixel(1, 1, 0xFFFFFF);
    return bitmap;
}

const sc::test::PixelLegend kLegend{{'r', qRgb(255, 0, 0)},    {'g', qRgb(0, 255, 0)},
                                    {'b', qRgb(0, 0, 255)},    {'w', qRgb(255, 255, 255)},
                                    {'k', qRgb(0, 0, 0)},      {'y', qRgb(255, 255, 0)},
                                    {'.', qRgb(128, 128, 128)}};

TEST(StretchDib, CopiesOneToOneOrStretchesNearestNeighbourInBothBitDepths) {
    for (const int bitCount : {24, 32}) {
        SCOPED_TRACE(bitCount);
        Surface surface(6, 4);
        surface.setBackColor(rgb(128, 128, 128));
        StretchDib(surface, 0, 0, 2, 2, quad(bitCount), RasterOp::SrcCopy);
        // The second copy doubles each source pixel into a 2 x 2 block from column 2. Columns 0
        // and 1 of rows 2 and 3 keep the grey background.
        StretchDib(surface, 2, 0, 4, 4, quad(bitCount), RasterOp::SrcCopy);
        EXPECT_EQ(PixelArt(surface.image(), kLegend), "rgrrgg\n"
                                                      "bwrrgg\n"
                                                      "..bbww\n"
                                                      "..bbww\n");
    }
}

TEST(StretchDib, ShrinksByTakingTheSourcePixelUnderEachCentre) {
    Dib bitmap(4, 1, 32);
    for (int x = 0; x < 4; ++x)
        bitmap.setPixel(x, 0, static_cast<std::uint32_t>(x) * 0x10);
    Surface surface(2, 1);
    StretchDib(surface, 0, 0, 2, 1, bitmap, RasterOp::SrcCopy);
    EXPECT_EQ(surface.colorAt(0, 0), rgb(0, 0, 0x10)); // centre 0.5 of 2 -> source 1
    EXPECT_EQ(surface.colorAt(1, 0), rgb(0, 0, 0x30)); // centre 1.5 of 2 -> source 3
}

TEST(StretchDib, CombinesWithAndOrAndXor) {
    struct Case {
        RasterOp op;
        std::string picture;
    };
    // On yellow: AND leaves red and green, turns blue black and white yellow. OR turns red, green
    // and blue into yellow or white. XOR swaps red and green and swaps blue and white.
    const Case cases[] = {
        {RasterOp::SrcAnd, "rg\nky\n"},
        {RasterOp::SrcPaint, "yy\nww\n"},
        {RasterOp::SrcInvert, "gr\nwb\n"},
    };
    for (const Case &c : cases) {
        // The source (red, green over blue, white) onto yellow.
        Surface surface(2, 2);
        surface.setBackColor(rgb(255, 255, 0));
        StretchDib(surface, 0, 0, 2, 2, quad(24), c.op);
        EXPECT_EQ(PixelArt(surface.image(), kLegend), c.picture);
    }
}

TEST(StretchDib, ClipsToTheSurfaceAndIgnoresEmptyDestinations) {
    Surface surface(3, 3);
    surface.setBackColor(rgb(128, 128, 128));
    // At (-1, 2) only the source's top-right pixel, green, lands inside, at (0, 2). The zero-width
    // and negative-height calls draw nothing.
    StretchDib(surface, -1, 2, 2, 2, quad(32), RasterOp::SrcCopy);
    StretchDib(surface, 0, 0, 0, 2, quad(32), RasterOp::SrcCopy);
    StretchDib(surface, 0, 0, 2, -2, quad(32), RasterOp::SrcCopy);
    EXPECT_EQ(PixelArt(surface.image(), kLegend), "...\n"
                                                  "...\n"
                                                  "g..\n");
}

TEST(TransparentBlit, SkipsTheMaskColourAndCropsToTheDestination) {
    QImage source(3, 2, QImage::Format_RGB32);
    source.fill(qRgb(224, 224, 224));
    source.setPixel(0, 0, qRgb(255, 0, 0));
    source.setPixel(1, 1, qRgb(0, 0, 255));
    source.setPixel(2, 1, qRgb(0, 255, 0)); // cropped away below
    Surface surface(4, 3);
    surface.setBackColor(rgb(128, 128, 128));
    // The source rectangle is the left 2 x 2, placed at (1, 1): red lands at (1, 1) and blue at
    // (2, 2). Mask pixels leave the grey, and the green in source column 2 falls outside the
    // source rectangle.
    TransparentBlit(surface, 1, 1, 2, 2, source, 0, 0, 2, 2, rgb(224, 224, 224));
    EXPECT_EQ(PixelArt(surface.image(), kLegend), "....\n"
                                                  ".r..\n"
                                                  "..b.\n");
}

} // namespace
} // namespace vx
