#include "Gradient.h"

#include "Arithmetic.h"
#include "Dib.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace vx {

namespace {

struct Channels {
    int r, g, b;
};

Channels channelsOf(OleColor color) {
    const std::int32_t rgbPart = color & 0xFFFFFF;
    return {color & 0xFF, (rgbPart / 256) & 0xFF, (rgbPart / 65536) & 0xFF};
}

std::vector<std::uint32_t> gradientTable(OleColor color1, OleColor color2, int steps) {
    const Channels from = channelsOf(color1);
    const Channels to = channelsOf(color2);
    const auto pack = [](int r, int g, int b) {
        return static_cast<std::uint32_t>(r << 16 | g << 8 | b);
    };
    if (steps == 0)
        return {pack(from.r / 2 + to.r / 2, from.g / 2 + to.g / 2, from.b / 2 + to.b / 2)};
    const Channels delta{to.r - from.r, to.g - from.g, to.b - from.b};
    std::vector<std::uint32_t> table(static_cast<std::size_t>(steps) + 1);
    for (int i = 0; i <= steps; ++i) {
        table[static_cast<std::size_t>(i)] = pack(from.r + CheckedMultiply(i, delta.r) / steps,
                                                  from.g + CheckedMultiply(i, delta.g) / steps,
                                                  from.b + CheckedMultiply(i, delta.b) / steps);
    }
    return table;
}

} // namespace

void DrawGradient(Surface &surface, int x, int y, int width, int height, OleColor color1,
                  OleColor color2, GradientDirection direction) {
    if (width <= 0 || height <= 0)
        return;
    int steps = 0;
    switch (direction) {
    case GradientDirection::Horizontal:
        steps = width - 1;
        break;
    case GradientDirection::Vertical:
        steps = height - 1;
        break;
    case GradientDirection::DiagonalDown:
    case GradientDirection::DiagonalUp:
        steps = CheckedAdd(width, height) - 2;
        break;
    }
    CheckedMultiply(width, height); // the pixel count must fit the control's 32 bits
    const std::vector<std::uint32_t> table = gradientTable(color1, color2, steps);

    Dib bitmap(width, height, 32);
    const auto rowBytes = static_cast<std::size_t>(width) * sizeof(std::uint32_t);
    for (int row = 0; row < height; ++row) { // row 0 is the top row of the picture
        auto *line = reinterpret_cast<std::uint32_t *>(bitmap.scanLine(row));
        switch (direction) {
        case GradientDirection::Horizontal:
            std::memcpy(line, table.data(), rowBytes);
            break;
        case GradientDirection::Vertical:
            std::fill(line, line + width, table[static_cast<std::size_t>(row)]);
            break;
        case GradientDirection::DiagonalDown:
            std::memcpy(line, table.data() + row, rowBytes);
            break;
        case GradientDirection::DiagonalUp:
            std::memcpy(line, table.data() + (height - 1 - row), rowBytes);
            break;
        }
    }
    StretchDib(surface, x, y, width, height, bitmap, RasterOp::SrcCopy);
}

} // namespace vx
