#pragma once

#include "paint/PaintContext.h"
#include "paint/Primitives.h"

namespace vx {

// What the style painters share.

constexpr OleColor kWhite = rgb(255, 255, 255);

// The face colour: `BackColor` as RGB.
inline OleColor faceColor(const PaintContext &ctx) { return TranslateColor(ctx.in.backColor); }

// A focused or default button in the active form: the buttons that show their focus marks.
inline bool showsFocusCues(const PaintContext &ctx) {
    const ButtonState &flags = ctx.in.state;
    return flags.focusCuesVisible && (flags.hasFocus || flags.isDefault);
}

// One of those with `ShowFocusRect` on: the buttons that draw the dotted focus rectangle.
inline bool showsFocusRect(const PaintContext &ctx) {
    return showsFocusCues(ctx) && ctx.in.showFocusRect;
}

// A one-pixel frame `outer` along the edges of the client area and a frame `inner` just inside.
inline void DrawDoubleFrame(PaintContext &ctx, OleColor outer, OleColor inner) {
    DrawFrame(ctx.surface, 0, 0, ctx.width(), ctx.height(), outer);
    DrawFrame(ctx.surface, 1, 1, ctx.width() - 2, ctx.height() - 2, inner);
}

} // namespace vx
