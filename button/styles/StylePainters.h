#pragma once

#include "paint/PaintContext.h"

namespace vx {

// The painter of a `ButtonStyle` value, or nullptr for a value that paints no face.
Painter PainterForStyle(int style);

} // namespace vx
