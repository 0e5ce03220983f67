#pragma once

#include "Rect.h"

namespace vx {

class PaintContext;

// A style painter: draws the face on the context's surface (see PaintContext).
using Painter = void (*)(PaintContext &);

// How far a style moves the caption and the picture from where the layout puts them.
struct ContentOffset {
    int picture = 0; // added to the picture's x and y
    Rect caption{};  // added to the caption rectangle's left, top, right and bottom

    bool operator==(const ContentOffset &) const = default;
};

// The caption pass's part of a style.
struct CaptionOffsets {
    ContentOffset normal{};  // any state but Pressed
    ContentOffset pressed{}; // Pressed
    // Whether a pass that is not Pressed stores the caption focus rectangle for the next
    // repaint; a style whose caption stands elsewhere when raised keeps none.
    bool storesFocusRect = true;

    bool operator==(const CaptionOffsets &) const = default;
};

// What the repaint needs to know of a `ButtonStyle`: the style table has one in each row.
struct PaintStyle {
    Painter painter = nullptr; // nullptr paints no face
    // The corner ellipse of the window region, in pixels; 0 is the plain rectangle.
    int regionCorner = 0;
    // A checked button in check-box mode is painted Pressed, unless its style draws a checked
    // look of its own from `Value`.
    bool drawsOwnCheckedLook = false;
    CaptionOffsets caption{};

    bool operator==(const PaintStyle &) const = default;
};

} // namespace vx
