#include "RedrawButton.h"

#include "Arithmetic.h"
#include "ButtonStyle.h"
#include "CaptionAndPicture.h"
#include "styles/StylePainters.h"

namespace vx {

namespace {

bool drawsOwnCheckedLook(int style) {
    const auto value = static_cast<ButtonStyle>(style);
    return value == ButtonStyle::Classic || value == ButtonStyle::HoverFlat ||
           value == ButtonStyle::ToolbarFlat;
}

} // namespace

void RedrawButton(PaintContext &ctx) { RedrawButton(ctx, PainterForStyle(ctx.in.buttonStyle)); }

void RedrawButton(PaintContext &ctx, Painter painter) {
    try {
        ctx.surface.clear();
        ctx.refreshClientSize();
        if (ctx.in.checkBoxMode && !drawsOwnCheckedLook(ctx.in.buttonStyle) && ctx.in.value)
            ctx.setDrawingState(DrawingState::Pressed);
        if (painter)
            painter(ctx);
        DrawCaptionAndPicture(ctx);
    } catch (const PaintError &) {
        // The repaint ends where it failed; the control shows no errors.
    }
}

} // namespace vx
