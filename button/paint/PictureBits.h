#pragma once

#include "Dib.h"
#include "Picture.h"
#include "Surface.h"

namespace vx {

// A picture's pixels as the two bitmaps an icon is drawn with: a colour bitmap and a mask.
// Sizes are pixels; no unit conversion is needed.
//
// An icon pixel whose alpha is below half is transparent; every bitmap pixel is opaque.

// The colour bitmap, bottom-up, 24 or 32 bits: black where the icon is transparent, so that
// OR or XOR onto the face leaves the face there.
Dib PictureColorBits(const Picture &picture, int bitCount);

// The mask, bottom-up, 24 or 32 bits: white where the icon is transparent, black where it is
// opaque; all black for a bitmap.
Dib PictureMaskBits(const Picture &picture, int bitCount);

// An icon stretched over (x, y, width, height), as icons are drawn: the mask ANDed onto the
// surface, then the colour bitmap XORed over it.
void DrawIcon(Surface &surface, const Picture &icon, int x, int y, int width, int height);

// The whole picture stretched over (x, y, width, height), replacing what is there.
void PaintPicture(Surface &surface, const Picture &picture, int x, int y, int width, int height);

} // namespace vx
