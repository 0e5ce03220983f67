#pragma once

#include "PaintContext.h"

namespace vx {

// The one repaint of the control: clears the surface, stores the client size, applies the
// checked rule (a checked button in check-box mode is painted Pressed, except by the styles
// that draw their own checked look: Classic, HoverFlat and ToolbarFlat), runs the painter of
// `ButtonStyle`, then the caption-and-picture pass. A PaintError anywhere abandons the rest
// of the repaint silently; what was drawn and written back until then stays.
void RedrawButton(PaintContext &ctx);

// The same repaint with `painter` in place of the style's own (nullptr paints no face).
void RedrawButton(PaintContext &ctx, Painter painter);

} // namespace vx
