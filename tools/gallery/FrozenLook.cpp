#include "FrozenLook.h"

#include "VxButton.h"

namespace vx {

void FreezeLook(VxButton &button, const ButtonLook &look) {
    button.setAttribute(Qt::WA_TransparentForMouseEvents);
    button.setFocusPolicy(Qt::NoFocus);
    // The second repaint shows the look, so its redrawn signal ends here.
    QObject::connect(&button, &VxButton::redrawn, &button, [&button, look] {
        if (static_cast<const ButtonLook &>(button.state()) != look)
            button.setLook(look);
    });
    button.setLook(look);
}

} // namespace vx
