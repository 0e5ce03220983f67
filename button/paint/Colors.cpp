#include "Colors.h"

#include "Arithmetic.h"

#include <array>

namespace vx {

namespace {

// A classic light desktop, fixed so that the control looks the same on every machine.
// Index: the system colour number.
constexpr std::array<OleColor, 31> kSystemColors = {
    rgb(212, 208, 200), // 0 scroll bar
    rgb(58, 110, 165),  // 1 desktop
    rgb(0, 84, 227),    // 2 active caption
    rgb(122, 150, 223), // 3 inactive caption
    rgb(255, 255, 255), // 4 menu
    rgb(255, 255, 255), // 5 window
    rgb(0, 0, 0),       // 6 window frame
    rgb(0, 0, 0),       // 7 menu text
    rgb(0, 0, 0),       // 8 window text
    rgb(255, 255, 255), // 9 caption text
    rgb(212, 208, 200), // 10 active border
    rgb(212, 208, 200), // 11 inactive border
    rgb(128, 128, 128), // 12 application workspace
    rgb(49, 106, 197),  // 13 highlight
    rgb(255, 255, 255), // 14 highlight text
    rgb(236, 233, 216), // 15 button face
    rgb(172, 168, 153), // 16 button shadow (3-D shadow)
    rgb(172, 168, 153), // 17 grey text
    rgb(0, 0, 0),       // 18 button text
    rgb(216, 228, 248), // 19 inactive caption text
    rgb(255, 255, 255), // 20 button highlight (3-D highlight)
    rgb(113, 111, 100), // 21 3-D dark shadow
    rgb(241, 239, 226), // 22 3-D light
    rgb(0, 0, 0),       // 23 tooltip text
    rgb(255, 255, 225), // 24 tooltip background
    rgb(181, 181, 181), // 25 unused, grey
    rgb(0, 0, 128),     // 26 hot-tracked item
    rgb(61, 149, 255),  // 27 active caption gradient
    rgb(157, 185, 235), // 28 inactive caption gradient
    rgb(49, 106, 197),  // 29 menu highlight
    rgb(236, 233, 216), // 30 menu bar
};

// Channels are taken with integer division truncating toward zero, not with a shift: the two
// split a negative (untranslated) colour differently.
int channelOf(OleColor color, int shift) { return (color / (1 << shift)) & 0xFF; }

} // namespace

OleColor SystemColorRgb(int index) {
    if (index < 0 || index >= static_cast<int>(kSystemColors.size()))
        return -1;
    return kSystemColors[static_cast<std::size_t>(index)];
}

OleColor TranslateColor(OleColor color) {
    const auto value = static_cast<std::uint32_t>(color);
    switch (value >> 24) {
    case 0x00:
        return color;
    case 0x80:
        return SystemColorRgb(static_cast<int>(value & 0x00FFFFFFu));
    default:
        return -1;
    }
}

OleColor ShiftColor(OleColor color, float amount) {
    const double offset = static_cast<double>(amount) * 255.0;
    const auto shifted = [&](int channel) {
        const std::int32_t value = RoundToEven(channel + offset);
        if (amount > 0)
            return value > 255 ? 255 : value;
        return value < 0 ? 0 : value;
    };
    const std::int32_t r = shifted(channelOf(color, 0));
    const std::int32_t g = shifted(channelOf(color, 8));
    const std::int32_t b = shifted(channelOf(color, 16));
    return r + g * 256 + b * 65536;
}

OleColor BlendColors(OleColor color1, OleColor color2) {
    const auto average = [&](int shift) {
        return RoundToEven((channelOf(color1, shift) + channelOf(color2, shift)) / 2.0);
    };
    return average(0) + average(8) * 256 + average(16) * 65536;
}

} // namespace vx
