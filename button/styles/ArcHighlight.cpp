#include "ArcHighlight.h"

#include "PainterSupport.h"
#include "paint/Arithmetic.h"
#include "paint/Gradient.h"

namespace vx {

void PaintArcHighlight(PaintContext &ctx) {
    const OleColor face = faceColor(ctx);
    const OleColor light = ShiftColor(face, 0.2f);

    if (ctx.drawingState() == DrawingState::Normal) {
        Surface &s = ctx.surface;
        const int w = ctx.width();
        const int h = ctx.height();
        ctx.setButtonRegion();
        FillRectangle(s, face, ctx.clientRect());
        // The body starts a twelfth of the height down, its top corners rounded and its
        // bottom below the control: the gradients show above it and outside its arcs.
        const Region body =
            Region::roundedRectangle(0, RoundToEven(h / 12.0), w, CheckedMultiply(2, h), 24, 24);
        const int upper = RoundToEven(h / 1.7);
        DrawGradient(s, 0, 0, w, upper, ShiftColor(face, 0.4f), ShiftColor(face, 0.04f),
                     GradientDirection::Vertical);
        DrawGradient(s, 0, upper, w, RoundToEven(h - h / 1.7), face, ShiftColor(face, 0.3f),
                     GradientDirection::Vertical);
        FillRegion(s, body, ShiftColor(face, 0.05f));
        DrawFrame(s, 0, 0, w, h, light);
    }
    DrawCornerPixels(ctx.surface, light);
}

} // namespace vx
