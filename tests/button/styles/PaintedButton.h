#pragma once

#include "ButtonStyle.h"
#include "paint/ButtonRegion.h"
#include "paint/RedrawButton.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <vector>

namespace vx::test {

// The inputs of a button of `style` in drawing state `state` with BackColor `back`; the rest
// at its default: enabled, no focus, not default, the form inactive, at run time.
inline PaintInputs buttonInputs(ButtonStyle style, DrawingState state,
                                OleColor back = systemColor(COLOR_BTNFACE)) {
    PaintInputs inputs;
    inputs.buttonStyle = static_cast<int>(style);
    inputs.state.drawingState = state;
    inputs.backColor = back;
    return inputs;
}

// One repaint of a width x height button through RedrawButton, as the control paints it, and
// what the repaint left behind. `storedFocusRect` is the caption focus rectangle that an
// earlier caption pass stored.
struct PaintedButton {
    PaintedButton(const PaintInputs &inputs, int width, int height, Rect storedFocusRect = {})
        : surface(width, height) {
        PaintContext ctx(surface, inputs);
        ctx.setCaptionFocusRect(storedFocusRect);
        RedrawButton(ctx);
        windowRegion = ctx.windowRegion();
        foreColor = ctx.foreColor();
        drawingState = ctx.drawingState();
        captionFocusRect = ctx.captionFocusRect();
    }

    OleColor at(int x, int y) const { return surface.colorAt(x, y); }
    bool samePixels(const PaintedButton &other) const {
        return surface.image() == other.surface.image();
    }

    Surface surface;
    std::optional<Region> windowRegion;
    OleColor foreColor;
    DrawingState drawingState;
    Rect captionFocusRect;
};

// One expected pixel, for tables of cases.
struct Pixel {
    int x;
    int y;
    OleColor color;
};

inline std::ostream &operator<<(std::ostream &out, const Pixel &p) {
    return out << "(" << p.x << ", " << p.y << ") 0x" << std::hex << p.color << std::dec;
}

// The first pixel, row by row, whose colour is not expected(x, y), with the colour it has;
// none when every pixel is as expected.
template <typename Expected>
std::optional<Pixel> firstMismatch(const PaintedButton &button, Expected expected) {
    for (int y = 0; y < button.surface.height(); ++y)
        for (int x = 0; x < button.surface.width(); ++x)
            if (button.at(x, y) != expected(x, y))
                return Pixel{x, y, button.at(x, y)};
    return std::nullopt;
}

inline std::optional<Pixel> firstMismatch(const PaintedButton &button, OleColor everywhere) {
    return firstMismatch(button, [everywhere](int, int) { return everywhere; });
}

constexpr OleColor grey(int v) { return rgb(v, v, v); }

// The colour of a surface that no painter touched: the system button face.
constexpr OleColor kCleared = rgb(236, 233, 216);

// Every pixel of the table has its colour; a failure names the pixel.
inline void expectPixels(const PaintedButton &button, std::initializer_list<Pixel> pixels) {
    for (const Pixel &p : pixels)
        EXPECT_EQ(button.at(p.x, p.y), p.color) << "at " << p;
}

// The window region of a rounded style on a W x H button: (0, 0, W + 1, H + 1) with
// `corner` x `corner` corners.
inline Region roundedWindow(int width, int height, int corner) {
    return Region::roundedRectangle(0, 0, width + 1, height + 1, corner, corner);
}

// The button as the screen shows it: its surface, transparent outside its style's window
// region.
inline QImage shownButton(const PaintInputs &inputs, int width, int height) {
    const PaintedButton p(inputs, width, height);
    QImage image = p.surface.image().convertToFormat(QImage::Format_ARGB32);
    const Region window = ButtonRegion(inputs.buttonStyle, width, height, width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (!window.contains(x, y))
                image.setPixel(x, y, qRgba(0, 0, 0, 0));
    return image;
}

// Images of one height side by side, `gap` transparent columns apart: a strip of looks for a
// reference image.
inline QImage sideBySide(const std::vector<QImage> &images, int gap) {
    int width = 0;
    for (const QImage &image : images)
        width += image.width();
    width += gap * (static_cast<int>(images.size()) - 1);
    QImage strip(width, images.front().height(), QImage::Format_ARGB32);
    strip.fill(Qt::transparent);
    QPainter painter(&strip);
    int x = 0;
    for (const QImage &image : images) {
        painter.drawImage(x, 0, image);
        x += image.width() + gap;
    }
    return strip;
}

} // namespace vx::test
