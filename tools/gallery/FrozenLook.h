#pragma once

#include "ButtonState.h"

namespace vx {

class VxButton;

// The drawing state and flags that a frozen button shows.
struct Look {
    DrawingState drawingState = DrawingState::Normal;
    bool mouseInside = false;
    bool leftButtonHeld = false;
    bool hasFocus = false;
    bool focusCuesVisible = false;
};

// Keeps `button` showing `look` for good: the button takes no mouse or focus, and whenever a
// repaint shows another state (input, activation or a property change reset it), the look is
// put back and the button repainted. The button's own pipeline draws every look.
void FreezeLook(VxButton &button, const Look &look);

} // namespace vx
