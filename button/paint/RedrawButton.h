#pragma once

#include "PaintContext.h"

namespace vx {

// The one repaint of the control: clears the surface, stores the client size, applies the
// checked rule (a checked button in check-box mode is painted Pressed, except by a style that
// draws its own checked look), runs the style's painter (in.style.painter), then the
// caption-and-picture pass. A PaintError anywhere abandons the rest of the repaint silently;
// what was drawn and written back until then stays.
void RedrawButton(PaintContext &ctx);

} // namespace vx
