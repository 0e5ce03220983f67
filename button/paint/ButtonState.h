#pragma once

#include "Rect.h"

#include <cstdint>

namespace vx {

// The look handed to a style painter. A painter draws no face for any other value; what it
// draws over every look (focus marks, rims, corner pixels) still follows.
enum class DrawingState : std::int32_t {
    Normal = 0,
    Hot = 1,     // pointer over the control, button not held
    Pressed = 2, // left button or Space held with the pointer over it; also a checked button
};

// The drawing state and the flags that input, hover tracking and activation set. Flags start
// false.
struct ButtonLook {
    DrawingState drawingState = DrawingState::Normal;
    bool mouseInside = false;
    bool leftButtonHeld = false;
    bool spaceHeld = false;
    bool hasFocus = false;
    bool isDefault = false;        // the container's ambient DisplayAsDefault
    bool focusCuesVisible = false; // the control's window is the active one

    bool operator==(const ButtonLook &) const = default;
};

// What a vxbutton knows about itself beyond its properties: its look, and what the repaint
// keeps for the next one. Read by the painters.
struct ButtonState : ButtonLook {
    // The control's size in whole pixels, as of the last new instance, load or repaint.
    std::int32_t clientWidth = 0;
    std::int32_t clientHeight = 0;
    // Where the last caption pass that was not Pressed put its focus rectangle.
    Rect captionFocusRect;

    bool operator==(const ButtonState &) const = default;
};

} // namespace vx
