/*
 * Tests that GreyPixels turns each pixel of a Dib into the truncated average of its three channels
 * without touching row padding, and that DrawDisabledPicture draws a greyed copy of a picture onto
 * a Surface at an offset. Icons keep their transparent pixels, so the surface background shows
 * through them, while bitmaps are drawn fully opaque. A width or height of -1 takes the picture's
 * own size, other sizes stretch, and an empty picture or a zero size returns false and leaves the
 * surface untouched.
 */
#include "paint/DisabledPicture.h"

#include <gtest/gtest.h>

#include <QImage>

namespace vx {
namespace {

// The face has unequal channels, so a pixel still showing it can never be mistaken for a grey.
constexpr OleColor kFace = rgb(10, 200, 30);

// setBackColor fills the whole surface, so any pixel the drawing leaves alone reads back as kFace.
Surface faceSurface(int width, int height) {
    Surface surface(width, height);
    surface.setBackColor(kFace);
    return surface;
}

// The grey that a pixel of this colour turns into.
OleColor greyOf(QRgb pixel) {
    // Integer division truncates: (255 + 0 + 0) / 3 = 85 and (1 + 1 + 2) / 3 = 1.
    const int v = (qRed(pixel) + qGreen(pixel) + qBlue(pixel)) / 3;
    return rgb(v, v, v);
}

TEST(GreyPixels, AveragesEveryPixelTruncatingAndLeavesTheRowPaddingAlone) {
    // Three pixels of 3 bytes take 9 bytes, and rounding up to a multiple of 4 gives a stride of
    // 12.
    Dib bits(3, 1, 24); // 9 bytes of pixels in a 12-byte row
    ASSERT_EQ(bits.stride(), 12);
    bits.setPixel(0, 0, 0xFF0000); // red: 255 / 3
    bits.setPixel(1, 0, 0x010102); // 4 / 3 truncates to 1
    bits.setPixel(2, 0, 0xFFFFFF);
    // The padding is marked so the final loop can tell whether GreyPixels wrote past the 9 pixel
    // bytes.
    for (int i = 9; i < 12; ++i)
        bits.bits()[i] = 0xAB;
    GreyPixels(bits);
    // 255 / 3 = 85 = 0x55 in every channel.
    EXPECT_EQ(bits.pixel(0, 0), 0x555555u);
    EXPECT_EQ(bits.pixel(1, 0), 0x010101u);
    // White stays white: 765 / 3 = 255.
    EXPECT_EQ(bits.pixel(2, 0), 0xFFFFFFu);
    for (int i = 9; i < 12; ++i)
        EXPECT_EQ(bits.bits()[i], 0xAB) << "padding byte " << i;
}

TEST(DrawDisabledPicture, AnIconGreysItsColoursAndKeepsItsTransparentCorners) {
    // ARGB32 lets alpha mark the four corners as transparent.
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(qRgba(255, 255, 255, 255));
    image.setPixel(5, 5, qRgba(255, 0, 0, 255));
    image.setPixel(6, 5, qRgba(0, 0, 0, 255));
    for (const auto &[x, y] : {std::pair{0, 0}, {15, 0}, {0, 15}, {15, 15}})
        image.setPixel(x, y, qRgba(255, 255, 255, 0));
    Surface surface = faceSurface(20, 20);

    // The icon is drawn at (2, 3) at its own 16 x 16 size.
    EXPECT_TRUE(DrawDisabledPicture(surface, {image, PictureKind::Icon}, 2, 3, 16, 16));

    // Red averages to 85, black stays 0, and white stays 255.
    EXPECT_EQ(surface.colorAt(2 + 5, 3 + 5), rgb(85, 85, 85));
    EXPECT_EQ(surface.colorAt(2 + 6, 3 + 5), rgb(0, 0, 0));
    EXPECT_EQ(surface.colorAt(2 + 1, 3 + 1), rgb(255, 255, 255));
    for (const auto &[x, y] : {std::pair{0, 0}, {15, 0}, {0, 15}, {15, 15}})
        EXPECT_EQ(surface.colorAt(2 + x, 3 + y), kFace) << x << ", " << y;
    // x = 1 lies just left of the icon and x = 18 just right of it, so both keep the face.
    EXPECT_EQ(surface.colorAt(1, 3), kFace);
    EXPECT_EQ(surface.colorAt(18, 3), kFace);
}

TEST(DrawDisabledPicture, ABitmapWhatEverItsWidthComesOutAnOpaqueGreyCopy) {
    // Each width is checked column by column, so a missed or shifted pixel at the end of a row
    // shows up.
    for (const int width : {1, 3, 5, 6, 7}) {
        QImage image(width, 2, QImage::Format_RGB32);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < width; ++x)
                image.setPixel(x, y, qRgb(37 * x + 11, 250 - 60 * y, 90 * y + 7 * x));
        // Pixels of the usual mask colour are no exception: a disabled bitmap has no mask.
        image.setPixel(0, 1, qRgb(224, 224, 224));
        // One spare column on each side and spare rows below, so the surroundings can be checked
        // for face.
        Surface surface = faceSurface(width + 2, 4);

        // -1, -1 draws the bitmap at its own size, here width x 2.
        EXPECT_TRUE(DrawDisabledPicture(surface, {image, PictureKind::Bitmap}, 1, 1, -1, -1));

        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < width; ++x)
                ASSERT_EQ(surface.colorAt(1 + x, 1 + y), greyOf(image.pixel(x, y)))
                    << "width " << width << " at " << x << ", " << y;
        // The pixels left of, right of and below the copy all stay face.
        EXPECT_EQ(surface.colorAt(0, 1), kFace);
        EXPECT_EQ(surface.colorAt(width + 1, 2), kFace);
        EXPECT_EQ(surface.colorAt(1, 3), kFace);
    }
}

// The size passed to DrawDisabledPicture, followed by the size expected on the surface.
struct SizeCase {
    int width, height;
    int drawnWidth, drawnHeight;
};

TEST(DrawDisabledPicture, MinusOneStandsForThePicturesOwnSizeAndOtherSizesStretch) {
    QImage image(2, 1, QImage::Format_RGB32);
    image.setPixel(0, 0, qRgb(30, 30, 30));
    image.setPixel(1, 0, qRgb(90, 90, 90));
    // For example, {4, -1, 4, 1} stretches the width to 4 but keeps the picture's single row.
    const SizeCase cases[] = {{-1, -1, 2, 1}, {4, -1, 4, 1}, {-1, 3, 2, 3}, {4, 2, 4, 2}};
    for (const SizeCase &c : cases) {
        Surface surface = faceSurface(6, 4);
        DrawDisabledPicture(surface, {image, PictureKind::Bitmap}, 0, 0, c.width, c.height);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 6; ++x) {
                // Because the source is 2 pixels wide, the left half of the drawn width takes the
                // first pixel: for a width of 4, x = 0 and 1 give 30, and x = 2 and 3 give 90. A
                // grey input greys to itself.
                const bool inside = x < c.drawnWidth && y < c.drawnHeight;
                const OleColor expected =
                    !inside ? kFace : (x * 2 < c.drawnWidth ? rgb(30, 30, 30) : rgb(90, 90, 90));
                ASSERT_EQ(surface.colorAt(x, y), expected)
                    << c.width << " x " << c.height << " at " << x << ", " << y;
            }
    }
}

TEST(DrawDisabledPicture, NoPictureOrNoRoomDrawsNothingAndSaysSo) {
    Surface surface = faceSurface(4, 4);
    // A default-constructed picture draws nothing and returns false.
    EXPECT_FALSE(DrawDisabledPicture(surface, {}, 0, 0, 4, 4));
    QImage image(2, 2, QImage::Format_RGB32);
    image.fill(Qt::black);
    // A zero width fails the same way, even though the picture is valid.
    EXPECT_FALSE(DrawDisabledPicture(surface, {image, PictureKind::Bitmap}, 0, 0, 0, 4));
    // Neither call touched a single pixel.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            ASSERT_EQ(surface.colorAt(x, y), kFace);
}

} // namespace
} // namespace vx
