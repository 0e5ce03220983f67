#include "FrozenLook.h"

#include "VxButton.h"

namespace vx {

namespace {

bool shows(const ButtonState &state, const Look &look) {
    return state.drawingState == look.drawingState && state.mouseInside == look.mouseInside &&
           state.leftButtonHeld == look.leftButtonHeld && state.hasFocus == look.hasFocus &&
           state.focusCuesVisible == look.focusCuesVisible;
}

void apply(VxButton &button, const Look &look) {
    ButtonState &state = button.state();
    state.drawingState = look.drawingState;
    state.mouseInside = look.mouseInside;
    state.leftButtonHeld = look.leftButtonHeld;
    state.hasFocus = look.hasFocus;
    state.focusCuesVisible = look.focusCuesVisible;
    button.RedrawButton();
}

} // namespace

void FreezeLook(VxButton &button, const Look &look) {
    button.setAttribute(Qt::WA_TransparentForMouseEvents);
    button.setFocusPolicy(Qt::NoFocus);
    // The second repaint shows the look, so its redrawn signal ends here.
    QObject::connect(&button, &VxButton::redrawn, &button, [&button, look] {
        if (!shows(button.state(), look))
            apply(button, look);
    });
    apply(button, look);
}

} // namespace vx
