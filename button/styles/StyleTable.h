#pragma once

#include "paint/Colors.h"
#include "paint/PaintStyle.h"

#include <optional>

namespace vx {

// Everything a `ButtonStyle` value means, in one row: the repaint's part (painter, window
// region, checked look, caption offsets) and what the control takes when the style is set.
// Colours are OLE colours: system colours stay untranslated here, the control translates
// them when it takes them.
struct StyleRow {
    const char *name;
    PaintStyle paint;
    std::optional<OleColor> backColor; // empty: the style keeps the control's own BackColor
    OleColor foreColor;
    bool showFocusRect; // ShowFocusRect's value when the style is set
};

// The row of a style value. Values outside 0 to 14 share one row: no face, the plain
// rectangle, BackColor kept, button text, no focus rectangle.
const StyleRow &StyleRowFor(int buttonStyle);

} // namespace vx
