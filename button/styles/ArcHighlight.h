#pragma once

#include "paint/PaintContext.h"

namespace vx {

// `ButtonStyle` 13: a lightened face of BackColor with a bright band along the top that
// curves down at the top corners, and a light frame. Hot and Pressed draw only the four
// corner pixels on the cleared surface. No focus mark; the window region is shaped on the
// Normal paint only.
void PaintArcHighlight(PaintContext &ctx);

} // namespace vx
