#pragma once

#include "paint/PaintContext.h"

namespace vx {

// `ButtonStyle` 14: a dark rim, a rounded body of BackColor and a light rounded highlight
// over the top quarter, in the Normal state only; Hot and Pressed draw nothing, so the face
// there is the cleared surface. No focus mark.
void PaintCapsule(PaintContext &ctx);

} // namespace vx
