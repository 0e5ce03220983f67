#pragma once

#include "paint/PaintContext.h"

namespace vx {

// `ButtonStyle` 3: a flat patch of BackColor on the container's background that rises under
// the pointer and sinks when pressed. It draws its own checked look, and it is the one style
// that sets the caption colour: white while Pressed, the system button text otherwise.
// No focus mark; the window region is shaped on the Normal paint only.
void PaintHoverFlat(PaintContext &ctx);

} // namespace vx
