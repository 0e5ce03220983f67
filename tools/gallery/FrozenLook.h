#pragma once

#include "paint/ButtonState.h"

namespace vx {

class VxButton;

// Keeps `button` showing `look` for good: the button takes no mouse or focus, and whenever a
// repaint shows another look (input, activation or a property change reset it), the look is
// put back and the button repainted. The button's own pipeline draws every look.
void FreezeLook(VxButton &button, const ButtonLook &look);

} // namespace vx
