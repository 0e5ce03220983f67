#pragma once

#include <cstdint>

namespace vx {

// A colour as the control's interface knows it: 0x00BBGGRR, red in the low byte; a value
// 0x800000nn names system colour nn. Kept signed because a failed translation is -1.
using OleColor = std::int32_t;

// System colour indices that the control uses.
enum SystemColor : int {
    COLOR_WINDOW = 5,
    COLOR_WINDOWTEXT = 8,
    COLOR_APPWORKSPACE = 12,
    COLOR_BTNFACE = 15,
    COLOR_BTNSHADOW = 16,
    COLOR_GRAYTEXT = 17,
    COLOR_BTNTEXT = 18,
    COLOR_BTNHIGHLIGHT = 20,
    COLOR_3DDKSHADOW = 21,
    COLOR_3DLIGHT = 22,
    COLOR_3DSHADOW = COLOR_BTNSHADOW,
    COLOR_3DHILIGHT = COLOR_BTNHIGHLIGHT,
};

// The code of a system colour, e.g. systemColor(COLOR_BTNFACE) == 0x8000000F.
constexpr OleColor systemColor(int index) {
    return static_cast<OleColor>(0x80000000u | static_cast<std::uint32_t>(index));
}

constexpr OleColor rgb(int r, int g, int b) { return r | (g << 8) | (b << 16); }
constexpr int redOf(OleColor c) { return c & 0xFF; }
constexpr int greenOf(OleColor c) { return (c >> 8) & 0xFF; }
constexpr int blueOf(OleColor c) { return (c >> 16) & 0xFF; }

// The RGB value (0x00BBGGRR) of a system colour from the project's fixed table of classic
// desktop colours, or -1 for an index the table does not hold.
OleColor SystemColorRgb(int index);

// Plain RGB passes through; 0x800000nn is looked up in the system colour table; anything
// else (palette forms, unknown indices) cannot be translated and gives -1.
OleColor TranslateColor(OleColor color);

// Lightens (amount > 0) or darkens (amount <= 0) every channel by amount x 255, rounded to
// nearest with halves to even and clamped on the side it moves to only. The amount is a
// single-precision value on purpose: 0.3f adds 77 (76.500003), not 76.
OleColor ShiftColor(OleColor color, float amount);

// The per-channel average of two colours, halves rounded to even (1.5 -> 2, 2.5 -> 2).
OleColor BlendColors(OleColor color1, OleColor color2);

} // namespace vx
