// VxButton's input: Qt's mouse, key, focus and shortcut events turned into the control's
// handlers, which set the flags and the drawing state, repaint and raise the events.

#include "VxButton.h"

#include "VirtualKey.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QShortcutEvent>
#include <QtMath>
#include <utility>

namespace vx {

namespace {

constexpr qint16 kLeftButton = 1;
constexpr qint16 kAltAlone = 4;
constexpr qint16 kEnterKey = 13;
constexpr qint16 kEscapeKey = 27;
constexpr qint16 kSpaceKey = 32;
constexpr qint16 kLeftKey = 37;
constexpr qint16 kUpKey = 38;
constexpr qint16 kRightKey = 39;
constexpr qint16 kDownKey = 40;

// button: 1 left, 2 right, 4 middle; other buttons are not reported to the control.
qint16 buttonMask(Qt::MouseButtons buttons) {
    return static_cast<qint16>((buttons & Qt::LeftButton ? 1 : 0) |
                               (buttons & Qt::RightButton ? 2 : 0) |
                               (buttons & Qt::MiddleButton ? 4 : 0));
}

// shift: 1 Shift, 2 Ctrl, 4 Alt.
qint16 shiftMask(Qt::KeyboardModifiers modifiers) {
    return static_cast<qint16>((modifiers & Qt::ShiftModifier ? 1 : 0) |
                               (modifiers & Qt::ControlModifier ? 2 : 0) |
                               (modifiers & Qt::AltModifier ? 4 : 0));
}

// The character code of an access key: the mnemonic letter, or 13 and 27 for the Enter and Esc
// of a default or cancel button.
int accessKeyCode(const QKeySequence &sequence) {
    const int key = sequence.isEmpty() ? 0 : sequence[0].key();
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return kEnterKey;
    case Qt::Key_Escape:
        return kEscapeKey;
    default:
        return key;
    }
}

bool isPlainEnter(const QKeyEvent &key) {
    return (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) &&
           (key.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

} // namespace

bool VxButton::event(QEvent *event) {
    switch (event->type()) {
    case QEvent::Shortcut:
        HandleAccessKey(accessKeyCode(static_cast<QShortcutEvent *>(event)->key()));
        return true;
    case QEvent::ShortcutOverride:
        // The focused control takes its Enter before a default button of the container does.
        if (isPlainEnter(*static_cast<QKeyEvent *>(event))) {
            event->accept();
            return true;
        }
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void VxButton::mousePressEvent(QMouseEvent *event) {
    if (const qint16 button = buttonMask(event->button()))
        HandleMouseDown(button, shiftMask(event->modifiers()),
                        static_cast<float>(event->position().x()),
                        static_cast<float>(event->position().y()));
}

void VxButton::mouseMoveEvent(QMouseEvent *event) {
    HandleMouseMove(buttonMask(event->buttons()), shiftMask(event->modifiers()),
                    static_cast<float>(event->position().x()),
                    static_cast<float>(event->position().y()));
}

void VxButton::mouseReleaseEvent(QMouseEvent *event) {
    const qint16 button = buttonMask(event->button());
    if (!button)
        return;
    const QPointer<VxButton> alive(this);
    HandleMouseUp(button, shiftMask(event->modifiers()), static_cast<float>(event->position().x()),
                  static_cast<float>(event->position().y()));
    // The capture of a double click or a held Space ends with the last button.
    if (alive && buttonMask(event->buttons()) == 0)
        releaseCapture();
}

void VxButton::mouseDoubleClickEvent(QMouseEvent *event) {
    if (buttonMask(event->button()))
        HandleDblClick();
}

void VxButton::keyPressEvent(QKeyEvent *event) {
    const qint16 shift = shiftMask(event->modifiers());
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat())
        swallowSpaceRelease_ = shift == kAltAlone;
    HandleKeyDown(virtualKeyCode(event->key(), event->modifiers()), shift, event->isAutoRepeat());
}

void VxButton::keyReleaseEvent(QKeyEvent *event) {
    // A held key repeats as release and press pairs: the key is still down.
    if (event->isAutoRepeat())
        return;
    if (event->key() == Qt::Key_Space && std::exchange(swallowSpaceRelease_, false))
        return;
    HandleKeyUp(virtualKeyCode(event->key(), event->modifiers()), shiftMask(event->modifiers()));
}

void VxButton::focusInEvent(QFocusEvent *) { HandleGotFocus(); }

void VxButton::focusOutEvent(QFocusEvent *event) {
    // Switching windows is the form's deactivation, which the interception reports; only the
    // capture must not outlive the window's activation.
    if (event->reason() == Qt::ActiveWindowFocusReason) {
        releaseCapture();
        return;
    }
    HandleLostFocus();
}

void VxButton::showEvent(QShowEvent *event) {
    if (repaintPending_)
        RedrawButton();
    QWidget::showEvent(event);
}

void VxButton::hideEvent(QHideEvent *event) {
    releaseCapture();
    QWidget::hideEvent(event);
}

void VxButton::changeEvent(QEvent *event) {
    if (event->type() == QEvent::EnabledChange && !isEnabled())
        releaseCapture();
    QWidget::changeEvent(event);
}

bool VxButton::hitButton(float x, float y) const {
    if (!(0 < x && x < ScaleWidth() && 0 < y && y < ScaleHeight()))
        return false;
    const QRegion shape = mask();
    return shape.isEmpty() || shape.contains(QPoint(qFloor(x), qFloor(y)));
}

void VxButton::HandleMouseDown(qint16 button, qint16 shift, float x, float y) {
    savedMouseDown_ = {button, shift, x, y};
    if (button != kLeftButton)
        return;
    state_.hasFocus = true;
    state_.leftButtonHeld = true;
    if (state_.mouseInside && hitButton(x, y))
        state_.drawingState = DrawingState::Pressed;
    RedrawButton();
    raiseEvent(&VxButton::MouseDown, button, shift, x, y);
}

void VxButton::HandleMouseMove(qint16 button, qint16 shift, float x, float y) {
    // Also true on every move while the control holds the capture and the pointer is elsewhere.
    if (!hitButton(x, y)) {
        state_.mouseInside = false;
        if (!raiseEvent(&VxButton::MouseLeave))
            return;
    }
    if (state_.mouseInside) {
        if (state_.leftButtonHeld)
            state_.drawingState = DrawingState::Pressed;
        else if (!state_.spaceHeld)
            state_.drawingState = DrawingState::Hot;
        RedrawButton();
    }
    raiseEvent(&VxButton::MouseMove, button, shift, x, y);
}

void VxButton::HandleMouseUp(qint16 button, qint16 shift, float x, float y) {
    // The drawing state stays: the button is drawn as it was while the Click handler runs.
    if (button == kLeftButton) {
        state_.leftButtonHeld = false;
        if (hitButton(x, y)) {
            if (properties_.checkBoxMode)
                properties_.value = !properties_.value;
            RedrawButton();
            if (!raiseEvent(&VxButton::Click))
                return;
        }
    }
    raiseEvent(&VxButton::MouseUp, button, shift, x, y);
}

void VxButton::HandleDblClick() {
    const MouseArgs saved = savedMouseDown_;
    if (saved.button != kLeftButton)
        return;
    captureMouse();
    state_.drawingState = DrawingState::Pressed;
    RedrawButton();
    const QPointer<VxButton> alive(this);
    HandleMouseDown(saved.button, saved.shift, saved.x, saved.y);
    if (alive)
        raiseEvent(&VxButton::DblClick);
}

void VxButton::HandleKeyDown(qint16 keyCode, qint16 shift, bool repeat) {
    switch (keyCode) {
    case kEnterKey:
        if (!raiseEvent(&VxButton::Click))
            return;
        break;
    case kSpaceKey:
        if (!state_.leftButtonHeld) {
            if (shift == kAltAlone)
                return;
            state_.spaceHeld = true;
            if (properties_.checkBoxMode) {
                if (!repeat) {
                    properties_.value = !properties_.value;
                    RedrawButton();
                }
            } else if (state_.drawingState != DrawingState::Pressed) {
                state_.drawingState = DrawingState::Pressed;
                RedrawButton();
            }
        }
        if (QWidget::mouseGrabber() != this)
            captureMouse();
        break;
    case kLeftKey:
    case kUpKey:
        focusNextPrevChild(false);
        break;
    case kRightKey:
    case kDownKey:
        focusNextPrevChild(true);
        break;
    default:
        break;
    }
    raiseEvent(&VxButton::KeyDown, keyCode, shift);
}

void VxButton::HandleKeyUp(qint16 keyCode, qint16 shift) {
    if (keyCode != kSpaceKey)
        return;
    // Whether or not the control saw the press, the release clicks.
    if (state_.mouseInside && state_.leftButtonHeld) {
        state_.drawingState = DrawingState::Pressed;
        RedrawButton();
    } else {
        state_.drawingState = state_.mouseInside ? DrawingState::Hot : DrawingState::Normal;
        RedrawButton();
        if (!raiseEvent(&VxButton::Click))
            return;
    }
    // The capture taken by the press ends here; a capture lost meanwhile is not taken again.
    releaseCapture();
    if (!raiseEvent(&VxButton::KeyUp, keyCode, shift))
        return;
    state_.spaceHeld = false;
    state_.leftButtonHeld = false;
}

void VxButton::HandleAccessKey(int keyAscii) {
    if (!properties_.enabled)
        return;
    if (state_.spaceHeld) {
        state_.spaceHeld = false;
        state_.leftButtonHeld = false;
    }
    if (properties_.checkBoxMode) {
        if (keyAscii == kEscapeKey || keyAscii == kEnterKey)
            return;
        properties_.value = !properties_.value;
        if (!properties_.value)
            state_.drawingState = DrawingState::Normal;
        RedrawButton();
    }
    // Pending events first, so that the new look is on screen while the Click handler runs.
    const QPointer<VxButton> alive(this);
    QCoreApplication::processEvents();
    if (alive)
        raiseEvent(&VxButton::Click);
}

void VxButton::click() { HandleAccessKey(0); }

void VxButton::HandleGotFocus() {
    state_.hasFocus = true;
    RedrawButton();
}

void VxButton::HandleLostFocus() {
    state_.hasFocus = false;
    state_.leftButtonHeld = false;
    state_.spaceHeld = false;
    state_.drawingState = state_.mouseInside ? DrawingState::Hot : DrawingState::Normal;
    // Without the flags, nothing would end a capture taken by Space.
    releaseCapture();
    RedrawButton();
}

void VxButton::captureMouse() { grabMouse(); }

void VxButton::releaseCapture() {
    if (QWidget::mouseGrabber() == this)
        releaseMouse();
}

} // namespace vx
