#pragma once

#include "paint/PaintContext.h"

namespace vx {

// `ButtonStyle` 0 `Classic`, 1 `Flat`, 11 `PopUp` and 12 `ThinPopUp`: the system's own push
// buttons drawn with 3-D edges over BackColor. Classic and Flat always show their edge,
// PopUp and ThinPopUp only under the pointer; a checked button is a lightened, sunken face.
// Focused or default buttons get the dotted focus rectangle, and Classic its dark outline.
// Only the Normal look reshapes the window. A state value other than the three paints no
// face; the marks still follow.
void PaintClassic(PaintContext &ctx);
void PaintFlat(PaintContext &ctx);
void PaintPopUp(PaintContext &ctx);
void PaintThinPopUp(PaintContext &ctx);

} // namespace vx
