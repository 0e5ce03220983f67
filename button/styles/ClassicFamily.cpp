#include "ClassicFamily.h"

#include "PainterSupport.h"

namespace vx {

namespace {

constexpr OleColor kBlack = rgb(0, 0, 0);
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
    int focusInset;     // the focus rectangle lies this far inside every side
    bool sunkenChecked; // a checked button has the sunken edge
    bool darkOutline;   // a focused or default button has the dark outline (see paintFocusMarks)
};

constexpr Look kClassic{EDGE_RAISED, EDGE_RAISED, PressedLook::DarkFrames, 4, true, true};
constexpr Look kFlat{BDR_RAISEDINNER, BDR_RAISEDINNER, PressedLook::SunkenBorder, 3, true, false};
constexpr Look kPopUp{0, EDGE_RAISED, PressedLook::SunkenEdge, 4, true, false};
constexpr Look kThinPopUp{0, BDR_RAISEDINNER, PressedLook::SunkenBorder, 3, false, false};

OleColor appWorkspace() { return TranslateColor(systemColor(COLOR_APPWORKSPACE)); }

void paintPressed(PaintContext &ctx, PressedLook look) {
    const int w = ctx.width();
    const int h = ctx.height();
    switch (look) {
    case PressedLook::DarkFrames:
        DrawDoubleFrame(ctx, kBlack, kPressedGrey);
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
// channel, sunken or not, and with the dark outline a solid focus frame.
void paintChecked(PaintContext &ctx, const Look &look, OleColor face) {
    FillRectangle(ctx.surface, ShiftColor(face, 0.02f), ctx.clientRect());
    if (!look.sunkenChecked)
        return;
    DrawEdge(ctx.surface, ctx.clientRect(), EDGE_SUNKEN);
    if (ctx.in.showFocusRect && ctx.in.state.hasFocus && look.darkOutline)
        DrawFrame(ctx.surface, 4, 4, ctx.width() - 7, ctx.height() - 7, appWorkspace());
}

// The marks of a focused or default button: the dotted rectangle only at run time while the
// form is active, and the dark outline (the raised edge moved one pixel in, inside a black
// ring) whenever it is not pressed.
void paintFocusMarks(PaintContext &ctx, const Look &look) {
    const ButtonState &flags = ctx.in.state;
    if (!flags.hasFocus && !flags.isDefault)
        return;
    const int w = ctx.width();
    const int h = ctx.height();
    if (showsFocusRect(ctx) && ctx.in.userMode) {
        const int inset = look.focusInset;
        DrawFocusRect(ctx.surface, {inset, inset, w - inset, h - inset});
    }
    if (ctx.drawingState() != DrawingState::Pressed && look.darkOutline) {
        DrawEdge(ctx.surface, {0, 0, w - 1, h - 1}, EDGE_RAISED);
        DrawFrame(ctx.surface, 0, 0, w - 1, h - 1, appWorkspace());
        DrawFrame(ctx.surface, 0, 0, w, h, kBlack);
    }
}

void paintClassicFamily(PaintContext &ctx, const Look &look) {
    const OleColor face = faceColor(ctx);
    if (ctx.in.checkBoxMode && ctx.in.value) {
        paintChecked(ctx, look, face);
        return;
    }

    paintByState(
        ctx.drawingState(),
        [&] {
            fillShapedFace(ctx, face);
            DrawEdge(ctx.surface, ctx.clientRect(), look.normalEdge);
        },
        [&] {
            FillRectangle(ctx.surface, face, ctx.clientRect());
            DrawEdge(ctx.surface, ctx.clientRect(), look.hotEdge);
        },
        [&] {
            FillRectangle(ctx.surface, face, ctx.clientRect());
            paintPressed(ctx, look.pressed);
        });
    paintFocusMarks(ctx, look);
}

} // namespace

void PaintClassic(PaintContext &ctx) { paintClassicFamily(ctx, kClassic); }
void PaintFlat(PaintContext &ctx) { paintClassicFamily(ctx, kFlat); }
void PaintPopUp(PaintContext &ctx) { paintClassicFamily(ctx, kPopUp); }
void PaintThinPopUp(PaintContext &ctx) { paintClassicFamily(ctx, kThinPopUp); }

} // namespace vx
