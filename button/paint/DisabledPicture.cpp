/*
 * Greys a copy of a picture's pixels and lays it through its mask, for a disabled button.
 */
#include "DisabledPicture.h"

#include "PictureBits.h"

#include <cassert>

namespace vx {

void GreyPixels(Dib &bits) {
    assert(bits.bitCount() == 24);
    for (int row = 0; row < bits.rowCount(); ++row) {
        std::uint8_t *pixel = bits.scanLine(row);
        for (int x = 0; x < bits.width(); ++x, pixel += 3) {
            // The sum is at most 765, so it fits in an int. For example, (10 + 11 + 12) / 3 = 11.
            const auto grey = static_cast<std::uint8_t>((pixel[0] + pixel[1] + pixel[2]) / 3);
            pixel[0] = pixel[1] = pixel[2] = grey;
        }
    }
}

bool DrawDisabledPicture(Surface &surface, const Picture &picture, int x, int y, int width,
                         int height) {
    Dib colour = PictureColorBits(picture, 24);
    const Dib mask = PictureMaskBits(picture, 24);
    if (width == -1)
        width = colour.width();
    if (height == -1)
        height = colour.rowCount();
    GreyPixels(colour);
    StretchDib(surface, x, y, width, height, mask, RasterOp::SrcAnd);
    StretchDib(surface, x, y, width, height, colour, RasterOp::SrcPaint);
    // This repeats StretchDib's early-return tests, so it is true even when the destination lies
    // wholly off the surface.
    return width > 0 && height > 0 && colour.width() > 0 && colour.rowCount() > 0;
}

} // namespace vx
