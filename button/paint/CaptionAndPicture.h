#pragma once

#include "PaintContext.h"

namespace vx {

// The caption-and-picture pass that runs after every painter, whatever the style.
void DrawCaptionAndPicture(PaintContext &ctx);

} // namespace vx
