// What assistive tools see of a vxbutton: the accessibility interface a Qt push button offers
// (check box in check-box mode), and the notifications of its changes.

#include "VxButtonPrivate.h"

#include "AccessKeys.h"

#include <QAccessibleWidget>

namespace vx {

namespace {

// The states the control adds to a widget's: the rest (focus, disabled, ...) are the widget's.
QAccessible::State buttonStates(const VxButton &button) {
    // Only these four flags are filled in and the rest stay false, so callers copy them one by
    // one.
    QAccessible::State s;
    s.checkable = button.CheckBoxMode();
    s.checked = button.CheckBoxMode() && button.Value();
    // A checked button is drawn pressed in: that look is its checked state, not a press.
    s.pressed = button.state().drawingState == DrawingState::Pressed && !s.checked;
    s.defaultButton = button.state().isDefault;
    return s;
}

// The markers are stripped, so "&Save" is read as "Save".
QString captionName(const VxButton &button) { return captionWithoutMarkers(button.Caption()); }

class AccessibleVxButton : public QAccessibleWidget {
public:
    // Button is only the initial role; role() answers from the current mode.
    explicit AccessibleVxButton(VxButton *button)
        : QAccessibleWidget(button, QAccessible::Button) {}

    QAccessible::Role role() const override {
        return button()->CheckBoxMode() ? QAccessible::CheckBox : QAccessible::Button;
    }

    QString text(QAccessible::Text t) const override {
        switch (t) {
        case QAccessible::Name:
            // An accessible name set on the widget takes precedence over the caption.
            if (const QString name = button()->accessibleName(); !name.isEmpty())
                return name;
            return captionName(*button());
        case QAccessible::Accelerator:
            return accessKeySequence(button()->AccessKeys()).toString(QKeySequence::NativeText);
        default:
            return QAccessibleWidget::text(t); // the description is the tool tip
        }
    }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        const QAccessible::State own = buttonStates(*button());
        s.checkable = own.checkable;
        s.checked = own.checked;
        s.pressed = own.pressed;
        s.defaultButton = own.defaultButton;
        // The Enabled property, not only the widget's state, decides whether it reacts.
        s.disabled = s.disabled || !button()->Enabled();
        return s;
    }

    QStringList actionNames() const override {
        QStringList names;
        // The actions are offered only when both the widget and the property are enabled, and
        // toggle only in check-box mode.
        if (button()->isEnabled() && button()->Enabled()) {
            names << pressAction();
            if (button()->CheckBoxMode())
                names << toggleAction();
        }
        return names + QAccessibleWidget::actionNames();
    }

    void doAction(const QString &actionName) override {
        // Only the widget state is checked here; click() itself does nothing when the Enabled
        // property is false.
        if (!button()->isEnabled())
            return;
        if (actionName == pressAction() ||
            (actionName == toggleAction() && button()->CheckBoxMode()))
            button()->click();
        else
            QAccessibleWidget::doAction(actionName);
    }

    QStringList keyBindingsForAction(const QString &actionName) const override {
        if (actionName == pressAction() || actionName == toggleAction()) {
            const QString key = text(QAccessible::Accelerator);
            return key.isEmpty() ? QStringList{} : QStringList{key};
        }
        return QAccessibleWidget::keyBindingsForAction(actionName);
    }

private:
    VxButton *button() const { return static_cast<VxButton *>(widget()); }
};

QAccessibleInterface *accessibleFor(const QString &className, QObject *object) {
    // The exact class-name match means a subclass, whose class name differs, falls through to
    // nullptr and gets Qt's default interface.
    if (className == QLatin1String(VxButton::staticMetaObject.className()) && object &&
        object->isWidgetType())
        return new AccessibleVxButton(static_cast<VxButton *>(object));
    return nullptr;
}

} // namespace

void VxButtonPrivate::setUpAccessibility() {
    // A function-local static initializer runs once per process, so the factory is installed once
    // however many buttons are created.
    static const bool installed = [] {
        QAccessible::installFactory(accessibleFor);
        return true;
    }();
    Q_UNUSED(installed);
    announcedStates = buttonStates(q);
    announcedName = captionName(q);
    // Runs after every redraw, so changes made by input or setters are announced once they are
    // drawn.
    QObject::connect(&q, &VxButton::redrawn, &q, [this] { announceAccessibleChanges(); });
}

void VxButtonPrivate::announceAccessibleChanges() {
    const QString name = captionName(q);
    // Names are compared with the last one announced, so an unchanged caption raises no event.
    if (name != announcedName) {
        announcedName = name;
        QAccessibleEvent event(&q, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
    const QAccessible::State now = buttonStates(q);
    QAccessible::State changed;
    // Only the flags that differ are set in changed, so the event reports just what moved.
    changed.checkable = now.checkable != announcedStates.checkable;
    changed.checked = now.checked != announcedStates.checked;
    changed.pressed = now.pressed != announcedStates.pressed;
    changed.defaultButton = now.defaultButton != announcedStates.defaultButton;
    // The baseline is updated whether or not anything changed.
    announcedStates = now;
    if (changed.checkable || changed.checked || changed.pressed || changed.defaultButton) {
        QAccessibleStateChangeEvent event(&q, changed);
        QAccessible::updateAccessibility(&event);
    }
}

} // namespace vx
