#pragma once

#include "paint/PaintContext.h"

namespace vx {

// `ButtonStyle` 2: a face lit from the top inside a dark-blue rim with lighter corner pixels.
// Hot adds an orange inner rim; a focused or default button in the active form gets a
// light-blue inner rim instead while it is neither Hot nor Pressed, and the dotted focus
// rectangle in every state. Disabled is a plain shaded face and rim. The Normal and disabled
// looks reshape the window (rounded corners).
void PaintBlueRim(PaintContext &ctx);

} // namespace vx
