#pragma once

// Not installed: the library's own sources and the tests built in the tree include it.

#include "VxButton.h"

#include <QAccessible>
#include <QString>
#include <memory>

namespace vx {

class MessageInterception;
class Surface;

// A VxButton's state (properties, flags and drawing state, surface, host, interception) and
// the helpers that work on it: the handlers of its input, hover tracking, access keys, region
// and accessibility. The widget makes one with itself and forwards Qt's events here.
class VxButtonPrivate {
public:
    explicit VxButtonPrivate(VxButton &button);
    ~VxButtonPrivate();

    VxButtonPrivate(const VxButtonPrivate &) = delete;
    VxButtonPrivate &operator=(const VxButtonPrivate &) = delete;

    static VxButtonPrivate &get(VxButton &button) { return *button.d_; }
    static const VxButtonPrivate &get(const VxButton &button) { return *button.d_; }

    void applyStyleColors();
    void setButtonRegion();
    void setAccessKeys();
    // The size changed (also run by load, ForeColor and a cleared Picture): region, repaint.
    void resize();
    void ambientChanged(const QString &name);
    // Installs the accessibility interface (once per program) and announces this control's
    // changes after each repaint.
    void setUpAccessibility();
    // Whether a colour from Qt's property system is valid; warns naming `property` if not.
    bool acceptColor(const QString &property, const QColor &color) const;
    // Tells assistive tools what changed since the last call: the name, and the pressed,
    // checkable, checked and default-button states.
    void announceAccessibleChanges();

    // Whether a point of the control (in pixels) is on the button: strictly inside the client
    // rectangle, 0 < x < ScaleWidth and 0 < y < ScaleHeight, and inside the window region.
    // Press, move and release all ask it.
    bool hitButton(float x, float y) const;

    // The handlers of the control's input; button, shift, x and y as in the events.
    void handleMouseDown(qint16 button, qint16 shift, float x, float y);
    void handleMouseMove(qint16 button, qint16 shift, float x, float y);
    void handleMouseUp(qint16 button, qint16 shift, float x, float y);
    void handleDblClick();
    // A repeat is a key held down; Space toggles Value once per press.
    void handleKeyDown(qint16 keyCode, qint16 shift, bool repeat);
    void handleKeyUp(qint16 keyCode, qint16 shift);
    void handleAccessKey(int keyAscii);
    void handleGotFocus();
    void handleLostFocus();

    // Hover tracking and activation: the control's window and its form's window.
    void setUpInterception();
    // Called by the interception after `window` (the control's or its form's) has handled an
    // event of `type`: the control's MouseMove (the first one after an entry draws the control
    // Hot and raises MouseEnter) and Leave, the form's WindowActivate and WindowDeactivate. It
    // never handles an event itself: `handled` stays false.
    void interceptedEvent(bool before, bool &handled, QWidget *window, QEvent::Type type);
    void captureMouse();
    void releaseCapture();

    // Emits an event of the control; false when a handler of it deleted the control (and with
    // it this object).
    template <typename... Args, typename... Values>
    bool raiseEvent(void (VxButton::*event)(Args...), Values... values) {
        const QPointer<VxButton> alive(&q);
        (q.*event)(values...);
        return !alive.isNull();
    }

    void takeClientSize();
    // The surface's scale: the screen's device pixel ratio, a fraction rounded up (Qt scales
    // that surface down when it shows it).
    int paintScale() const;
    void setSurfaceTextColor(OleColor color);
    void applyMousePointer();

    VxButton &q;

    ButtonProperties properties;
    ButtonState state;
    QString accessKeys;
    QAccessible::State announcedStates;
    QString announcedName;
    int accessKeyShortcut = 0; // Qt's id of the grabbed Alt+key, 0 for none

    std::unique_ptr<Surface> surface;
    std::unique_ptr<ControlSite> site;

    struct MouseArgs {
        qint16 button = 0;
        qint16 shift = 0;
        float x = 0;
        float y = 0;
    };
    MouseArgs savedMouseDown;         // replayed by a double click
    bool swallowSpaceRelease = false; // Alt+Space is the window menu's key, up and down
    bool repaintPending = false;      // a repaint asked for while hidden
    QPointer<QWidget> parentWindow;   // the form, as of loading
    std::unique_ptr<MessageInterception> interception;
};

} // namespace vx
