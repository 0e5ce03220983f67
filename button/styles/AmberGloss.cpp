/*
 * Paints the amber gloss face as two vertical gradient bands inside a darkened rim, with the band
 * colours chosen per state. A checked button ignores the drawing state and gets the checked bands,
 * with the pressed bands painted over them while the pointer is inside. Otherwise paintByState
 * chooses between Normal bands derived from the face colour and the fixed Hot or Pressed bands.
 */
#include "AmberGloss.h"

#include "PainterSupport.h"
#include "paint/Arithmetic.h"
#include "paint/Gradient.h"

namespace vx {

namespace {

struct Bands {
    OleColor upperTop, upperBottom, lowerTop, lowerBottom;
};

constexpr Bands kHot{rgb(255, 255, 225), rgb(255, 234, 172), rgb(255, 215, 103),
                     rgb(255, 228, 153)};
constexpr Bands kPressed{rgb(255, 193, 88), rgb(255, 175, 81), rgb(255, 143, 70),
                         rgb(255, 211, 95)};
constexpr Bands kChecked{rgb(255, 217, 169), rgb(255, 192, 111), rgb(255, 171, 63),
                         rgb(255, 225, 117)};

// The upper band is round(H / 2.7) rows, the lower band the rest: together always H.
void paintBandsAndRim(PaintContext &ctx, const Bands &bands, OleColor face) {
    const int w = ctx.width();
    const int h = ctx.height();
    // With H = 23, 23 / 2.7 = 8.52 rounds to 9 and 23 - 8.52 = 14.48 rounds to 14, which gives 9 +
    // 14 = 23 rows.
    const int upper = RoundToEven(h / 2.7);
    const int lower = RoundToEven(h - h / 2.7);
    DrawGradient(ctx.surface, 0, 0, w, upper, bands.upperTop, bands.upperBottom,
                 GradientDirection::Vertical);
    DrawGradient(ctx.surface, 0, upper, w, lower, bands.lowerTop, bands.lowerBottom,
                 GradientDirection::Vertical);
    // The rim is drawn from the face colour and not from the bands, so it is the same darkened
    // BackColor in every state, checked and Hot included.
    DrawFrame(ctx.surface, 0, 0, w, h, ShiftColor(face, -0.34f));
}

} // namespace

void PaintAmberGloss(PaintContext &ctx) {
    const OleColor face = faceColor(ctx);

    if (ctx.in.checkBoxMode && ctx.in.value) {
        // Checked: the drawing state is not consulted; the pointer over it shows Pressed.
        paintBandsAndRim(ctx, kChecked, face);
        if (ctx.in.state.mouseInside)
            paintBandsAndRim(ctx, kPressed, face);
        return;
    }

    paintByState(
        ctx.drawingState(),
        [&] {
            FillRectangle(ctx.surface, face, ctx.clientRect());
            paintBandsAndRim(ctx,
                             {BlendColors(ShiftColor(face, 0.09f), kWhite),
                              BlendColors(ShiftColor(face, 0.07f), face), face,
                              ShiftColor(face, 0.03f)},
                             face);
        },
        [&] { paintBandsAndRim(ctx, kHot, face); }, [&] { paintBandsAndRim(ctx, kPressed, face); });
}

} // namespace vx
