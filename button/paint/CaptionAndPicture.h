#pragma once

#include "PaintContext.h"

namespace vx {

// The caption-and-picture pass that runs after every painter, whatever the style:
// - lays out the picture and the caption (LayOutCaptionAndPicture) with the caption measured
//   in the control's font, "&" characters included;
// - stores the caption focus rectangle for the next repaint, when the layout gives one;
// - draws the picture: an icon through its mask; a bitmap with `UseMaskColor` leaving out the
//   pixels of `MaskColor`, cropped when the layout cut its size; a bitmap without it scaled
//   into its place; any picture of a disabled button greyed (DrawDisabledPicture);
// - draws the caption in `ForeColor`, or in the grey-text system colour when disabled, on one
//   line from the top-left of its rectangle and clipped to it, with no background: a single
//   "&" is not drawn and underlines the next character, "&&" draws one "&".
void DrawCaptionAndPicture(PaintContext &ctx);

} // namespace vx
