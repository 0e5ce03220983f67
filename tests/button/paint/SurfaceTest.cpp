/*
 * Tests Surface. It starts in the button face, setBackColor repaints every pixel and sets the
 * colour that clear() uses, and writes outside the surface are ignored. A surface built on a
 * QImage writes into that image, and image() shares its pixels with QPainter. Copies own separate
 * pixels.
 */
#include "paint/Surface.h"

#include <QPainter>
#include <gtest/gtest.h>

namespace vx {
namespace {

TEST(Surface, StartsInTheButtonFaceAndClearsToItsOwnBackground) {
    Surface surface(3, 2);
    // The default face colour.
    EXPECT_EQ(surface.colorAt(2, 1), rgb(236, 233, 216));
    surface.setPixel(1, 1, rgb(1, 2, 3));
    surface.setPixel(5, 5, rgb(1, 2, 3)); // off the surface: ignored
    // setBackColor repaints the whole surface, which covers the pixel set at (1, 1).
    surface.setBackColor(systemColor(COLOR_APPWORKSPACE));
    EXPECT_EQ(surface.colorAt(1, 1), rgb(128, 128, 128));
    surface.setPixel(0, 0, rgb(1, 2, 3));
    // clear() refills with the background set above, not with the default face.
    surface.clear();
    EXPECT_EQ(surface.colorAt(0, 0), rgb(128, 128, 128));
}

TEST(Surface, ViewsAnImageAndSharesItsPixelsWithQPainter) {
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::black);
    Surface surface(image);
    surface.setPixel(3, 2, rgb(10, 20, 30));
    EXPECT_EQ(image.pixel(3, 2), qRgb(10, 20, 30));

    QImage shared = surface.image();
    // Painting on the returned image shows up both in the surface and in the original image, so
    // all three share one buffer.
    QPainter(&shared).fillRect(0, 0, 1, 1, QColor(40, 50, 60));
    EXPECT_EQ(surface.colorAt(0, 0), rgb(40, 50, 60));
    EXPECT_EQ(image.pixel(0, 0), qRgb(40, 50, 60));
}

TEST(Surface, CopiesOwnTheirPixels) {
    Surface source(2, 2);
    Surface copy = source;
    copy.setPixel(0, 0, rgb(255, 0, 0));
    // The source keeps its face after the copy is changed.
    EXPECT_EQ(source.colorAt(0, 0), rgb(236, 233, 216));
    EXPECT_EQ(copy.colorAt(0, 0), rgb(255, 0, 0));
}

} // namespace
} // namespace vx
