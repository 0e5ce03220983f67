#include "ClassicFamily.h"

#include "ButtonStyle.h"
#include "paint/Primitives.h"

namespace vx {

namespace {

constexpr OleColor kBlack = rgb(0, 0, 0);
constexpr OleColor kWhite = rgb(255, 255, 255);
constexpr OleColor kPressedGrey = rgb(172, 168, 153);

enum class PressedLook {
    DarkFrames,   // a grey frame inside a black one
    SunkenBorder, // one pixel, grey at the left and top, white at the right and bottom
    SunkenEdge,   // the full sunken 3-D edge
};

// What sets the four styles apart. An edge of 0 draws no edge.
struct Look {
    int normalEdge;
    int hotEdge;
    PressedLook pressed;
    int focusInset; // the focus rectangle lies this far inside every side
};

constexpr Look kClassic{EDGE_RAISED, EDGE_RAISED, PressedLook::DarkFrames, 4};
constexpr Look kFlat{BDR_RAISEDINNER, BDR_RAISEDINNER, PressedLook::SunkenBorder, 3};
constexpr Look kPopUp{0, EDGE_RAISED, PressedLook::SunkenEdge, 4};
constexpr Look kThinPopUp{0, BDR_RAISEDINNER, PressedLook::SunkenBorder, 3};

const Look &lookOf(ButtonStyle style) {
    switch (style) {
    case ButtonStyle::Flat:
        return kFlat;
    case ButtonStyle::PopUp:
        return kPopUp;
    case ButtonStyle::ThinPopUp:
        return kThinPopUp;
    default:
        return kClassic;
    }
}

OleColor appWorkspace() { return TranslateColor(systemColor(COLOR_APPWORKSPACE)); }

void paintPressed(PaintContext &ctx, PressedLook look) {
    const int w = ctx.width();
    const int h = ctx.height();
    switch (look) {
    case PressedLook::DarkFrames:
        DrawFrame(ctx.surface, 1, 1, w - 2, h - 2, kPressedGrey);
        DrawFrame(ctx.surface, 0, 0, w, h, kBlack);
        break;
    case PressedLook::SunkenBorder:
        // The grey frame is one pixel larger: it covers the white one at the left and top, and
        // its right and bottom sides fall off the surface.
        DrawFrame(ctx.surface, 0, 0, w, h, kWhite);
        DrawFrame(ctx.surface, 0, 0, w + 1, h + 1, TranslateColor(systemColor(COLOR_GRAYTEXT)));
        break;
    case PressedLook::SunkenEdge:
        DrawEdge(ctx.surface, ctx.clientRect(), EDGE_SUNKEN);
        break;
    }
}

// A checked button in check-box mode, whatever the drawing state: a face lightened by 5 per
// channel, sunken except in ThinPopUp, and Classic's solid focus frame.
void paintChecked(PaintContext &ctx, ButtonStyle style, OleColor face) {
    FillRectangle(ctx.surface, ShiftColor(face, 0.02f), ctx.clientRect());
    if (style == ButtonStyle::ThinPopUp)
        return;
    DrawEdge(ctx.surface, ctx.clientRect(), EDGE_SUNKEN);
    if (ctx.in.showFocusRect && ctx.in.state.hasFocus && style == ButtonStyle::Classic)
        DrawFrame(ctx.surface, 4, 4, ctx.width() - 7, ctx.height() - 7, appWorkspace());
}

// The marks of a focused or default button: the dotted rectangle only at run time while the
// form is active, and Classic's dark outline (the raised edge moved one pixel in, inside a
// black ring) whenever it is not pressed.
void paintFocusMarks(PaintContext &ctx, ButtonStyle style, const Look &look) {
    const ButtonState &flags = ctx.in.state;
    if (!flags.hasFocus && !flags.isDefault)
        return;
    const int w = ctx.width();
    const int h = ctx.height();
    if (ctx.in.showFocusRect && ctx.in.userMode && flags.focusCuesVisible) {
        const int inset = look.focusInset;
        DrawFocusRect(ctx.surface, {inset, inset, w - inset, h - inset});
    }
    if (ctx.drawingState() != DrawingState::Pressed && style == ButtonStyle::Classic) {
        DrawEdge(ctx.surface, {0, 0, w - 1, h - 1}, EDGE_RAISED);
        DrawFrame(ctx.surface, 0, 0, w - 1, h - 1, appWorkspace());
        DrawFrame(ctx.surface, 0, 0, w, h, kBlack);
    }
}

} // namespace

void PaintClassicFamily(PaintContext &ctx) {
    ctx.refreshClientSize();
    const auto style = static_cast<ButtonStyle>(ctx.in.buttonStyle);
    const Look &look = lookOf(style);
    const OleColor face = TranslateColor(ctx.in.backColor);

    if (ctx.in.checkBoxMode && ctx.in.value) {
        paintChecked(ctx, style, face);
        return;
    }

    switch (ctx.drawingState()) {
    case DrawingState::Normal:
        ctx.setButtonRegion();
        FillRectangle(ctx.surface, face, ctx.clientRect());
        DrawEdge(ctx.surface, ctx.clientRect(), look.normalEdge);
        break;
    case DrawingState::Hot:
        FillRectangle(ctx.surface, face, ctx.clientRect());
        DrawEdge(ctx.surface, ctx.clientRect(), look.hotEdge);
        break;
    case DrawingState::Pressed:
        FillRectangle(ctx.surface, face, ctx.clientRect());
        paintPressed(ctx, look.pressed);
        break;
    default: // any other state value paints no face; the marks still follow
        break;
    }
    paintFocusMarks(ctx, style, look);
}

} // namespace vx
