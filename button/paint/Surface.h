#pragma once

#include "Colors.h"
#include "Rect.h"

#include <QImage>

#include <cstdint>
#include <vector>

namespace vx {

// How pens combine with what is on the surface. Fills, frames, blits and single pixels are
// not affected; only lines are.
enum class DrawMode : int {
    Not = 6,      // every RGB bit of the pixel is inverted, whatever the pen colour
    CopyPen = 13, // the pen colour replaces the pixel (the default)
};

// The control's drawing surface: 32-bit pixels laid out as QImage::Format_RGB32 (0xFFRRGGBB),
// with the two attributes that outlive a repaint, its own background colour and its draw
// mode. A surface either owns its pixels or views pixels owned elsewhere.
//
// A surface has a whole-number scale: each logical pixel is scale x scale device pixels, so
// that a screen of a high pixel density gets a button drawn at its own resolution. The
// primitives take logical coordinates; width(), height(), row() and the pixel access work in
// device pixels. At scale 1 both are the same.
class Surface {
public:
    Surface() = default;
    // Owns width x height logical pixels at `scale`, cleared to the default background.
    Surface(int width, int height, int scale = 1);
    // Views pixels owned by the caller; strideBytes is the distance between rows.
    Surface(std::uint32_t *pixels, int width, int height, int strideBytes);
    // Views the pixels of an RGB32 image (the image must outlive the surface).
    explicit Surface(QImage &image);

    Surface(const Surface &other);
    Surface &operator=(const Surface &other);
    Surface(Surface &&) noexcept = default;
    Surface &operator=(Surface &&) noexcept = default;

    int width() const { return width_; }
    int height() const { return height_; }
    int scale() const { return scale_; }
    int logicalWidth() const { return width_ / scale_; }
    int logicalHeight() const { return height_ / scale_; }
    // The device pixels of a logical rectangle (coordinates beyond 32 bits are clamped, which
    // clipping to the surface makes harmless).
    Rect toDevice(const Rect &logical) const;
    bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }

    std::uint32_t *row(int y) { return pixels_ + static_cast<std::ptrdiff_t>(y) * stride_; }
    const std::uint32_t *row(int y) const {
        return pixels_ + static_cast<std::ptrdiff_t>(y) * stride_;
    }
    // The pixel at (x, y) as an RGB colour (0x00BBGGRR); the point must lie on the surface.
    OleColor colorAt(int x, int y) const;
    // Sets one pixel, ignoring points off the surface.
    void setPixel(int x, int y, OleColor color);

    // The owned pixels are resized to width x height logical pixels at `scale` and cleared; a
    // view cannot be resized.
    void resize(int width, int height, int scale = 1);

    // The colour the surface clears to; setting it clears the surface.
    OleColor backColor() const { return backColor_; }
    void setBackColor(OleColor color);
    // Fills the whole surface with its background colour.
    void clear();

    DrawMode drawMode() const { return drawMode_; }
    void setDrawMode(DrawMode mode) { drawMode_ = mode; }

    // Takes the pixels, background colour and draw mode of a surface of the same size and scale.
    void copyFrom(const Surface &other);

    // The pixels as an image that shares them, its device pixel ratio the scale: QPainter on it
    // draws onto this surface in logical coordinates. It is valid until the surface is
    // resized or destroyed.
    QImage image();
    QImage image() const;

private:
    bool owner_ = true;
    std::vector<std::uint32_t> owned_;
    std::uint32_t *pixels_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    int stride_ = 0; // in pixels
    int scale_ = 1;
    // A new surface's background is the system button face.
    OleColor backColor_ = systemColor(COLOR_BTNFACE);
    DrawMode drawMode_ = DrawMode::CopyPen;
};

// The surface's pixel value of an RGB colour. Only the low 24 bits count, so a failed
// translation (-1) paints white, as a colour reference with those bits would.
constexpr std::uint32_t ToPixel(OleColor color) {
    return 0xFF000000u | static_cast<std::uint32_t>(redOf(color)) << 16 |
           static_cast<std::uint32_t>(greenOf(color)) << 8 |
           static_cast<std::uint32_t>(blueOf(color));
}

constexpr OleColor FromPixel(std::uint32_t pixel) {
    return rgb(static_cast<int>((pixel >> 16) & 0xFF), static_cast<int>((pixel >> 8) & 0xFF),
               static_cast<int>(pixel & 0xFF));
}

// Fills the part of rect that lies on the surface with one pixel value.
void FillPixels(Surface &surface, Rect rect, std::uint32_t pixel);

} // namespace vx
