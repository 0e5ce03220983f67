// VxButton's hover tracking and activation: what the interception of the control's window and
// its form's window reports.

#include "VxButton.h"

#include "MessageInterception.h"

#include <functional>

namespace vx {

void VxButton::SetUpInterception() {
    interception_ =
        std::make_unique<MessageInterception>(std::bind_front(&VxButton::zSubclass_Proc, this));
    interception_->InterceptWindow(this);
    interception_->InterceptWindow(parentWindow_);
    interception_->WatchMessage(this, QEvent::MouseMove, MessageInterception::kAfter);
    interception_->WatchMessage(this, QEvent::Leave, MessageInterception::kAfter);
    // Qt reports the activation of every kind of window alike: no need to ask the form whether
    // it is a multi-document child.
    interception_->WatchMessage(parentWindow_, QEvent::WindowActivate, MessageInterception::kAfter);
    interception_->WatchMessage(parentWindow_, QEvent::WindowDeactivate,
                                MessageInterception::kAfter);
}

void VxButton::zSubclass_Proc([[maybe_unused]] bool before, [[maybe_unused]] bool &handled,
                              [[maybe_unused]] QWidget *window, QEvent::Type type) {
    switch (type) {
    case QEvent::MouseMove:
        // The first move after an entry; the form has seen its MouseMove by now.
        if (state_.mouseInside)
            return;
        state_.mouseInside = true;
        if (!state_.spaceHeld)
            state_.drawingState = DrawingState::Hot;
        RedrawButton();
        raiseEvent(&VxButton::MouseEnter);
        return;
    case QEvent::Leave:
        state_.mouseInside = false;
        // A held Space keeps the Pressed look.
        if (state_.spaceHeld)
            return;
        if (properties_.enabled)
            state_.drawingState = DrawingState::Normal;
        RedrawButton();
        raiseEvent(&VxButton::MouseLeave);
        return;
    case QEvent::WindowActivate:
        state_.focusCuesVisible = true;
        RedrawButton();
        return;
    case QEvent::WindowDeactivate:
        state_.leftButtonHeld = false;
        state_.spaceHeld = false;
        state_.hasFocus = false;
        state_.focusCuesVisible = false;
        state_.drawingState = DrawingState::Normal;
        releaseCapture();
        RedrawButton();
        return;
    default:
        return;
    }
}

} // namespace vx
