#pragma once

#include "paint/PaintContext.h"

namespace vx {

// `ButtonStyle` 10: a shaded face of BackColor with a five-row highlight at the top, a
// gradient below it that brightens towards the bottom, a dark rim and dark corner pixels.
// Hot and Pressed only shift the shades; `Enabled` plays no part. No focus mark; the window
// region is shaped on the Normal paint only.
void PaintDeepGloss(PaintContext &ctx);

} // namespace vx
