/*
 * Holds bottom-up or top-down bitmaps with padded rows, and blits them onto a surface. StretchDib
 * and TransparentBlit share the same steps: skip empty sizes, scale the destination to device
 * pixels, clip it to the surface, then map each covered pixel back to a source pixel with
 * sampleIndex. StretchDib combines each source pixel with the surface pixel through a raster
 * operation that is fixed at compile time. TransparentBlit copies the pixels that differ from the
 * mask colour. Every pixel written to the surface gets the opaque top byte.
 */
#include "Dib.h"

#include "Arithmetic.h"

#include <algorithm>
#include <cassert>

namespace vx {

namespace {

constexpr std::uint32_t kRgbBits = 0x00FFFFFFu;
constexpr std::uint32_t kOpaque = 0xFF000000u;

// The source index that destination index i of `target` samples from `source` positions.
int sampleIndex(int i, int target, int source) {
    // This maps the centre of destination pixel i to a source pixel. With target 4 and source 2, i
    // = 0 gives 2/8 = 0 and i = 3 gives 14/8 = 1. The 64-bit product keeps (2i + 1) x source from
    // wrapping.
    return static_cast<int>((2LL * i + 1) * source / (2LL * target));
}

// What a blit makes of source pixel s over destination pixel d (RGB bits only; the surface
// keeps its pixels opaque).
template <RasterOp Op> std::uint32_t combine(std::uint32_t s, std::uint32_t d) {
    // SrcPaint and SrcInvert mask the result to the RGB bits before setting it opaque, because d
    // already carries the alpha byte.
    if constexpr (Op == RasterOp::SrcCopy)
        return kOpaque | s;
    else if constexpr (Op == RasterOp::SrcAnd)
        return kOpaque | (s & d);
    else if constexpr (Op == RasterOp::SrcPaint)
        return kOpaque | ((s | d) & kRgbBits);
    else
        return kOpaque | ((s ^ d) & kRgbBits);
}

// The logical rectangle (x, y, width, height) in device pixels.
void scaleToDevice(const Surface &surface, int &x, int &y, int &width, int &height) {
    // At scale 2, the rectangle (3, 4, 10, 5) becomes (6, 8, 20, 10).
    const int s = surface.scale();
    x = CheckedMultiply(x, s);
    y = CheckedMultiply(y, s);
    width = CheckedMultiply(width, s);
    height = CheckedMultiply(height, s);
}

// The part of (x, y, width, height) that lies on the surface, as a rectangle.
Rect clipToSurface(const Surface &surface, int x, int y, int width, int height) {
    // The sums are done in 64 bits so that x + width cannot wrap. Right and bottom are exclusive,
    // and a rectangle lying off the surface gives right <= left or bottom <= top.
    return {
        std::max(x, 0), std::max(y, 0),
        static_cast<int>(std::min<long long>(static_cast<long long>(x) + width, surface.width())),
        static_cast<int>(
            std::min<long long>(static_cast<long long>(y) + height, surface.height()))};
}

} // namespace

// A width of 3 at 24 bits gives a stride of (72 + 31) / 32 x 4 = 12 bytes. The vector's size
// constructor zero-fills the bits.
Dib::Dib(int width, int height, int bitCount)
    : width_(width), height_(height), bitCount_(bitCount),
      bits_(static_cast<std::size_t>(strideFor(width, bitCount)) *
            static_cast<std::size_t>(height < 0 ? -height : height)) {
    assert(width >= 0 && (bitCount == 24 || bitCount == 32));
}

std::uint8_t *Dib::scanLine(int y) {
    return const_cast<std::uint8_t *>(std::as_const(*this).scanLine(y));
}

const std::uint8_t *Dib::scanLine(int y) const {
    // A positive height is stored bottom-up, so with a height of 4, picture row 0 is stored row 3.
    const int storedRow = height_ > 0 ? height_ - 1 - y : y;
    return bits_.data() + static_cast<std::ptrdiff_t>(storedRow) * stride();
}

std::uint32_t Dib::pixel(int x, int y) const {
    // Each pixel takes 3 or 4 bytes; byte 0 is blue, and it ends up in the low byte of the result.
    const std::uint8_t *p = scanLine(y) + static_cast<std::ptrdiff_t>(x) * (bitCount_ / 8);
    return static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[1]) << 8 | p[0];
}

void Dib::setPixel(int x, int y, std::uint32_t rgb) {
    std::uint8_t *p = scanLine(y) + static_cast<std::ptrdiff_t>(x) * (bitCount_ / 8);
    // Only blue, green and red are written; a 32-bit pixel's fourth byte keeps its value.
    p[0] = static_cast<std::uint8_t>(rgb);
    p[1] = static_cast<std::uint8_t>(rgb >> 8);
    p[2] = static_cast<std::uint8_t>(rgb >> 16);
}

namespace {

template <RasterOp Op>
void stretchDib(Surface &surface, int x, int y, int width, int height, const Dib &source,
                const Rect &clip) {
    // With equal widths, sampleIndex(i, w, w) = (2i + 1)w / 2w = i, so columns map one to one.
    // Rows are still sampled.
    const bool oneToOne = width == source.width() && source.bitCount() == 32;
    for (int row = clip.top; row < clip.bottom; ++row) {
        const int sourceRow = sampleIndex(row - y, height, source.rowCount());
        std::uint32_t *target = surface.row(row);
        if (oneToOne) {
            // Same width, 32 bits: whole rows, no resampling.
            const auto *pixels =
                reinterpret_cast<const std::uint32_t *>(source.scanLine(sourceRow)) - x;
            for (int column = clip.left; column < clip.right; ++column)
                target[column] = combine<Op>(pixels[column] & kRgbBits, target[column]);
            continue;
        }
        for (int column = clip.left; column < clip.right; ++column) {
            const int sourceColumn = sampleIndex(column - x, width, source.width());
            target[column] = combine<Op>(source.pixel(sourceColumn, sourceRow), target[column]);
        }
    }
}

} // namespace

void StretchDib(Surface &surface, int x, int y, int width, int height, const Dib &source,
                RasterOp op) {
    // These size checks come before scaling, so a zero or negative size never reaches the
    // multiplication.
    if (width <= 0 || height <= 0 || source.width() <= 0 || source.rowCount() <= 0)
        return;
    scaleToDevice(surface, x, y, width, height);
    const Rect clip = clipToSurface(surface, x, y, width, height);
    if (clip.isEmpty())
        return;
    // Choosing the instantiation here resolves the operation once per blit rather than once per
    // pixel.
    switch (op) {
    case RasterOp::SrcCopy:
        return stretchDib<RasterOp::SrcCopy>(surface, x, y, width, height, source, clip);
    case RasterOp::SrcAnd:
        return stretchDib<RasterOp::SrcAnd>(surface, x, y, width, height, source, clip);
    case RasterOp::SrcPaint:
        return stretchDib<RasterOp::SrcPaint>(surface, x, y, width, height, source, clip);
    case RasterOp::SrcInvert:
        return stretchDib<RasterOp::SrcInvert>(surface, x, y, width, height, source, clip);
    }
}

void TransparentBlit(Surface &surface, int x, int y, int width, int height, const QImage &source,
                     int sx, int sy, int sourceWidth, int sourceHeight, OleColor maskColor) {
    if (width <= 0 || height <= 0 || sourceWidth <= 0 || sourceHeight <= 0)
        return;
    scaleToDevice(surface, x, y, width, height);
    // Converting to RGB32 makes every row readable as 32-bit pixels, whatever the source format.
    const QImage image = source.convertToFormat(QImage::Format_RGB32);
    const std::uint32_t mask = ToPixel(maskColor) & kRgbBits;
    const Rect clip = clipToSurface(surface, x, y, width, height);
    for (int row = clip.top; row < clip.bottom; ++row) {
        const int imageRow = sy + sampleIndex(row - y, height, sourceHeight);
        // Rows that fall outside the image leave the surface as it was.
        if (imageRow < 0 || imageRow >= image.height())
            continue;
        const auto *pixels = reinterpret_cast<const std::uint32_t *>(image.constScanLine(imageRow));
        std::uint32_t *target = surface.row(row);
        for (int column = clip.left; column < clip.right; ++column) {
            const int imageColumn = sx + sampleIndex(column - x, width, sourceWidth);
            if (imageColumn < 0 || imageColumn >= image.width())
                continue;
            const std::uint32_t pixel = pixels[imageColumn] & kRgbBits;
            // Pixels equal to the mask colour are skipped, so the surface beneath them shows
            // through.
            if (pixel != mask)
                target[column] = kOpaque | pixel;
        }
    }
}

} // namespace vx
