#pragma once

#include "paint/PaintContext.h"

namespace vx {

// `ButtonStyle` 5: a flat BackColor face with a lighter rim over a three-step grey shadow at
// its lower right, in margins of the container's colour (the surface's background becomes
// that colour). Pressed, the face moves three pixels right and down into the shadow's place.
// A focused or default button in the active form shows the dotted focus rectangle three
// pixels inside the face's rim. Only the Normal look reshapes the window.
void PaintDropShadow(PaintContext &ctx);

} // namespace vx
