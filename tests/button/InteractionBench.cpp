/*
 * Sets up a shown, active form of vxbuttons in one row, plus a second window that exists only to
 * take the activation away. It records every button's signals as text in one log per button, and
 * drives input either through the window system with QTest or straight to one control with
 * sendEvent. The constructor's order matters: each button gets its geometry and its site's user
 * mode before load, and record connects it once its log exists. Only then is the form shown and
 * awaited as exposed and active, the pointer parked away from the buttons and the logs cleared, so
 * each test starts from empty logs.
 */
#include "InteractionBench.h"

#include "ParentSite.h"
#include "PropertyBag.h"

#include <QApplication>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

namespace vx::test {

namespace {

// Layout numbers: button i sits at x = 20 + i * 70 and y = 30, 60 wide and 24 high, so button 1
// spans x 90 to 149.
constexpr QSize kButtonSize(60, 24);
constexpr int kLeft = 20;
constexpr int kGap = 10;
constexpr int kTop = 30;

QString arguments(std::initializer_list<double> values) {
    QStringList text;
    for (const double value : values)
        text << QString::number(value);
    return text.join(QLatin1Char(','));
}

bool waitForActive(QWidget &widget) {
    widget.activateWindow();
    return QTest::qWaitFor([&] { return widget.isActiveWindow(); });
}

} // namespace

InteractionBench::InteractionBench(int buttons, bool tracking)
    : form_(std::make_unique<QWidget>()), other_(std::make_unique<QWidget>()) {
    // The form's width is both margins plus 70 per button, gap included: two buttons give 20 + 140
    // + 20 = 180; the height is fixed at 100.
    form_->resize(kLeft + buttons * (kButtonSize.width() + kGap) + kLeft, 100);
    PropertyBag saved;
    saved.writeInt(QStringLiteral("ButtonStyle"), 0, 1);
    for (int index = 0; index < buttons; ++index) {
        // Parented to the form, so the form's destruction deletes it.
        auto *button = new VxButton(form_.get());
        // Names start at vxbutton1 for index 0.
        button->setObjectName(QStringLiteral("vxbutton%1").arg(index + 1));
        button->setGeometry(
            QRect(QPoint(kLeft + index * (kButtonSize.width() + kGap), kTop), kButtonSize));
        // A dynamic_cast to a reference throws std::bad_cast when the site is not a ParentSite;
        // the user mode is chosen before load and before the form is shown.
        dynamic_cast<ParentSite &>(button->site()).setUserMode(tracking);
        button->load(saved);
        buttons_.emplace_back(button);
        logs_.emplace_back();
        // Called after the log's emplace_back, so logs_.at(index) exists for record to point at.
        record(index);
    }
    form_->show();
    // EXPECT rather than ASSERT, since gtest's ASSERT macros can only return from a void function;
    // a failure is reported and setup goes on.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
    EXPECT_TRUE(waitForActive(*form_));
    // Parks the pointer at outside() so no button starts hovered, then drops whatever the setup
    // raised.
    moveTo(outside());
    clearEvents();
}

InteractionBench::~InteractionBench() {
    // The pointer leaves the form where the next bench starts.
    if (form_ && window())
        moveTo(outside());
}

QWindow *InteractionBench::window() const { return form_->windowHandle(); }

// The centre uses QRect's integer rounding: button 0 covers x 20 to 79 and y 30 to 53, giving (49,
// 41).
QPoint InteractionBench::inside(int index) const {
    return QRect(QPoint(kLeft + index * (kButtonSize.width() + kGap), kTop), kButtonSize).center();
}

QStringList InteractionBench::names(int index) const {
    QStringList names = logs_.at(index);
    // Strips from the first '(' to the end: "MouseDown(1,0,30,12)" becomes "MouseDown", and names
    // without arguments stay as they are.
    names.replaceInStrings(QRegularExpression(QStringLiteral("\\(.*\\)$")), QString());
    return names;
}

void InteractionBench::clearEvents() {
    for (QStringList &log : logs_)
        log.clear();
}

void InteractionBench::record(int index) {
    VxButton *control = buttons_.at(index);
    QStringList *log = &logs_.at(index);
    // Each factory bakes the event's name and the log pointer into a handler; the pointer stays
    // valid because logs_ is a deque that only grows at its end.
    const auto plain = [=](const char *name) { return [=] { *log << QLatin1String(name); }; };
    const auto mouse = [=](const char *name) {
        // Arguments become comma-separated numbers in QString::number's default form, so whole
        // coordinates print as 30, not 30.0.
        return [=](qint16 button, qint16 shift, float x, float y) {
            *log << QStringLiteral("%1(%2)").arg(QLatin1String(name),
                                                 arguments({double(button), double(shift), x, y}));
        };
    };
    const auto key = [=](const char *name) {
        return [=](qint16 keyCode, qint16 shift) {
            *log << QStringLiteral("%1(%2)").arg(QLatin1String(name),
                                                 arguments({double(keyCode), double(shift)}));
        };
    };
    QObject::connect(control, &VxButton::Click, plain("Click"));
    QObject::connect(control, &VxButton::DblClick, plain("DblClick"));
    QObject::connect(control, &VxButton::MouseEnter, plain("MouseEnter"));
    QObject::connect(control, &VxButton::MouseLeave, plain("MouseLeave"));
    QObject::connect(control, &VxButton::MouseMove, mouse("MouseMove"));
    QObject::connect(control, &VxButton::MouseUp, mouse("MouseUp"));
    QObject::connect(control, &VxButton::MouseDown, mouse("MouseDown"));
    QObject::connect(control, &VxButton::KeyDown, key("KeyDown"));
    QObject::connect(control, &VxButton::KeyUp, key("KeyUp"));
    QObject::connect(control, &VxButton::KeyPress, plain("KeyPress"));
}

// These go to the form's QWindow in form coordinates, so Qt does its own hit testing, enter and
// leave, as real input would.
void InteractionBench::moveTo(QPoint point) { QTest::mouseMove(window(), point); }

void InteractionBench::press(QPoint point, Qt::MouseButton button) {
    QTest::mousePress(window(), button, {}, point);
}

void InteractionBench::release(QPoint point, Qt::MouseButton button) {
    QTest::mouseRelease(window(), button, {}, point);
}

void InteractionBench::click(QPoint point, Qt::MouseButton button) {
    QTest::mouseClick(window(), button, {}, point);
}

void InteractionBench::doubleClick(QPoint point) {
    QTest::mouseDClick(window(), Qt::LeftButton, {}, point);
}

void InteractionBench::keyPress(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    // Sent to whichever widget holds the application's focus at the call, not to a chosen button.
    QTest::keyPress(QApplication::focusWidget(), key, modifiers);
}

void InteractionBench::keyRelease(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    QTest::keyRelease(QApplication::focusWidget(), key, modifiers);
}

void InteractionBench::keyClick(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    QTest::keyClick(QApplication::focusWidget(), key, modifiers);
}

void InteractionBench::sendMouse(QEvent::Type type, Qt::MouseButton button, QPointF local,
                                 int index) {
    VxButton &target = this->button(index);
    // A press holds its button; a release or a move holds none.
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick ? button
                                                                                : Qt::NoButton;
    // The global position comes from the local one through the target's mapToGlobal, so the two
    // agree; this path makes no enter or leave.
    QMouseEvent event(type, local, target.mapToGlobal(local), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(&target, &event);
}

void InteractionBench::sendKey(QEvent::Type type, Qt::Key key, Qt::KeyboardModifiers modifiers,
                               bool autoRepeat, int index) {
    // Only Space carries text, a single space; every other key is sent with empty text.
    const QString text = key == Qt::Key_Space ? QStringLiteral(" ") : QString();
    QKeyEvent event(type, key, modifiers, text, autoRepeat);
    QCoreApplication::sendEvent(&button(index), &event);
}

void InteractionBench::deactivate() {
    // Away from the form: nothing of it is under the other window.
    other_->setGeometry(form_->geometry().right() + 50, 0, 50, 50);
    // The other window sits 50 px right of the form's right edge; showing and activating it takes
    // the activation from the form, and waitForActive polls until Qt reports it active.
    other_->show();
    EXPECT_TRUE(waitForActive(*other_));
}

// Takes the activation back by activating the form again and waiting for it.
void InteractionBench::activate() { EXPECT_TRUE(waitForActive(*form_)); }

} // namespace vx::test
