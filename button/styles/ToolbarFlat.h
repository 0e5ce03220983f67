#pragma once

#include "paint/PaintContext.h"

namespace vx {

// `ButtonStyle` 9: a soft gradient with no frame while idle; Hot, Pressed and checked buttons
// switch to fixed light-blue and blue-grey fills in a blue or slate frame. It draws its own
// checked look from `Value` (the repaint does not force Pressed on it). Enabled, focus and
// default change nothing, and the window keeps the plain rectangle.
void PaintToolbarFlat(PaintContext &ctx);

} // namespace vx
