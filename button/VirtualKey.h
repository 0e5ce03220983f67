#pragma once

#include <QtCore/qnamespace.h>

namespace vx {

// The virtual-key code that the control's key events carry for a Qt key: 13 Enter, 32 Space,
// 37 to 40 the arrows, 65 to 90 the letters, 112 on the function keys, and so on. Punctuation
// and shifted symbols give the code of their key on a US keyboard; a key without a code gives 0.
qint16 virtualKeyCode(int key, Qt::KeyboardModifiers modifiers);

} // namespace vx
