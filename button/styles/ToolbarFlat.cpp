/*
 * Paints ButtonStyle 9's face. A checked button in checkbox mode gets a fixed fill and frame,
 * replaced by the pressed fill in a blue frame while Hot; otherwise the drawing state picks an
 * unframed gradient or a fixed fill and frame. It never shapes the window region.
 */
#include "ToolbarFlat.h"

#include "PainterSupport.h"
#include "paint/Gradient.h"

namespace vx {

namespace {

constexpr OleColor kHotFill = rgb(193, 210, 238);
constexpr OleColor kPressedFill = rgb(152, 181, 226);
constexpr OleColor kCheckedFill = rgb(225, 230, 232);
constexpr OleColor kBlueFrame = rgb(49, 106, 197);
constexpr OleColor kSlateFrame = rgb(75, 75, 111);
constexpr OleColor kCheckedFrame = rgb(88, 88, 124); // the slate frame lightened by 0.05

// The frame lies on the fill's outermost pixels.
void fillAndFrame(PaintContext &ctx, OleColor fill, OleColor frame) {
    FillRectangle(ctx.surface, fill, ctx.clientRect());
    DrawFrame(ctx.surface, 0, 0, ctx.width(), ctx.height(), frame);
}

} // namespace

void PaintToolbarFlat(PaintContext &ctx) {
    const OleColor face = faceColor(ctx);

    if (ctx.in.checkBoxMode && ctx.in.value) {
        // Under a held mouse button (Pressed) it keeps the checked look.
        fillAndFrame(ctx, kCheckedFill, kCheckedFrame);
        if (ctx.drawingState() == DrawingState::Hot)
            fillAndFrame(ctx, kPressedFill, kBlueFrame);
        return;
    }

    paintByState(
        ctx.drawingState(),
        [&] {
            // Fades from the face lightened by 0.26 and blended with white down to the face.
            DrawGradient(ctx.surface, 0, 0, ctx.width(), ctx.height(),
                         BlendColors(ShiftColor(face, 0.26f), kWhite), face,
                         GradientDirection::Vertical);
        },
        [&] { fillAndFrame(ctx, kHotFill, kBlueFrame); },
        [&] { fillAndFrame(ctx, kPressedFill, kSlateFrame); });
}

} // namespace vx
