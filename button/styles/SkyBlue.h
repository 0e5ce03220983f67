#pragma once

#include "paint/PaintContext.h"

namespace vx {

// `ButtonStyle` 8: a flat face of BackColor without rim when Normal; Hot and Pressed show
// fixed pale sky-blue glass with a blue outer rim, a white inner rim and light corner pixels.
// A disabled button is a flat face with corner pixels of the same colour. No focus mark; the
// window region is shaped on the Normal paint only.
void PaintSkyBlue(PaintContext &ctx);

} // namespace vx
