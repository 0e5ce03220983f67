#pragma once

#include "VxButtonPrivate.h"

namespace vx::test {

// The tests' way to a control's internals: its flags and drawing state to set up a case, and
// its hit test.
struct VxButtonAccess {
    static ButtonState &state(VxButton &button) { return VxButtonPrivate::get(button).state; }
    static bool hitButton(const VxButton &button, float x, float y) {
        return VxButtonPrivate::get(button).hitButton(x, y);
    }
};

inline ButtonState &stateOf(VxButton &button) { return VxButtonAccess::state(button); }

} // namespace vx::test
