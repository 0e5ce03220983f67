#pragma once

#include "paint/PaintContext.h"

namespace vx {

// `ButtonStyle` 6: the upper half fades from white into BackColor, the lower half is plain
// BackColor, with a white inner highlight, a shaded rim and a darker bottom line. Hot looks
// like Normal; Pressed darkens the face and the bottom line; a disabled button is Normal.
// The focus rectangle, when shown, is the one the previous caption pass stored around the
// caption. The window region is shaped on the Normal paint only.
void PaintSoftGradient(PaintContext &ctx);

} // namespace vx
