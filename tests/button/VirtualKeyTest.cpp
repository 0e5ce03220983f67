/*
 * Checks virtualKeyCode, which maps a Qt key plus modifiers to a 16-bit code, against a table of
 * keys. The modifiers matter: Key_Plus gives 107 with the keypad modifier but 187 with Shift, and
 * keypad 5 gives 101. Key_Exclam with Shift gives 49, and Key_unknown gives 0.
 */
#include "VirtualKey.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

struct KeyCase {
    int key;
    Qt::KeyboardModifiers modifiers;
    qint16 code;
};

// Shows the Qt key in hex, so a failing row can be told apart from the others.
void PrintTo(const KeyCase &c, std::ostream *os) { *os << "Qt key 0x" << std::hex << c.key; }

class VirtualKeyCodes : public ::testing::TestWithParam<KeyCase> {};

TEST_P(VirtualKeyCodes, MatchTheKeysOfTheKeyboard) {
    EXPECT_EQ(virtualKeyCode(GetParam().key, GetParam().modifiers), GetParam().code);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, VirtualKeyCodes,
    ::testing::Values(KeyCase{Qt::Key_Return, {}, 13},
                      KeyCase{Qt::Key_Enter, Qt::KeypadModifier, 13},
                      KeyCase{Qt::Key_Space, {}, 32}, KeyCase{Qt::Key_Escape, {}, 27},
                      KeyCase{Qt::Key_Left, {}, 37}, KeyCase{Qt::Key_Down, {}, 40},
                      KeyCase{Qt::Key_A, {}, 65}, KeyCase{Qt::Key_Z, Qt::ShiftModifier, 90},
                      KeyCase{Qt::Key_0, {}, 48}, KeyCase{Qt::Key_Exclam, Qt::ShiftModifier, 49},
                      KeyCase{Qt::Key_5, Qt::KeypadModifier, 101},
                      KeyCase{Qt::Key_Plus, Qt::KeypadModifier, 107},
                      KeyCase{Qt::Key_Plus, Qt::ShiftModifier, 187}, KeyCase{Qt::Key_F1, {}, 112},
                      KeyCase{Qt::Key_F12, {}, 123}, KeyCase{Qt::Key_Shift, Qt::ShiftModifier, 16},
                      KeyCase{Qt::Key_Alt, Qt::AltModifier, 18}, KeyCase{Qt::Key_Delete, {}, 46},
                      KeyCase{Qt::Key_Apostrophe, {}, 222}, KeyCase{Qt::Key_unknown, {}, 0}));

} // namespace
} // namespace vx
