#pragma once

#include "paint/PaintContext.h"

namespace vx {

// `ButtonStyle` 7: a two-band glossy face with a one-pixel rim. Normal derives its bands from
// BackColor; Hot, Pressed and checked use fixed amber and orange bands. Only the face and
// the rim: no caption, picture, focus mark or window region.
void PaintAmberGloss(PaintContext &ctx);

} // namespace vx
