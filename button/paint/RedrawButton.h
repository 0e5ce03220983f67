#pragma once

#include "LookCache.h"
#include "PaintContext.h"

namespace vx {

// The one repaint of the control: clears the surface, stores the client size, applies the
// checked rule (a checked button in check-box mode is painted Pressed, except by a style that
// draws its own checked look), runs the style's painter (in.style.painter), then the
// caption-and-picture pass. A PaintError anywhere abandons the rest of the repaint silently;
// what was drawn and written back until then stays.
void RedrawButton(PaintContext &ctx);

// The same repaint through a cache of looks: a look painted before with the same inputs is
// copied with its write-backs, a new one is painted and kept. Only for painters whose result
// depends on nothing but their inputs, as every style's does.
void RedrawButton(PaintContext &ctx, LookCache &cache);

} // namespace vx
