#pragma once

#include "paint/Rect.h"

#include <cstdint>

namespace vx {

// The look handed to a style painter.
enum class DrawingState : std::int32_t {
    Normal = 0,
    Hot = 1,     // pointer over the control, button not held
    Pressed = 2, // left button or Space held with the pointer over it; also a checked button
};

// What a vxbutton knows about itself beyond its properties: set by input handling, hover
// tracking and the repaint, read by the painters. Flags start false, numbers at 0.
struct ButtonState {
    DrawingState drawingState = DrawingState::Normal;
    bool mouseInside = false;
    bool leftButtonHeld = false;
    bool spaceHeld = false;
    bool hasFocus = false;
    bool isDefault = false;        // the container's ambient DisplayAsDefault
    bool focusCuesVisible = false; // the control's window is the active one
    // -1 when text goes out as Unicode (always, here), 0 for the ANSI path.
    std::int32_t ntPlatform = 0;
    // The control's size in whole pixels, as of the last new instance, load or repaint.
    std::int32_t clientWidth = 0;
    std::int32_t clientHeight = 0;
    // Where the last caption pass that was not Pressed put its focus rectangle.
    Rect captionFocusRect;
};

} // namespace vx
