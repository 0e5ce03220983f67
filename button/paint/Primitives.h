#pragma once

#include "Colors.h"
#include "Rect.h"
#include "Region.h"
#include "Surface.h"

namespace vx {

// The drawing primitives of the control, exact to the pixel: right and bottom edges exclusive, a
// line's end point not drawn, an empty or reversed rectangle draws nothing. Everything is clipped
// to the surface. Colours are RGB values (already translated). Coordinates are logical pixels;
// at a surface scale of s each becomes s x s device pixels, and lines and gradients are worked
// out at device resolution.

// A one-pixel line from (x1, y1) towards (x2, y2), end point excluded; one pixel per column
// for |slope| <= 1, one per row otherwise (at scale s: one device pixel per device column or
// row, s device pixels thick). The surface's draw mode applies.
void DrawLine(Surface &surface, int x1, int y1, int x2, int y2, OleColor color);

// A one-pixel outline of (x, y, x + width, y + height).
void DrawFrame(Surface &surface, int x, int y, int width, int height, OleColor color);

void FillRectangle(Surface &surface, OleColor color, const Rect &rect);

void FillRegion(Surface &surface, const Region &region, OleColor color);

// Sets (1, 1), (1, H - 2), (W - 2, 1) and (W - 2, H - 2), W x H being the surface's logical size
// (which is the client size the control refreshes first).
void DrawCornerPixels(Surface &surface, OleColor color);

// Edge kinds, combinable as bit flags: an outer ring (bits 0-1) and an inner ring (bits 2-3)
// just inside it.
enum Edge : int {
    BDR_RAISEDOUTER = 0x1,
    BDR_SUNKENOUTER = 0x2,
    BDR_RAISEDINNER = 0x4,
    BDR_SUNKENINNER = 0x8,
    EDGE_RAISED = BDR_RAISEDOUTER | BDR_RAISEDINNER,
    EDGE_SUNKEN = BDR_SUNKENOUTER | BDR_SUNKENINNER,
};

// A 3-D edge on all four sides of rect in the system colour table's 3-D colours. In each ring
// the bottom/right colour owns the whole bottom row and right column, corners included.
void DrawEdge(Surface &surface, const Rect &rect, int edge);

// The dotted focus frame: on the one-pixel border of rect every pixel with x + y even is
// inverted, the others are left alone, so drawing it twice removes it.
void DrawFocusRect(Surface &surface, const Rect &rect);

} // namespace vx
