#include "SoftGradient.h"

#include "PainterSupport.h"
#include "paint/Arithmetic.h"
#include "paint/Gradient.h"

namespace vx {

namespace {

struct Look {
    OleColor upperBottom;           // the upper half fades from white into this
    OleColor lowerTop, lowerBottom; // the lower half
    OleColor rim, bottomLine;
};

// The lower half's gradient is H rows tall from row M: it runs past the bottom and is
// clipped. The inner highlight's bottom edge lies on row H, off the surface, so only its
// top and sides show. The bottom line overdraws the rim's bottom row from column 2 to W - 3.
void paintFace(PaintContext &ctx, const Look &look) {
    Surface &s = ctx.surface;
    const int w = ctx.width();
    const int h = ctx.height();
    const int half = RoundToEven(h / 2.0);
    DrawGradient(s, 0, 0, w, half, kWhite, look.upperBottom, GradientDirection::Vertical);
    DrawGradient(s, 0, half, w, h, look.lowerTop, look.lowerBottom, GradientDirection::Vertical);
    DrawFrame(s, 1, 1, w - 2, h, kWhite);
    DrawFrame(s, 0, 0, w, h, look.rim);
    DrawLine(s, 2, h - 1, w - 2, h - 1, look.bottomLine);
}

} // namespace

void PaintSoftGradient(PaintContext &ctx) {
    const OleColor face = faceColor(ctx);
    const DrawingState state = ctx.in.enabled ? ctx.drawingState() : DrawingState::Normal;

    const Look raised{face, face, face, ShiftColor(face, -0.2f), ShiftColor(face, -0.25f)};
    const OleColor darker = ShiftColor(face, -0.1f);
    const Look sunk{darker, darker, ShiftColor(face, -0.05f), ShiftColor(face, -0.23f),
                    ShiftColor(face, -0.4f)};
    paintByState(
        state,
        [&] {
            ctx.setButtonRegion();
            paintFace(ctx, raised);
        },
        [&] { paintFace(ctx, raised); }, [&] { paintFace(ctx, sunk); });
    DrawCornerPixels(ctx.surface, ShiftColor(face, 0.05f));

    // The caption pass runs after this painter, so this is where the previous pass put the
    // caption; a Pressed pass does not move it.
    if (showsFocusRect(ctx))
        DrawFocusRect(ctx.surface, ctx.captionFocusRect());
}

} // namespace vx
