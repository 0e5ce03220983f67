#pragma once

#include "paint/Colors.h"

#include <optional>

namespace vx {

// The colours and focus mark that a `ButtonStyle` brings with it, as OLE colours: system
// colours are left untranslated here, the control translates them when it takes them.
struct StyleColors {
    std::optional<OleColor> backColor; // empty: the style keeps the control's own BackColor
    OleColor foreColor;
    bool showFocusRect;
};

// Styles without colours of their own (13, 14 and any value outside 0 to 14) keep BackColor;
// every style sets ForeColor and ShowFocusRect.
StyleColors styleColors(int buttonStyle);

} // namespace vx
