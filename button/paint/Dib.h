#pragma once

#include "Colors.h"
#include "Surface.h"

#include <QImage>

#include <cstdint>
#include <vector>

namespace vx {

// A device-independent bitmap: rows padded to 4 bytes, stored
// bottom row first when the height is positive (top row first when negative). 24-bit pixels
// are blue, green, red; 32-bit pixels blue, green, red and an unused byte.
class Dib {
public:
    // A zeroed (black) bitmap; bitCount is 24 or 32.
    Dib(int width, int height, int bitCount);

    static int strideFor(int width, int bitCount) { return (width * bitCount + 31) / 32 * 4; }

    int width() const { return width_; }
    int height() const { return height_; } // signed, as in the bitmap's header
    int rowCount() const { return height_ < 0 ? -height_ : height_; }
    int bitCount() const { return bitCount_; }
    int stride() const { return strideFor(width_, bitCount_); }

    std::uint8_t *bits() { return bits_.data(); }
    const std::uint8_t *bits() const { return bits_.data(); }
    // Row y of the picture, counted from its top whatever the storage order.
    std::uint8_t *scanLine(int y);
    const std::uint8_t *scanLine(int y) const;

    // Pixel (x, y) of the picture, counted from its top-left, as 0x00RRGGBB.
    std::uint32_t pixel(int x, int y) const;
    void setPixel(int x, int y, std::uint32_t rgb);

private:
    int width_;
    int height_;
    int bitCount_;
    std::vector<std::uint8_t> bits_;
};

// How a blit combines source S with what the surface holds, D (RGB bits only).
enum class RasterOp {
    SrcCopy,   // S
    SrcAnd,    // S & D
    SrcPaint,  // S | D
    SrcInvert, // S ^ D
};

// Stretches the whole bitmap onto (x, y, width, height) of the surface, nearest neighbour:
// destination pixel i takes source pixel (2i + 1) x source size / (2 x width), so equal sizes
// copy 1:1. Nothing is drawn for a width or height <= 0. The destination is in logical pixels
// and stretched in device pixels: at scale s a bitmap of the destination's size becomes
// s x s blocks, sharp rather than blurred.
void StretchDib(Surface &surface, int x, int y, int width, int height, const Dib &source,
                RasterOp op);

// Copies the source rectangle (sx, sy, sourceWidth, sourceHeight) of an image onto
// (x, y, width, height) of the surface, stretched as StretchDib does, leaving out source
// pixels of maskColor (an RGB value) and any part that lies outside the image.
void TransparentBlit(Surface &surface, int x, int y, int width, int height, const QImage &source,
                     int sx, int sy, int sourceWidth, int sourceHeight, OleColor maskColor);

} // namespace vx
