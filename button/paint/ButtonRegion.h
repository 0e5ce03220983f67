#pragma once

#include "Region.h"

namespace vx {

// The window region of a button whose style has corner ellipses of `corner` pixels (0 for
// none). W x H is the client size the control stored at its last repaint; the plain rectangle
// takes the surface's current size instead (the two differ only between a resize and the
// repaint after it):
// - corner > 0: the rounded rectangle (0, 0, W + 1, H + 1) with corner x corner corners;
// - corner 0: the plain rectangle (0, 0, scaleWidth, scaleHeight).
Region ButtonRegion(int corner, int clientWidth, int clientHeight, int scaleWidth, int scaleHeight);

} // namespace vx
