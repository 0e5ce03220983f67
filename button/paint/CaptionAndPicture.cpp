#include "CaptionAndPicture.h"

namespace vx {

// TODO: place and draw the picture and the caption (and store the caption focus rectangle).
void DrawCaptionAndPicture(PaintContext &) {}

} // namespace vx
