#pragma once

#include "VxButton.h"

#include <QPoint>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <deque>
#include <memory>
#include <vector>

class QWindow;

namespace vx::test {

// A shown, active form with vxbuttons side by side, loaded as a program loads them (style
// Classic, which draws a checked button itself, so that the drawing state is the handlers'
// alone), and the events each raises, in order: "Click", "MouseDown(1,0,30,12)",
// "KeyDown(40,0)". The pointer starts on the form, away from the buttons.
//
// Two ways in: through the window system (moveTo, press, ..., keys) as a hand gives input,
// with Qt's focus, enter and leave; or straight to one control (sendMouse, sendKey) as Qt
// delivers an event, for the state tables.
class InteractionBench {
public:
    // tracking: loaded in a running program, with hover tracking; otherwise as in a designer.
    explicit InteractionBench(int buttons = 1, bool tracking = true);
    ~InteractionBench();

    QWidget &form() { return *form_; }
    VxButton &button(int index = 0) const { return *buttons_.at(index); }
    QWindow *window() const;

    // Points in the form: a button's centre, and a point on no button.
    QPoint inside(int index = 0) const;
    QPoint outside() const { return {4, 4}; }

    // The events raised so far by a button, with and without their arguments.
    QStringList &events(int index = 0) { return logs_.at(index); }
    QStringList names(int index = 0) const;
    void clearEvents();

    // Through the window system; points in the form.
    void moveTo(QPoint point);
    void press(QPoint point, Qt::MouseButton button = Qt::LeftButton);
    void release(QPoint point, Qt::MouseButton button = Qt::LeftButton);
    void click(QPoint point, Qt::MouseButton button = Qt::LeftButton);
    void doubleClick(QPoint point);
    // To the focus widget, through the shortcut map first.
    void keyPress(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void keyRelease(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void keyClick(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

    // Straight to a button; local is in the button, the global position follows from it.
    void sendMouse(QEvent::Type type, Qt::MouseButton button, QPointF local, int index = 0);
    void sendKey(QEvent::Type type, Qt::Key key, Qt::KeyboardModifiers modifiers = {},
                 bool autoRepeat = false, int index = 0);

    // Another window takes the activation, and gives it back.
    void deactivate();
    void activate();

private:
    void record(int index);

    std::deque<QStringList> logs_; // the buttons' connections keep pointers to the entries
    std::unique_ptr<QWidget> form_;
    std::unique_ptr<QWidget> other_;
    std::vector<QPointer<VxButton>> buttons_;
};

} // namespace vx::test
