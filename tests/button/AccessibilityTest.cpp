/*
 * Tests what VxButton reports through Qt's accessibility: its name, description, accelerator, role
 * and states, the actions an assistive tool can run, and the change notices it sends. The fixture
 * shows a form with one button and installs recordNotice as Qt's update handler. That handler
 * appends every event to the global notices list, which noticesOf filters down to the button. The
 * destructor puts the previous handler back, so the next test starts with Qt's own.
 */
#include "ButtonTestSupport.h"
#include "ParentSite.h"
#include "VxButton.h"

#include <QAccessible>
#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace vx {
namespace {

// What Qt's accessibility reported, as assistive tools receive it.
struct Notice {
    QAccessible::Event type;
    QObject *object;
    // Holds the flags that changed, filled only for StateChanged events; for other types it keeps
    // a default State with all flags clear.
    QAccessible::State changed;
};
// The list is global because the update handler is a plain function with no context. It is shared
// across tests, so the fixture clears it.
std::vector<Notice> notices;

void recordNotice(QAccessibleEvent *event) {
    QAccessible::State changed;
    if (event->type() == QAccessible::StateChanged)
        changed = static_cast<QAccessibleStateChangeEvent *>(event)->changedStates();
    notices.push_back({event->type(), event->object(), changed});
}

class Accessibility : public ::testing::Test {
protected:
    Accessibility() {
        form.resize(200, 100);
        button = new VxButton(&form);
        button->setObjectName(QStringLiteral("vxbutton1"));
        button->initNew();
        button->setGeometry(10, 10, 120, 30);
        form.show();
        // The form is shown before the handler is installed. The clear then drops notices left
        // over from earlier tests in the shared list.
        previousHandler = QAccessible::installUpdateHandler(recordNotice);
        notices.clear();
    }
    ~Accessibility() override { QAccessible::installUpdateHandler(previousHandler); }

    QAccessibleInterface *iface() const {
        QAccessibleInterface *i = QAccessible::queryAccessibleInterface(button);
        // EXPECT is used rather than ASSERT because gtest's ASSERT can only be used in functions
        // returning void.
        EXPECT_NE(i, nullptr);
        return i;
    }
    QAccessibleActionInterface *actions() const {
        QAccessibleActionInterface *a = iface()->actionInterface();
        EXPECT_NE(a, nullptr);
        return a;
    }
    // Matching on the object as well as the type ignores notices about the form or other widgets.
    std::vector<Notice> noticesOf(QAccessible::Event type) const {
        std::vector<Notice> found;
        for (const Notice &n : notices)
            if (n.type == type && n.object == button)
                found.push_back(n);
        return found;
    }

    QWidget form;
    VxButton *button;
    QAccessible::UpdateHandler previousHandler = nullptr;
};

TEST_F(Accessibility, NameIsTheCaptionAsItReads) {
    // Single "&" markers are dropped, "&&" reads as one "&", and a trailing "&" stays. For
    // example, "&&&X" reads as "&X".
    const std::pair<const char *, const char *> cases[] = {
        {"&Save", "Save"},
        {"Fish && &Chips", "Fish & Chips"},
        {"&&&X", "&X"},
        {"No markers", "No markers"},
        {"Ends with &", "Ends with &"},
        {"", ""},
    };
    for (const auto &[caption, name] : cases) {
        SCOPED_TRACE(caption);
        button->setCaption(QString::fromUtf8(caption));
        EXPECT_EQ(iface()->text(QAccessible::Name), QString::fromUtf8(name));
    }
    // An explicit accessible name takes precedence over the caption.
    button->setAccessibleName(QStringLiteral("Chosen name"));
    EXPECT_EQ(iface()->text(QAccessible::Name), QStringLiteral("Chosen name"));
}

TEST_F(Accessibility, DescriptionIsTheToolTipAndTheAccessKeyIsTheAccelerator) {
    button->setCaption(QStringLiteral("&Backup"));
    button->setToolTip(QStringLiteral("Back up the database now"));
    EXPECT_EQ(iface()->text(QAccessible::Description), QStringLiteral("Back up the database now"));
    // The expected accelerator is formatted with the same native text as the button's, so the
    // comparison does not depend on the platform's spelling of Alt.
    EXPECT_EQ(iface()->text(QAccessible::Accelerator),
              QKeySequence(QStringLiteral("Alt+B")).toString(QKeySequence::NativeText));
    // A caption without a marker leaves no accelerator.
    button->setCaption(QStringLiteral("Backup"));
    EXPECT_EQ(iface()->text(QAccessible::Accelerator), QString());
}

TEST_F(Accessibility, RoleFollowsCheckBoxMode) {
    EXPECT_EQ(iface()->role(), QAccessible::Button);
    button->setCheckBoxMode(true);
    EXPECT_EQ(iface()->role(), QAccessible::CheckBox);
}

// Each case gets a fresh form and button, so no state carries over from an earlier case.
TEST_F(Accessibility, StatesFollowTheControl) {
    struct Case {
        const char *name;
        std::function<void(VxButton &)> act;
        std::function<bool(const QAccessible::State &)> holds;
    };
    const Case cases[] = {
        {"focusable", [](VxButton &) {}, [](auto s) { return s.focusable; }},
        {"focused", [](VxButton &b) { b.setFocus(); }, [](auto s) { return s.focused; }},
        {"checkable, unchecked", [](VxButton &b) { b.setCheckBoxMode(true); },
         [](auto s) { return s.checkable && !s.checked && !s.pressed; }},
        {"checked, not pressed",
         [](VxButton &b) {
             b.setCheckBoxMode(true);
             b.setValue(true);
         },
         [](auto s) { return s.checkable && s.checked && !s.pressed; }},
        {"Value without check-box mode is not checked", [](VxButton &b) { b.setValue(true); },
         [](auto s) { return !s.checkable && !s.checked; }},
        {"pressed while Space is held", [](VxButton &b) { QTest::keyPress(&b, Qt::Key_Space); },
         [](auto s) { return s.pressed; }},
        {"disabled", [](VxButton &b) { b.setEnabled(false); }, [](auto s) { return s.disabled; }},
        {"default button",
         [](VxButton &b) { static_cast<ParentSite &>(b.site()).setDisplayAsDefault(true); },
         [](auto s) { return s.defaultButton; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget form;
        VxButton b(&form);
        b.initNew();
        b.resize(100, 30);
        form.show();
        // The form is made the active window so that setFocus in the "focused" case takes effect.
        QApplication::setActiveWindow(&form);
        c.act(b);
        EXPECT_TRUE(c.holds(QAccessible::queryAccessibleInterface(&b)->state()));
        QTest::keyRelease(&b, Qt::Key_Space); // ends a held Space before the button goes
    }
    // The fixture's own button was not touched by any case, so none of these states may show on
    // it.
    EXPECT_FALSE(iface()->state().defaultButton || iface()->state().disabled ||
                 iface()->state().pressed);
}

// The actions of assistive tools against the keyboard, in both modes: the same Value and the
// same one Click.
TEST_F(Accessibility, ActionsClickAsTheKeyboardDoes) {
    // Each mode runs twice: Space gives the reference Value and Click count, then the press action
    // must give the same. In check-box mode Space turns false into true, while a push button stays
    // false.
    for (const bool checkBox : {false, true}) {
        SCOPED_TRACE(checkBox ? "check-box mode" : "push button");
        button->setCheckBoxMode(checkBox);
        button->setValue(false);
        QSignalSpy clicks(button, &VxButton::Click);
        QTest::keyClick(button, Qt::Key_Space);
        ASSERT_EQ(clicks.size(), 1);
        const bool valueByKey = button->Value();
        EXPECT_EQ(valueByKey, checkBox);

        // Value is reset so the press action starts from the same state as the key did.
        button->setValue(false);
        clicks.clear();
        const QStringList names = actions()->actionNames();
        EXPECT_TRUE(names.contains(QAccessibleActionInterface::pressAction()));
        EXPECT_EQ(names.contains(QAccessibleActionInterface::toggleAction()), checkBox);
        actions()->doAction(QAccessibleActionInterface::pressAction());
        EXPECT_EQ(clicks.size(), 1);
        EXPECT_EQ(button->Value(), valueByKey);

        // In check-box mode the toggle is a second click, which unchecks. A push button does not
        // offer toggle, and calling it does nothing.
        actions()->doAction(QAccessibleActionInterface::toggleAction());
        EXPECT_EQ(clicks.size(), checkBox ? 2 : 1) << "toggle is only for check-box mode";
        EXPECT_FALSE(checkBox && button->Value()) << "a second toggle unchecks";
    }
}

TEST_F(Accessibility, DisabledButtonOffersNoPressAndIgnoresIt) {
    QSignalSpy clicks(button, &VxButton::Click);
    // The button is disabled through both the Enabled property and QWidget::setEnabled directly.
    // setEnabled(true) at the end of each round restores it, and the spy spans both rounds, so the
    // count must stay 0.
    for (const bool widgetOnly : {false, true}) {
        SCOPED_TRACE(widgetOnly ? "widget disabled" : "Enabled property false");
        if (widgetOnly)
            button->QWidget::setEnabled(false);
        else
            button->setEnabled(false);
        EXPECT_FALSE(actions()->actionNames().contains(QAccessibleActionInterface::pressAction()));
        actions()->doAction(QAccessibleActionInterface::pressAction());
        EXPECT_TRUE(iface()->state().disabled);
        button->setEnabled(true);
    }
    EXPECT_EQ(clicks.size(), 0);
}

// Qt passes notifications on only while an assistive technology is active (an AT-SPI bus that
// has accessibility enabled); without one it drops them before any handler sees them. CTest
// runs these cases once more under with_assistive_bus.sh.
TEST_F(Accessibility, ChangesAreAnnounced) {
    // Waits up to two seconds for accessibility to become active. SC_REQUIRE_ACCESSIBILITY turns
    // the skip into a failure where a bus is expected.
    if (!QTest::qWaitFor([] { return QAccessible::isActive(); }, 2000)) {
        if (qEnvironmentVariableIsSet("SC_REQUIRE_ACCESSIBILITY"))
            FAIL() << "Qt's accessibility did not become active on the AT-SPI bus";
        GTEST_SKIP() << "no assistive technology is active (with_assistive_bus.sh runs this)";
    }
    button->setCaption(QStringLiteral("&Repair"));
    ASSERT_EQ(noticesOf(QAccessible::NameChanged).size(), 1u);
    // A font change redraws the button but must add no NameChanged notice.
    button->setFont(QFont(QStringLiteral("DejaVu Sans")));
    EXPECT_EQ(noticesOf(QAccessible::NameChanged).size(), 1u) << "a repaint alone names nothing";

    struct Case {
        const char *name;
        std::function<void()> act;
        std::function<bool(const QAccessible::State &)> changed;
    };
    // The cases run in order on the same button, and each builds on the one before: "checked"
    // needs check-box mode already on. The predicates read the set of flags that changed, not
    // their new values, so "unchecked by Space" and "released" pass when checked or pressed
    // appears among the changes.
    const Case cases[] = {
        {"check-box mode on", [this] { button->setCheckBoxMode(true); },
         [](auto s) { return s.checkable && !s.checked; }},
        {"checked", [this] { button->setValue(true); }, [](auto s) { return s.checked; }},
        {"unchecked by Space", [this] { QTest::keyClick(button, Qt::Key_Space); },
         [](auto s) { return s.checked; }},
        {"check-box mode off", [this] { button->setCheckBoxMode(false); },
         [](auto s) { return s.checkable; }},
        {"pressed by Space", [this] { QTest::keyPress(button, Qt::Key_Space); },
         [](auto s) { return s.pressed; }},
        {"released", [this] { QTest::keyRelease(button, Qt::Key_Space); },
         [](auto s) { return s.pressed; }},
        {"shown as default",
         [this] { static_cast<ParentSite &>(button->site()).setDisplayAsDefault(true); },
         [](auto s) { return s.defaultButton; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        notices.clear();
        c.act();
        const auto changes = noticesOf(QAccessible::StateChanged);
        // Each action must announce exactly one state change.
        ASSERT_EQ(changes.size(), 1u);
        EXPECT_TRUE(c.changed(changes.front().changed));
    }
    notices.clear();
    // A colour change is a repaint only, so it must announce no state change.
    button->setBackColor(0x00FF00);
    EXPECT_TRUE(noticesOf(QAccessible::StateChanged).empty()) << "nothing changed state";
}

} // namespace
} // namespace vx
