#include "DropShadow.h"

#include "PainterSupport.h"

namespace vx {

namespace {

constexpr OleColor kShadowDark = rgb(128, 128, 128);
constexpr OleColor kShadowMiddle = rgb(160, 160, 160);
constexpr OleColor kShadowLight = rgb(192, 192, 192);

// Normal and Hot: three shadow outlines, each one pixel further out and lighter, and the face
// over their top-left parts, so only a three-pixel shadow shows at the right and the bottom.
// Column W - 1 and row H - 1 keep the container colour.
void paintRaised(PaintContext &ctx, OleColor face) {
    Surface &s = ctx.surface;
    s.setBackColor(ctx.in.containerBackColor);
    const int w = ctx.width();
    const int h = ctx.height();
    DrawFrame(s, 6, 6, w - 9, h - 9, kShadowDark);
    DrawFrame(s, 5, 5, w - 7, h - 7, kShadowMiddle);
    DrawFrame(s, 4, 4, w - 5, h - 5, kShadowLight);
    FillRectangle(s, face, {0, 0, w - 5, h - 5});
    DrawFrame(s, 0, 0, w - 4, h - 4, ShiftColor(face, 0.3f));
}

// Pressed: no shadow; the face fills the shadow's place and the container colour shows in
// the top three rows and the left three columns.
void paintPressed(PaintContext &ctx, OleColor face) {
    const int w = ctx.width();
    const int h = ctx.height();
    ctx.surface.setBackColor(ctx.in.containerBackColor);
    FillRectangle(ctx.surface, face, {3, 3, w, h});
    DrawFrame(ctx.surface, 3, 3, w - 3, h - 3, ShiftColor(face, 0.3f));
}

} // namespace

void PaintDropShadow(PaintContext &ctx) {
    const OleColor face = faceColor(ctx);
    const DrawingState state = ctx.drawingState();
    paintByState(
        state,
        [&] {
            ctx.setButtonRegion();
            paintRaised(ctx, face);
        },
        [&] { paintRaised(ctx, face); }, [&] { paintPressed(ctx, face); });

    if (!showsFocusRect(ctx))
        return;
    const int w = ctx.width();
    const int h = ctx.height();
    const Rect focus =
        state == DrawingState::Pressed ? Rect{6, 6, w - 3, h - 3} : Rect{3, 3, w - 6, h - 6};
    // The focus rectangle is drawn in invert mode. The mode is put back at once: left set, it
    // would invert every line that a later repaint draws, of this style or of another one
    // after a change of ButtonStyle.
    const DrawMode previous = ctx.surface.drawMode();
    ctx.surface.setDrawMode(DrawMode::Not);
    DrawFocusRect(ctx.surface, focus);
    ctx.surface.setDrawMode(previous);
}

} // namespace vx
