// VxButton's input: Qt's mouse, key, focus and shortcut events turned into the control's
// handlers, which set the flags and the drawing state, repaint and raise the events.

#include "VxButtonPrivate.h"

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
        d_->handleAccessKey(accessKeyCode(static_cast<QShortcutEvent *>(event)->key()));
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
        d_->handleMouseDown(button, shiftMask(event->modifiers()),
                            static_cast<float>(event->position().x()),
                            static_cast<float>(event->position().y()));
}

void VxButton::mouseMoveEvent(QMouseEvent *event) {
    d_->handleMouseMove(buttonMask(event->buttons()), shiftMask(event->modifiers()),
                        static_cast<float>(event->position().x()),
                        static_cast<float>(event->position().y()));
}

void VxButton::mouseReleaseEvent(QMouseEvent *event) {
    const qint16 button = buttonMask(event->button());
    if (!button)
        return;
    const QPointer<VxButton> alive(this);
    d_->handleMouseUp(button, shiftMask(event->modifiers()),
                      static_cast<float>(event->position().x()),
                      static_cast<float>(event->position().y()));
    // The capture of a double click or a held Space ends with the last button.
    if (alive && buttonMask(event->buttons()) == 0)
        d_->releaseCapture();
}

void VxButton::mouseDoubleClickEvent(QMouseEvent *event) {
    if (buttonMask(event->button()))
        d_->handleDblClick();
}

void VxButton::keyPressEvent(QKeyEvent *event) {
    const qint16 shift = shiftMask(event->modifiers());
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat())
        d_->swallowSpaceRelease = shift == kAltAlone;
    d_->handleKeyDown(virtualKeyCode(event->key(), event->modifiers()), shift,
                      event->isAutoRepeat());
}

void VxButton::keyReleaseEvent(QKeyEvent *event) {
    // A held key repeats as release and press pairs: the key is still down.
    if (event->isAutoRepeat())
        return;
    if (event->key() == Qt::Key_Space && std::exchange(d_->swallowSpaceRelease, false))
        return;
    d_->handleKeyUp(virtualKeyCode(event->key(), event->modifiers()),
                    shiftMask(event->modifiers()));
}

void VxButton::focusInEvent(QFocusEvent *) { d_->handleGotFocus(); }

void VxButton::focusOutEvent(QFocusEvent *event) {
    // Switching windows is the form's deactivation, which the interception reports; only the
    // capture must not outlive the window's activation.
    if (event->reason() == Qt::ActiveWindowFocusReason) {
        d_->releaseCapture();
        return;
    }
    d_->handleLostFocus();
}

void VxButton::showEvent(QShowEvent *event) {
    if (d_->repaintPending)
        RedrawButton();
    QWidget::showEvent(event);
}

void VxButton::hideEvent(QHideEvent *event) {
    d_->releaseCapture();
    QWidget::hideEvent(event);
}

void VxButton::changeEvent(QEvent *event) {
    if (event->type() == QEvent::EnabledChange && !isEnabled())
        d_->releaseCapture();
    QWidget::changeEvent(event);
}

bool VxButtonPrivate::hitButton(float x, float y) const {
    if (!(0 < x && x < q.ScaleWidth() && 0 < y && y < q.ScaleHeight()))
        return false;
    const QRegion shape = q.mask();
    return shape.isEmpty() || shape.contains(QPoint(qFloor(x), qFloor(y)));
}

void VxButtonPrivate::handleMouseDown(qint16 button, qint16 shift, float x, float y) {
    savedMouseDown = {button, shift, x, y};
    if (button != kLeftButton)
        return;
    state.hasFocus = true;
    state.leftButtonHeld = true;
    if (state.mouseInside && hitButton(x, y))
        state.drawingState = DrawingState::Pressed;
    q.RedrawButton();
    raiseEvent(&VxButton::MouseDown, button, shift, x, y);
}

void VxButtonPrivate::handleMouseMove(qint16 button, qint16 shift, float x, float y) {
    // Also true on every move while the control holds the capture and the pointer is elsewhere.
    if (!hitButton(x, y)) {
        state.mouseInside = false;
        if (!raiseEvent(&VxButton::MouseLeave))
            return;
    }
    if (state.mouseInside) {
        if (state.leftButtonHeld)
            state.drawingState = DrawingState::Pressed;
        else if (!state.spaceHeld)
            state.drawingState = DrawingState::Hot;
        q.RedrawButton();
    }
    raiseEvent(&VxButton::MouseMove, button, shift, x, y);
}

void VxButtonPrivate::handleMouseUp(qint16 button, qint16 shift, float x, float y) {
    // The drawing state stays: the button is drawn as it was while the Click handler runs.
    if (button == kLeftButton) {
        state.leftButtonHeld = false;
        if (hitButton(x, y)) {
            if (properties.checkBoxMode)
                properties.value = !properties.value;
            q.RedrawButton();
            if (!raiseEvent(&VxButton::Click))
                return;
        }
    }
    raiseEvent(&VxButton::MouseUp, button, shift, x, y);
}

void VxButtonPrivate::handleDblClick() {
    const MouseArgs saved = savedMouseDown;
    if (saved.button != kLeftButton)
        return;
    captureMouse();
    state.drawingState = DrawingState::Pressed;
    q.RedrawButton();
    const QPointer<VxButton> alive(&q);
    handleMouseDown(saved.button, saved.shift, saved.x, saved.y);
    if (alive)
        raiseEvent(&VxButton::DblClick);
}

void VxButtonPrivate::handleKeyDown(qint16 keyCode, qint16 shift, bool repeat) {
    switch (keyCode) {
    case kEnterKey:
        if (!raiseEvent(&VxButton::Click))
            return;
        break;
    case kSpaceKey:
        if (!state.leftButtonHeld) {
            if (shift == kAltAlone)
                return;
            state.spaceHeld = true;
            if (properties.checkBoxMode) {
                if (!repeat) {
                    properties.value = !properties.value;
                    q.RedrawButton();
                }
            } else if (state.drawingState != DrawingState::Pressed) {
                state.drawingState = DrawingState::Pressed;
                q.RedrawButton();
            }
        }
        if (QWidget::mouseGrabber() != &q)
            captureMouse();
        break;
    case kLeftKey:
    case kUpKey:
        q.focusNextPrevChild(false);
        break;
    case kRightKey:
    case kDownKey:
        q.focusNextPrevChild(true);
        break;
    default:
        break;
    }
    raiseEvent(&VxButton::KeyDown, keyCode, shift);
}

void VxButtonPrivate::handleKeyUp(qint16 keyCode, qint16 shift) {
    if (keyCode != kSpaceKey)
        return;
    // Whether or not the control saw the press, the release clicks.
    if (state.mouseInside && state.leftButtonHeld) {
        state.drawingState = DrawingState::Pressed;
        q.RedrawButton();
    } else {
        state.drawingState = state.mouseInside ? DrawingState::Hot : DrawingState::Normal;
        q.RedrawButton();
        if (!raiseEvent(&VxButton::Click))
            return;
    }
    // The capture taken by the press ends here; a capture lost meanwhile is not taken again.
    releaseCapture();
    if (!raiseEvent(&VxButton::KeyUp, keyCode, shift))
        return;
    state.spaceHeld = false;
    state.leftButtonHeld = false;
}

void VxButtonPrivate::handleAccessKey(int keyAscii) {
    if (!properties.enabled)
        return;
    if (state.spaceHeld) {
        state.spaceHeld = false;
        state.leftButtonHeld = false;
    }
    if (properties.checkBoxMode) {
        if (keyAscii == kEscapeKey || keyAscii == kEnterKey)
            return;
        properties.value = !properties.value;
        if (!properties.value)
            state.drawingState = DrawingState::Normal;
        q.RedrawButton();
    }
    // Pending events first, so that the new look is on screen while the Click handler runs.
    const QPointer<VxButton> alive(&q);
    QCoreApplication::processEvents();
    if (alive)
        raiseEvent(&VxButton::Click);
}

void VxButton::click() { d_->handleAccessKey(0); }

void VxButtonPrivate::handleGotFocus() {
    state.hasFocus = true;
    q.RedrawButton();
}

void VxButtonPrivate::handleLostFocus() {
    state.hasFocus = false;
    state.leftButtonHeld = false;
    state.spaceHeld = false;
    state.drawingState = state.mouseInside ? DrawingState::Hot : DrawingState::Normal;
    // Without the flags, nothing would end a capture taken by Space.
    releaseCapture();
    q.RedrawButton();
}

void VxButtonPrivate::captureMouse() { q.grabMouse(); }

void VxButtonPrivate::releaseCapture() {
    if (QWidget::mouseGrabber() == &q)
        q.releaseMouse();
}

} // namespace vx
