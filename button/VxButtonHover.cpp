// VxButton's hover tracking and activation: what the interception of the control's window and
// its form's window reports.

#include "VxButtonPrivate.h"

#include "MessageInterception.h"

#include <functional>

namespace vx {

void VxButtonPrivate::setUpInterception() {
    interception = std::make_unique<MessageInterception>(
        std::bind_front(&VxButtonPrivate::interceptedEvent, this));
    interception->interceptWindow(&q);
    interception->interceptWindow(parentWindow);
    interception->watchMessage(&q, QEvent::MouseMove, MessageInterception::kAfter);
    interception->watchMessage(&q, QEvent::Leave, MessageInterception::kAfter);
    // Qt reports the activation of every kind of window alike: no need to ask the form whether
    // it is a multi-document child.
    interception->watchMessage(parentWindow, QEvent::WindowActivate, MessageInterception::kAfter);
    interception->watchMessage(parentWindow, QEvent::WindowDeactivate, MessageInterception::kAfter);
}

void VxButtonPrivate::interceptedEvent([[maybe_unused]] bool before, [[maybe_unused]] bool &handled,
                                       [[maybe_unused]] QWidget *window, QEvent::Type type) {
    switch (type) {
    case QEvent::MouseMove:
        // The first move after an entry; the form has seen its MouseMove by now.
        if (state.mouseInside)
            return;
        state.mouseInside = true;
        if (!state.spaceHeld)
            state.drawingState = DrawingState::Hot;
        q.RedrawButton();
        raiseEvent(&VxButton::MouseEnter);
        return;
    case QEvent::Leave:
        state.mouseInside = false;
        // A held Space keeps the Pressed look.
        if (state.spaceHeld)
            return;
        if (properties.enabled)
            state.drawingState = DrawingState::Normal;
        q.RedrawButton();
        raiseEvent(&VxButton::MouseLeave);
        return;
    case QEvent::WindowActivate:
        state.focusCuesVisible = true;
        q.RedrawButton();
        return;
    case QEvent::WindowDeactivate:
        state.leftButtonHeld = false;
        state.spaceHeld = false;
        state.hasFocus = false;
        state.focusCuesVisible = false;
        state.drawingState = DrawingState::Normal;
        releaseCapture();
        q.RedrawButton();
        return;
    default:
        return;
    }
}

} // namespace vx
