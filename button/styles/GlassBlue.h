#pragma once

#include "paint/PaintContext.h"

namespace vx {

// `ButtonStyle` 4: a glassy face in a light upper and a darker lower half, inside a grey outer
// and a white inner rim; Hot and Pressed turn to fixed pale-blue glass in a blue rim. In the
// active form a focused or default Normal button gets a blue double rim, and a focused one
// the dotted focus rectangle. Disabled is a flat shaded face. The Normal and disabled looks
// reshape the window (rounded corners).
void PaintGlassBlue(PaintContext &ctx);

} // namespace vx
