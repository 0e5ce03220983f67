#include "SkyBlue.h"

#include "PainterSupport.h"
#include "paint/Arithmetic.h"
#include "paint/Gradient.h"

namespace vx {

namespace {

constexpr OleColor kRim = rgb(97, 158, 202);
constexpr OleColor kCorner = rgb(174, 235, 255); // the rim lightened by 0.3
constexpr OleColor kHotTop = rgb(241, 249, 253);
constexpr OleColor kHotLower = rgb(208, 236, 248);
constexpr OleColor kPressedTop = rgb(176, 222, 241);
constexpr OleColor kPressedBottom = rgb(219, 241, 249);

void paintRims(PaintContext &ctx) {
    DrawDoubleFrame(ctx, kRim, kWhite);
    DrawCornerPixels(ctx.surface, kCorner);
}

// A flat face with corner pixels of the same colour.
void paintDisabled(PaintContext &ctx, OleColor face) {
    FillRectangle(ctx.surface, face, ctx.clientRect());
    DrawCornerPixels(ctx.surface, face);
}

void paintHot(PaintContext &ctx, OleColor) {
    const int w = ctx.width();
    const int h = ctx.height();
    DrawGradient(ctx.surface, 1, 1, w - 2, h - 2, kHotTop, kHotLower, GradientDirection::Vertical);
    // Solid from row round(H / 1.7) down; the block runs past the bottom and is clipped.
    DrawGradient(ctx.surface, 1, RoundToEven(h / 1.7), w - 2, h - 2, kHotLower, kHotLower,
                 GradientDirection::Vertical);
    paintRims(ctx);
}

void paintPressed(PaintContext &ctx, OleColor) {
    DrawGradient(ctx.surface, 1, 1, ctx.width() - 2, ctx.height() - 2, kPressedTop, kPressedBottom,
                 GradientDirection::Vertical);
    paintRims(ctx);
}

} // namespace

void PaintSkyBlue(PaintContext &ctx) {
    paintLooks(ctx, {paintDisabled, fillShapedFace, paintHot, paintPressed});
}

} // namespace vx
