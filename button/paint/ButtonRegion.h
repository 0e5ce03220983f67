#pragma once

#include "Region.h"

namespace vx {

// The window region of a button of `style`. W x H is the client size the control stored at
// its last repaint; the plain rectangle takes the surface's current size instead (the two
// differ only between a resize and the repaint after it):
// - 2, 3, 4, 6, 8, 13: rounded rectangle (0, 0, W + 1, H + 1) with 3 x 3 corners;
// - 10: the same with 4 x 4 corners; 14: with 9 x 9 corners;
// - every other value: the plain rectangle (0, 0, scaleWidth, scaleHeight).
Region ButtonRegion(int style, int clientWidth, int clientHeight, int scaleWidth, int scaleHeight);

} // namespace vx
