#include "GlassBlue.h"

#include "PainterSupport.h"
#include "paint/Arithmetic.h"
#include "paint/Gradient.h"

namespace vx {

namespace {

constexpr OleColor kFocusOuterRim = rgb(50, 117, 167);
constexpr OleColor kFocusInnerRim = rgb(61, 205, 240);
constexpr OleColor kCornerPixels = rgb(189, 189, 189); // the grey rim lightened by 0.3

// One face look. The upper gradient starts at (1, 1) and is H rows tall, the lower one starts
// at the half row M and is H - 2 rows tall; both run past the bottom of the surface, so
// neither shows its last colour.
struct Glass {
    int upperWidthCut; // the upper gradient is W minus this wide
    OleColor upperTop, upperBottom, lowerTop, lowerBottom;
    OleColor outerRim, innerRim;
    int innerRimHeightCut; // the inner rim is H minus this tall
};

// Hot and Pressed: fixed pale-blue glass, whatever BackColor.
constexpr Glass kHot{2,
                     rgb(232, 252, 255),
                     rgb(185, 230, 254),
                     rgb(185, 230, 254),
                     rgb(185, 230, 254),
                     rgb(50, 117, 167),
                     kWhite,
                     2};
// Its inner rim is H tall: the bottom side lies on row H, off the surface.
constexpr Glass kPressed{1,
                         rgb(213, 237, 249),
                         rgb(131, 196, 230),
                         rgb(131, 196, 230),
                         rgb(123, 188, 222),
                         rgb(44, 98, 139),
                         rgb(163, 181, 191),
                         0};

Glass normalGlass(OleColor face) {
    return {1,
            ShiftColor(face, 0.05f),
            face,
            ShiftColor(face, -0.02f),
            ShiftColor(face, -0.15f),
            rgb(112, 112, 112),
            kWhite,
            2};
}

void paintGlass(PaintContext &ctx, const Glass &glass) {
    Surface &s = ctx.surface;
    const int w = ctx.width();
    const int h = ctx.height();
    const int half = RoundToEven(h / 2.0);
    DrawGradient(s, 1, 1, w - glass.upperWidthCut, h, glass.upperTop, glass.upperBottom,
                 GradientDirection::Vertical);
    DrawGradient(s, 1, half, w - 2, h - 2, glass.lowerTop, glass.lowerBottom,
                 GradientDirection::Vertical);
    DrawFrame(s, 0, 0, w, h, glass.outerRim);
    DrawFrame(s, 1, 1, w - 2, h - glass.innerRimHeightCut, glass.innerRim);
}

void paintNormal(PaintContext &ctx, OleColor face) {
    ctx.setButtonRegion();
    paintGlass(ctx, normalGlass(face));
}

void paintHot(PaintContext &ctx, OleColor) { paintGlass(ctx, kHot); }

void paintPressed(PaintContext &ctx, OleColor) { paintGlass(ctx, kPressed); }

// In the active form a focused or default Normal button gets the blue double rim in place of
// the grey and white ones; only a focused one (not a default one) the focus rectangle.
void paintMarks(PaintContext &ctx, OleColor) {
    if (showsFocusCues(ctx) && ctx.drawingState() == DrawingState::Normal)
        DrawDoubleFrame(ctx, kFocusOuterRim, kFocusInnerRim);
    if (showsFocusRect(ctx) && ctx.in.state.hasFocus)
        DrawFocusRect(ctx.surface, {2, 2, ctx.width() - 2, ctx.height() - 2});
    DrawCornerPixels(ctx.surface, kCornerPixels);
}

void paintDisabled(PaintContext &ctx, OleColor face) {
    ctx.setButtonRegion();
    FillRectangle(ctx.surface, face, ctx.clientRect());
    DrawDoubleFrame(ctx, ShiftColor(face, -0.25f), ShiftColor(face, 0.25f));
    DrawCornerPixels(ctx.surface, ShiftColor(face, -0.1f));
}

} // namespace

void PaintGlassBlue(PaintContext &ctx) {
    paintLooks(ctx, {paintDisabled, paintNormal, paintHot, paintPressed, paintMarks});
}

} // namespace vx
