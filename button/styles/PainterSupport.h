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

// Runs the look of the drawing state: `normal`, `hot` or `pressed`. A state value outside the
// three runs none.
template <typename Normal, typename Hot, typename Pressed>
void paintByState(DrawingState state, Normal &&normal, Hot &&hot, Pressed &&pressed) {
    switch (state) {
    case DrawingState::Normal:
        normal();
        break;
    case DrawingState::Hot:
        hot();
        break;
    case DrawingState::Pressed:
        pressed();
        break;
    }
}

// Draws one look of a style with the face colour.
using LookPainter = void (*)(PaintContext &ctx, OleColor face);

// The looks of a style that draws a disabled button its own way.
struct StyleLooks {
    LookPainter disabled;             // a disabled button's, whatever its drawing state
    LookPainter normal, hot, pressed; // an enabled button's, by drawing state
    LookPainter marks = nullptr;      // over any look of an enabled button: focus marks, rims
};

// The disabled look, or the look of the drawing state and the marks.
inline void paintLooks(PaintContext &ctx, const StyleLooks &looks) {
    const OleColor face = faceColor(ctx);
    if (!ctx.in.enabled) {
        looks.disabled(ctx, face);
        return;
    }
    paintByState(
        ctx.drawingState(), [&] { looks.normal(ctx, face); }, [&] { looks.hot(ctx, face); },
        [&] { looks.pressed(ctx, face); });
    if (looks.marks)
        looks.marks(ctx, face);
}

// The plainest Normal look: the window shaped, the client area filled with the face colour.
inline void fillShapedFace(PaintContext &ctx, OleColor face) {
    ctx.setButtonRegion();
    FillRectangle(ctx.surface, face, ctx.clientRect());
}

// A face pressed in: the face colour darkened by 0.05, with the two rows under the top edge
// shaded by `firstRow` and `secondRow`.
inline void fillSunkFace(PaintContext &ctx, OleColor face, float firstRow, float secondRow) {
    FillRectangle(ctx.surface, ShiftColor(face, -0.05f), ctx.clientRect());
    DrawLine(ctx.surface, 1, 1, ctx.width() - 2, 1, ShiftColor(face, firstRow));
    DrawLine(ctx.surface, 1, 2, ctx.width() - 2, 2, ShiftColor(face, secondRow));
}

// A one-pixel frame `outer` along the edges of the client area and a frame `inner` just inside.
inline void DrawDoubleFrame(PaintContext &ctx, OleColor outer, OleColor inner) {
    DrawFrame(ctx.surface, 0, 0, ctx.width(), ctx.height(), outer);
    DrawFrame(ctx.surface, 1, 1, ctx.width() - 2, ctx.height() - 2, inner);
}

} // namespace vx
