/*
 * Implements the pixel primitives on a surface of 32-bit device pixels. Fills map logical
 * rectangles through toDevice, while lines and focus dots write device pixels directly. Frames and
 * 3-D edges are rings made of four one-pixel strips.
 */
#include "Primitives.h"

#include "Arithmetic.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace vx {

namespace {

constexpr std::uint32_t kRgbBits = 0x00FFFFFFu;

void plot(Surface &surface, int x, int y, std::uint32_t pixel, DrawMode mode) {
    // Points are skipped one by one, which is how lines are clipped.
    if (!surface.contains(x, y))
        return;
    std::uint32_t &target = surface.row(y)[x];
    // Not mode flips the RGB bits and ignores the colour.
    target = mode == DrawMode::Not ? target ^ kRgbBits : pixel;
}

// Inverts the device pixels of logical pixel (x, y).
void invert(Surface &surface, int x, int y) {
    const Rect block = surface.toDevice({x, y, x + 1, y + 1});
    for (int row = block.top; row < block.bottom; ++row)
        for (int column = block.left; column < block.right; ++column)
            if (surface.contains(column, row))
                surface.row(row)[column] ^= kRgbBits;
}

// The minor coordinate of step `i` of `major` steps that move `minor` in all, rounded to
// nearest (halves away from the start).
int interpolate(int i, int minor, int major) {
    // Example: i = 1, minor = 3, major = 4 gives (6 + 4) / 8 = 1, which is 0.75 rounded. DrawLine
    // always passes a positive major.
    const long long numerator = 2LL * i * std::abs(minor) + major;
    const int offset = static_cast<int>(numerator / (2LL * major));
    return minor < 0 ? -offset : offset;
}

void drawRing(Surface &surface, const Rect &r, OleColor topLeft, OleColor bottomRight) {
    // The bottom and right strips are drawn last, so their colour overwrites three corners; only
    // the top-left keeps topLeft.
    FillRectangle(surface, topLeft, {r.left, r.top, r.right, r.top + 1});
    FillRectangle(surface, topLeft, {r.left, r.top, r.left + 1, r.bottom});
    FillRectangle(surface, bottomRight, {r.left, r.bottom - 1, r.right, r.bottom});
    FillRectangle(surface, bottomRight, {r.right - 1, r.top, r.right, r.bottom});
}

} // namespace

void DrawLine(Surface &surface, int x1, int y1, int x2, int y2, OleColor color) {
    const std::uint32_t pixel = ToPixel(color);
    const DrawMode mode = surface.drawMode();
    // At scale s the line is stepped through device pixels, so that a slope stays a fine
    // staircase: each logical pixel of its length is s steps, and each step s pixels thick.
    const int s = surface.scale();
    const int dx = x2 - x1;
    const int dy = y2 - y1;
    const bool flat = std::abs(dx) >= std::abs(dy);
    const int major = flat ? dx : dy;
    const int minor = CheckedMultiply(flat ? dy : dx, s);
    const int length = CheckedMultiply(std::abs(major), s);
    const int step = major < 0 ? -1 : 1;
    // A backward line starts at the far device pixel of its first logical pixel.
    const int majorStart = CheckedMultiply(flat ? x1 : y1, s) + (step < 0 ? s - 1 : 0);
    const int minorStart = CheckedMultiply(flat ? y1 : x1, s);
    for (int i = 0; i < length; ++i) {
        const int along = majorStart + i * step;
        const int across = minorStart + interpolate(i, minor, length);
        for (int t = 0; t < s; ++t) {
            if (flat)
                plot(surface, along, across + t, pixel, mode);
            else
                plot(surface, across + t, along, pixel, mode);
        }
    }
}

void DrawFrame(Surface &surface, int x, int y, int width, int height, OleColor color) {
    const Rect r{x, y, CheckedAdd(x, width), CheckedAdd(y, height)};
    // A negative width or height leaves the rectangle empty.
    if (r.isEmpty())
        return;
    drawRing(surface, r, color, color);
}

void FillRectangle(Surface &surface, OleColor color, const Rect &rect) {
    FillPixels(surface, surface.toDevice(rect), ToPixel(color));
}

void FillRegion(Surface &surface, const Region &region, OleColor color) {
    const std::uint32_t pixel = ToPixel(color);
    for (const Region::Span &span : region.spans())
        FillPixels(surface, surface.toDevice({span.left, span.y, span.right, span.y + 1}), pixel);
}

void DrawCornerPixels(Surface &surface, OleColor color) {
    const int w = surface.logicalWidth();
    const int h = surface.logicalHeight();
    // When W or H is below 3, these points coincide or fall off the surface.
    for (const auto &[x, y] : {std::pair{1, 1}, {1, h - 2}, {w - 2, 1}, {w - 2, h - 2}})
        FillRectangle(surface, color, {x, y, x + 1, y + 1});
}

void DrawEdge(Surface &surface, const Rect &rect, int edge) {
    if (rect.isEmpty())
        return;
    Rect ring = rect;
    // Raised wins if both outer bits are set. The inner ring then moves one pixel in, and drawing
    // stops if nothing is left.
    if (edge & (BDR_RAISEDOUTER | BDR_SUNKENOUTER)) {
        if (edge & BDR_RAISEDOUTER)
            drawRing(surface, ring, SystemColorRgb(COLOR_3DLIGHT),
                     SystemColorRgb(COLOR_3DDKSHADOW));
        else
            drawRing(surface, ring, SystemColorRgb(COLOR_3DSHADOW),
                     SystemColorRgb(COLOR_3DHILIGHT));
        ring = {ring.left + 1, ring.top + 1, ring.right - 1, ring.bottom - 1};
        if (ring.isEmpty())
            return;
    }
    if (edge & BDR_RAISEDINNER)
        drawRing(surface, ring, SystemColorRgb(COLOR_3DHILIGHT), SystemColorRgb(COLOR_3DSHADOW));
    else if (edge & BDR_SUNKENINNER)
        drawRing(surface, ring, SystemColorRgb(COLOR_3DDKSHADOW), SystemColorRgb(COLOR_3DLIGHT));
}

void DrawFocusRect(Surface &surface, const Rect &rect) {
    if (rect.isEmpty())
        return;
    // Parity uses absolute logical coordinates, so a second draw of the same rectangle inverts the
    // same pixels back.
    const auto invertIfEven = [&](int x, int y) {
        if (((x + y) & 1) == 0)
            invert(surface, x, y);
    };
    const int firstColumn = std::max(rect.left, 0);
    const int endColumn = std::min(rect.right, surface.logicalWidth());
    for (int x = firstColumn; x < endColumn; ++x) {
        invertIfEven(x, rect.top);
        // A one-row rectangle inverts its row once; doing it twice would undo it.
        if (rect.bottom - 1 > rect.top)
            invertIfEven(x, rect.bottom - 1);
    }
    // Side columns skip the top and bottom rows, so corners are not inverted twice.
    const int firstRow = std::max(rect.top + 1, 0);
    const int endRow = std::min(rect.bottom - 1, surface.logicalHeight());
    for (int y = firstRow; y < endRow; ++y) {
        invertIfEven(rect.left, y);
        if (rect.right - 1 > rect.left)
            invertIfEven(rect.right - 1, y);
    }
}

} // namespace vx
