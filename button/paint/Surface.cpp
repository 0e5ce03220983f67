/*
 * Implements a pixel surface that owns its buffer or views one owned elsewhere, maps logical
 * coordinates to device pixels by its scale, and shares its pixels with QImage without copying
 * them. resize sets size, scale and stride together and repoints pixels_, so row pointers and
 * images taken before a resize are stale after it.
 */
#include "Surface.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <limits>

namespace vx {

Surface::Surface(int width, int height, int scale) { resize(width, height, scale); }

// stride_ is kept in pixels, so a 1280-byte stride becomes 320.
Surface::Surface(std::uint32_t *pixels, int width, int height, int strideBytes)
    : owner_(false), pixels_(pixels), width_(width), height_(height),
      stride_(strideBytes / static_cast<int>(sizeof(std::uint32_t))) {}

Surface::Surface(QImage &image)
    : Surface(reinterpret_cast<std::uint32_t *>(image.bits()), image.width(), image.height(),
              static_cast<int>(image.bytesPerLine())) {
    assert(image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32);
}

// owned_ is declared before pixels_, so an owning copy points at its own freshly copied buffer,
// while a view copy shares the source's pointer.
Surface::Surface(const Surface &other)
    : owner_(other.owner_), owned_(other.owned_), pixels_(owner_ ? owned_.data() : other.pixels_),
      width_(other.width_), height_(other.height_), stride_(other.stride_), scale_(other.scale_),
      backColor_(other.backColor_), drawMode_(other.drawMode_) {}

Surface &Surface::operator=(const Surface &other) {
    if (this != &other) {
        // Copying and then moving reuses the copy constructor's pointer fix-up, and a moved vector
        // keeps its buffer, so pixels_ stays valid.
        Surface copy(other);
        *this = std::move(copy);
    }
    return *this;
}

OleColor Surface::colorAt(int x, int y) const {
    assert(contains(x, y));
    return FromPixel(row(y)[x]);
}

void Surface::setPixel(int x, int y, OleColor color) {
    if (contains(x, y))
        row(y)[x] = ToPixel(color);
}

Rect Surface::toDevice(const Rect &logical) const {
    const auto scaled = [this](int value) {
        // The multiply is done in 64 bits and then clamped, so 2^30 at scale 4 gives INT_MAX
        // instead of overflowing.
        return static_cast<int>(std::clamp<long long>(static_cast<long long>(value) * scale_,
                                                      std::numeric_limits<int>::min(),
                                                      std::numeric_limits<int>::max()));
    };
    return {scaled(logical.left), scaled(logical.top), scaled(logical.right),
            scaled(logical.bottom)};
}

void Surface::resize(int width, int height, int scale) {
    assert(owner_ && "a view cannot be resized");
    assert(scale >= 1);
    scale_ = scale;
    // Sizes are stored in device pixels: 100 x 30 at scale 2 gives 200 x 60 with a 200-pixel
    // stride, and negative sizes become 0.
    width_ = std::max(width, 0) * scale;
    height_ = std::max(height, 0) * scale;
    stride_ = width_;
    owned_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), 0);
    pixels_ = owned_.data();
    // assign leaves the buffer zero-filled, so this clear is what gives it the background colour.
    clear();
}

void Surface::setBackColor(OleColor color) {
    backColor_ = color;
    clear();
}

void Surface::clear() {
    FillPixels(*this, {0, 0, width_, height_}, ToPixel(TranslateColor(backColor_)));
}

void Surface::copyFrom(const Surface &other) {
    assert(other.width_ == width_ && other.height_ == height_ && other.scale_ == scale_);
    // The copy goes row by row because the two strides may differ, as with a view over a padded
    // QImage.
    const auto rowBytes = static_cast<std::size_t>(width_) * sizeof(std::uint32_t);
    for (int y = 0; y < height_; ++y)
        std::memcpy(row(y), other.row(y), rowBytes);
    backColor_ = other.backColor_;
    drawMode_ = other.drawMode_;
}

QImage Surface::image() {
    QImage shared(reinterpret_cast<uchar *>(pixels_), width_, height_,
                  static_cast<qsizetype>(stride_) * 4, QImage::Format_RGB32);
    shared.setDevicePixelRatio(scale_);
    return shared;
}

QImage Surface::image() const {
    QImage shared(reinterpret_cast<const uchar *>(pixels_), width_, height_,
                  static_cast<qsizetype>(stride_) * 4, QImage::Format_RGB32);
    shared.setDevicePixelRatio(scale_);
    return shared;
}

void FillPixels(Surface &surface, Rect rect, std::uint32_t pixel) {
    // Clipping to the device bounds first means a rectangle partly or wholly off the surface
    // writes only its on-surface part, or nothing.
    rect.left = std::max(rect.left, 0);
    rect.top = std::max(rect.top, 0);
    rect.right = std::min(rect.right, surface.width());
    rect.bottom = std::min(rect.bottom, surface.height());
    if (rect.isEmpty())
        return;
    for (int y = rect.top; y < rect.bottom; ++y) {
        std::uint32_t *line = surface.row(y);
        std::fill(line + rect.left, line + rect.right, pixel);
    }
}

} // namespace vx
