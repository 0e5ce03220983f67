#include "HoverFlat.h"

#include "PainterSupport.h"
#include "paint/Gradient.h"

namespace vx {

namespace {

OleColor buttonText() { return TranslateColor(systemColor(COLOR_BTNTEXT)); }

// The checked look; while the pointer is over it, three shaded lines along the right and
// bottom edges.
void paintChecked(PaintContext &ctx, OleColor face) {
    const int w = ctx.width();
    const int h = ctx.height();
    FillRectangle(ctx.surface, ShiftColor(face, 0.2f), ctx.clientRect());
    ctx.setForeColor(buttonText());
    DrawFrame(ctx.surface, 0, 0, w, h, ShiftColor(face, -0.3f));
    DrawCornerPixels(ctx.surface, ShiftColor(face, -0.1f));
    if (ctx.in.state.mouseInside) {
        DrawLine(ctx.surface, w - 2, 1, w - 2, h - 2, ShiftColor(face, -0.04f));
        DrawLine(ctx.surface, 1, h - 2, w - 2, h - 2, ShiftColor(face, -0.07f));
        DrawLine(ctx.surface, 1, h - 3, w - 2, h - 3, ShiftColor(face, -0.04f));
    }
}

// Raised: a lit face, shaded rows above the bottom, and a frame one row short whose bottom
// row is a darker line instead.
void paintHot(PaintContext &ctx, OleColor face) {
    Surface &s = ctx.surface;
    const int w = ctx.width();
    const int h = ctx.height();
    DrawGradient(s, 0, 0, w, h - 1, ShiftColor(face, 0.03f), face, GradientDirection::Vertical);
    DrawGradient(s, 0, 0, w, 5, ShiftColor(face, 0.11f), ShiftColor(face, 0.04f),
                 GradientDirection::Vertical);
    DrawLine(s, w - 2, 1, w - 2, h - 2, ShiftColor(face, -0.06f));
    DrawLine(s, 0, h - 5, w - 3, h - 5, ShiftColor(face, -0.01f));
    DrawLine(s, 0, h - 3, w - 3, h - 3, ShiftColor(face, -0.06f));
    DrawLine(s, 0, h - 4, w - 3, h - 4, ShiftColor(face, -0.04f));
    DrawLine(s, 1, h - 1, w - 1, h - 1, ShiftColor(face, -0.17f));
    // The left highlight runs in column 1, just inside the frame: column 0 is the frame's own.
    DrawLine(s, 1, 1, 1, h - 4, ShiftColor(face, 0.04f));
    DrawFrame(s, 0, 0, w, h - 1, ShiftColor(face, -0.15f));
    DrawCornerPixels(s, ShiftColor(face, -0.1f));
}

// Sunk: a darker face with shaded rows below the top.
void paintPressed(PaintContext &ctx, OleColor face) {
    fillSunkFace(ctx, face, -0.12f, -0.08f);
    Surface &s = ctx.surface;
    const int w = ctx.width();
    const int h = ctx.height();
    DrawLine(s, 1, h - 2, w - 2, h - 2, ShiftColor(face, -0.01f));
    DrawLine(s, 1, h - 1, w - 2, h - 1, ShiftColor(face, -0.02f));
    DrawFrame(s, 0, 0, w, h, ShiftColor(face, -0.3f));
    DrawCornerPixels(s, ShiftColor(face, -0.1f));
}

} // namespace

void PaintHoverFlat(PaintContext &ctx) {
    // The button sits on the container's background: what its region leaves of the surface
    // shows that colour (and keeps it for later repaints, as the surface's own background).
    ctx.surface.setBackColor(ctx.in.containerBackColor);
    const OleColor face = faceColor(ctx);

    // Only for this paint: the control's stored state stays as it is.
    DrawingState state = ctx.drawingState();
    if (ctx.in.checkBoxMode && ctx.in.value) {
        if (!ctx.in.state.leftButtonHeld) {
            paintChecked(ctx, face);
            return;
        }
        state = DrawingState::Pressed;
    }

    paintByState(
        state, [&] { fillShapedFace(ctx, face); }, [&] { paintHot(ctx, face); },
        [&] { paintPressed(ctx, face); });
    ctx.setForeColor(state == DrawingState::Pressed ? kWhite : buttonText());
}

} // namespace vx
