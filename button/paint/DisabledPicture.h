#pragma once

#include "Dib.h"
#include "Picture.h"
#include "Surface.h"

namespace vx {

// Greys a 24-bit bitmap in place: each pixel's blue, green and red become the truncated
// average of the three. The padding at the end of each row is left as it is.
void GreyPixels(Dib &bits);

// The greyed look of a disabled button's picture. The picture's pixels are read afresh into
// a bottom-up 24-bit bitmap and greyed, then put on the surface at (x, y, width, height)
// through the mask: the mask ANDed on first (an icon's transparent pixels keep the face, the
// rest turns black), then the grey image ORed into the black. A bitmap has an all-black mask
// and so comes out as an opaque grey copy; `MaskColor` plays no part. Both blits stretch the
// whole picture; a width or height of -1 stands for the picture's own. Returns whether the
// grey image was put on the surface (false for no picture or an empty destination).
bool DrawDisabledPicture(Surface &surface, const Picture &picture, int x, int y, int width,
                         int height);

} // namespace vx
