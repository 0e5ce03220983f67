/*
 * Paints the control in a fixed order ending in the caption pass, and puts a look cache keyed on
 * the context in front of that repaint.
 */
#include "RedrawButton.h"

#include "Arithmetic.h"
#include "CaptionAndPicture.h"

namespace vx {

void RedrawButton(PaintContext &ctx) {
    try {
        ctx.surface.clear();
        ctx.refreshClientSize();
        if (ctx.in.checkBoxMode && ctx.in.value && !ctx.in.style.drawsOwnCheckedLook)
            ctx.setDrawingState(DrawingState::Pressed);
        if (ctx.in.style.painter)
            ctx.in.style.painter(ctx);
        DrawCaptionAndPicture(ctx);
    } catch (const PaintError &) {
        // The repaint ends where it failed; the control shows no errors.
    }
}

void RedrawButton(PaintContext &ctx, LookCache &cache) {
    // The key is taken before painting, so it holds the context as the repaint found it.
    LookCache::Key key(ctx);
    if (cache.restore(key, ctx))
        return;
    RedrawButton(ctx);
    cache.store(std::move(key), ctx);
}

} // namespace vx
