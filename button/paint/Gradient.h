#pragma once

#include "Colors.h"
#include "Surface.h"

#include <cstdint>

namespace vx {

enum class GradientDirection : std::int32_t {
    Horizontal = 0,   // color1 in the left column, color2 in the right
    Vertical = 1,     // color1 in the top row, color2 in the bottom row
    DiagonalDown = 2, // color1 top-left, color2 bottom-right
    DiagonalUp = 3,   // color1 bottom-left, color2 top-right
};

// A linear two-colour gradient over (x, y, width, height): one table of at most
// width + height - 1 colours, put on the surface with a single blit, clipped to the surface.
// Step i of n takes channel1 + (i x delta) / n, truncated toward zero, so the ends are exactly
// color1 and color2; a single step (n = 0) is the truncated midpoint. Draws nothing for
// width <= 0 or height <= 0. At a surface scale of s the steps are counted in device pixels.
void DrawGradient(Surface &surface, int x, int y, int width, int height, OleColor color1,
                  OleColor color2, GradientDirection direction);

} // namespace vx
