#include "DeepGloss.h"

#include "PainterSupport.h"
#include "paint/Gradient.h"

namespace vx {

namespace {

// The colours of one look, all derived from the face colour F.
struct Shades {
    OleColor face;
    OleColor highlight, highlightEnd;
    OleColor lowerTop, lowerBottom;
    OleColor rim;
};

Shades normalShades(OleColor f) {
    return {f,
            ShiftColor(BlendColors(f, kWhite), 0.1f),
            f,
            ShiftColor(f, -0.05f),
            BlendColors(kWhite, ShiftColor(f, 0.1f)),
            ShiftColor(f, -0.33f)};
}

Shades hotShades(OleColor f) {
    const OleColor lit = ShiftColor(f, 0.05f);
    return {lit, ShiftColor(BlendColors(lit, kWhite), 0.15f), lit,
            f,   BlendColors(kWhite, ShiftColor(f, 0.15f)),   ShiftColor(f, -0.28f)};
}

// The highlight still ends in F, not in the darker face: rows 4 and 5 show a step.
Shades pressedShades(OleColor f) {
    return {
        ShiftColor(f, -0.03f), ShiftColor(BlendColors(f, kWhite), 0.1f),  f,
        ShiftColor(f, -0.08f), BlendColors(kWhite, ShiftColor(f, 0.07f)), ShiftColor(f, -0.36f)};
}

// Row 5 keeps the face fill. The lower block is H - 1 rows tall from row 6, so its last six
// rows fall below the surface and its bottom colour is never quite reached.
void paintShades(PaintContext &ctx, const Shades &shades) {
    Surface &s = ctx.surface;
    const int w = ctx.width();
    const int h = ctx.height();
    FillRectangle(s, shades.face, ctx.clientRect());
    DrawGradient(s, 0, 0, w, 5, shades.highlight, shades.highlightEnd, GradientDirection::Vertical);
    DrawGradient(s, 0, 6, w, h - 1, shades.lowerTop, shades.lowerBottom,
                 GradientDirection::Vertical);
    DrawFrame(s, 0, 0, w, h, shades.rim);
}

} // namespace

void PaintDeepGloss(PaintContext &ctx) {
    const OleColor face = faceColor(ctx);

    paintByState(
        ctx.drawingState(),
        [&] {
            ctx.setButtonRegion();
            paintShades(ctx, normalShades(face));
        },
        [&] { paintShades(ctx, hotShades(face)); }, [&] { paintShades(ctx, pressedShades(face)); });
    DrawCornerPixels(ctx.surface, ShiftColor(face, -0.5f));
}

} // namespace vx
