#include "Capsule.h"

#include "PainterSupport.h"
#include "paint/Arithmetic.h"

namespace vx {

void PaintCapsule(PaintContext &ctx) {
    if (ctx.drawingState() != DrawingState::Normal)
        return;
    const OleColor face = faceColor(ctx);
    const int w = ctx.width();
    const int h = ctx.height();
    ctx.setButtonRegion();
    FillRectangle(ctx.surface, ShiftColor(face, -0.4f), ctx.clientRect());
    // Like every rounded region these stop a pixel short of right and bottom, so the body
    // leaves the rim one pixel wide on all four sides.
    FillRegion(ctx.surface, Region::roundedRectangle(1, 1, w, h, 6, 6), face);
    FillRegion(ctx.surface, Region::roundedRectangle(4, 2, w - 3, RoundToEven(h / 4.0), 6, 6),
               ShiftColor(face, 0.25f));
}

} // namespace vx
