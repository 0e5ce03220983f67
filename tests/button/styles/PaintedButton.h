#pragma once

#include "paint/ButtonRegion.h"
#include "paint/RedrawButton.h"
#include "styles/ButtonStyle.h"
#include "styles/StyleTable.h"

#include <QImage>
#include <gtest/gtest.h>

#include <optional>
#include <ostream>

namespace vx::test {

// The inputs with `ButtonStyle` set to `style` and the facts of that style, as the control
// hands them to the repaint.
inline PaintInputs withStyle(PaintInputs inputs, int style) {
    inputs.buttonStyle = style;
    inputs.style = StyleRowFor(style).paint;
    return inputs;
}

// The inputs of a button of `style` in drawing state `state` with BackColor `back`; the rest
// at its default: enabled, no focus, not default, the form inactive, at run time.
inline PaintInputs buttonInputs(ButtonStyle style, DrawingState state,
                                OleColor back = systemColor(COLOR_BTNFACE)) {
    PaintInputs inputs = withStyle({}, static_cast<int>(style));
    inputs.state.drawingState = state;
    inputs.backColor = back;
    return inputs;
}

// One repaint of a width x height button through RedrawButton, as the control paints it, and
// what the repaint left behind. `storedFocusRect` is the caption focus rectangle that an
// earlier caption pass stored; `scale` that of the surface (2 on a screen of twice the density).
struct PaintedButton {
    PaintedButton(const PaintInputs &inputs, int width, int height, Rect storedFocusRect = {},
                  int scale = 1)
        : surface(width, height, scale) {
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

// The button as the screen shows it: its surface in device pixels, transparent outside its
// style's window region (which is in logical pixels).
inline QImage shownButton(const PaintInputs &inputs, int width, int height, int scale = 1) {
    const PaintedButton p(inputs, width, height, {}, scale);
    QImage image = p.surface.image().convertToFormat(QImage::Format_ARGB32);
    image.setDevicePixelRatio(1);
    const Region window = ButtonRegion(inputs.style.regionCorner, width, height, width, height);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (!window.contains(x / scale, y / scale))
                image.setPixel(x, y, qRgba(0, 0, 0, 0));
    return image;
}

} // namespace vx::test
