#include "BlueRim.h"

#include "PainterSupport.h"
#include "paint/Gradient.h"

#include <array>

namespace vx {

namespace {

constexpr OleColor kOuterRim = rgb(0, 60, 116);
constexpr OleColor kOuterRimCorners = rgb(77, 137, 193); // the rim lightened by 0.3

// The colours of one inner rim, in the order its eight lines are drawn (see drawInnerRim).
using InnerRim = std::array<OleColor, 8>;

constexpr InnerRim kHotRim{rgb(253, 216, 137), rgb(255, 240, 207), rgb(249, 189, 73),
                           rgb(249, 189, 73),  rgb(252, 210, 122), rgb(252, 210, 122),
                           rgb(248, 179, 48),  rgb(229, 151, 0)};
constexpr InnerRim kFocusRim{rgb(188, 212, 246), rgb(206, 231, 255), rgb(142, 175, 230),
                             rgb(142, 175, 230), rgb(184, 209, 244), rgb(184, 209, 244),
                             rgb(137, 173, 228), rgb(105, 130, 238)};

void drawInnerRim(PaintContext &ctx, const InnerRim &colors) {
    Surface &s = ctx.surface;
    const int w = ctx.width();
    const int h = ctx.height();
    DrawLine(s, 1, 2, w - 2, 2, colors[0]);
    DrawLine(s, 1, 1, w - 2, 1, colors[1]);
    DrawLine(s, 1, 1, 1, h - 2, colors[2]);
    DrawLine(s, w - 2, 2, w - 2, h - 2, colors[3]);
    DrawLine(s, 2, 2, 2, h - 3, colors[4]);
    DrawLine(s, w - 3, 3, w - 3, h - 3, colors[5]);
    DrawLine(s, 2, h - 3, w - 2, h - 3, colors[6]);
    DrawLine(s, 2, h - 2, w - 2, h - 2, colors[7]);
}

// The face lit from the top: a soft ramp down to BackColor under a five-row highlight.
void drawLitFace(PaintContext &ctx, OleColor face) {
    DrawGradient(ctx.surface, 0, 0, ctx.width(), ctx.height(), ShiftColor(face, 0.07f), face,
                 GradientDirection::Vertical);
    DrawGradient(ctx.surface, 0, 0, ctx.width(), 5, ShiftColor(face, 0.2f), ShiftColor(face, 0.08f),
                 GradientDirection::Vertical);
}

void paintNormal(PaintContext &ctx, OleColor face) {
    Surface &s = ctx.surface;
    const int w = ctx.width();
    const int h = ctx.height();
    ctx.setButtonRegion();
    drawLitFace(ctx, face);
    DrawLine(s, 1, h - 2, w - 2, h - 2, ShiftColor(face, -0.09f));
    DrawLine(s, 1, h - 3, w - 2, h - 3, ShiftColor(face, -0.05f));
    DrawLine(s, 1, h - 4, w - 2, h - 4, ShiftColor(face, -0.01f));
    DrawLine(s, w - 2, 2, w - 2, h - 2, ShiftColor(face, -0.08f));
    DrawLine(s, 1, 1, 1, h - 2, BlendColors(kWhite, face));
    DrawLine(s, 2, 2, 2, h - 2, BlendColors(kWhite, face));
}

void paintHot(PaintContext &ctx, OleColor face) {
    drawLitFace(ctx, face);
    drawInnerRim(ctx, kHotRim);
}

void paintPressed(PaintContext &ctx, OleColor face) {
    fillSunkFace(ctx, face, -0.16f, -0.1f);
    Surface &s = ctx.surface;
    const int w = ctx.width();
    const int h = ctx.height();
    DrawLine(s, 1, h - 2, w - 2, h - 2, ShiftColor(face, 0.07f));
    DrawLine(s, 1, 1, 1, h - 2, ShiftColor(face, -0.16f));
    DrawLine(s, 2, 2, 2, h - 2, ShiftColor(face, -0.1f));
    DrawLine(s, w - 2, 2, w - 2, h - 2, ShiftColor(face, 0.04f));
}

// No inner rim, no focus mark and no blue: a lightened face in a shaded rim.
void paintDisabled(PaintContext &ctx, OleColor face) {
    ctx.setButtonRegion();
    FillRectangle(ctx.surface, ShiftColor(face, 0.03f), ctx.clientRect());
    DrawFrame(ctx.surface, 0, 0, ctx.width(), ctx.height(), ShiftColor(face, -0.1f));
    DrawCornerPixels(ctx.surface, ShiftColor(face, 0.2f));
}

// A focused or default button gets the light-blue inner rim while it is neither Hot nor
// Pressed, and the focus rectangle; every enabled button the outer rim.
void paintMarksAndRim(PaintContext &ctx, OleColor) {
    const DrawingState state = ctx.drawingState();
    if (showsFocusCues(ctx) && state != DrawingState::Hot && state != DrawingState::Pressed)
        drawInnerRim(ctx, kFocusRim);
    if (showsFocusRect(ctx))
        DrawFocusRect(ctx.surface, {2, 2, ctx.width() - 2, ctx.height() - 2});
    DrawFrame(ctx.surface, 0, 0, ctx.width(), ctx.height(), kOuterRim);
    DrawCornerPixels(ctx.surface, kOuterRimCorners);
}

} // namespace

void PaintBlueRim(PaintContext &ctx) {
    paintLooks(ctx, {paintDisabled, paintNormal, paintHot, paintPressed, paintMarksAndRim});
}

} // namespace vx
