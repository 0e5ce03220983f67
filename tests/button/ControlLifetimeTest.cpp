// A vxbutton's life on a form: controls destroyed in any order, a form gone before its control,
// and form handlers that delete or hide the control from inside one of its events. Built with
// AddressSanitizer, so that an event filter left behind or a control used after its deletion
// fails here.

#include "ButtonTestSupport.h"
#include "InteractionBench.h"
#include "VxButtonAccess.h"

#include "PropertyBag.h"

#include <QShortcutEvent>
#include <QSignalSpy>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace vx {
namespace {

using namespace test;

// Everything the interception of a form listens to: moves over every button, leaves,
// deactivation and activation.
void exerciseForm(InteractionBench &bench, int buttons) {
    // Walks through everything the form's interception reacts to. The tests run it after deletions
    // so that a filter still pointing at a deleted control would be hit.
    for (int index = 0; index < buttons; ++index)
        bench.moveTo(bench.inside(index));
    bench.moveTo(bench.outside());
    bench.deactivate();
    bench.activate();
}

class TwoControlsDestroyed : public ::testing::TestWithParam<int> {};

TEST_P(TwoControlsDestroyed, LeaveTheFormAndTheOtherControlWorking) {
    const int first = GetParam();
    // The parameter picks the button deleted first: 0 leaves button 1, and 1 leaves button 0.
    const int second = 1 - first;
    InteractionBench bench(2);
    exerciseForm(bench, 2);

    delete &bench.button(first);
    bench.clearEvents();
    bench.moveTo(bench.inside(second));
    EXPECT_EQ(bench.names(second), (QStringList{"MouseMove", "MouseEnter"}));
    // spaceHeld is set directly, so only the form's deactivation can clear it. This shows the
    // surviving button still hears the form.
    stateOf(bench.button(second)).spaceHeld = true;
    bench.deactivate();
    EXPECT_FALSE(bench.button(second).state().spaceHeld) << "still hears the form";
    EXPECT_EQ(bench.button(second).state().drawingState, DrawingState::Normal);
    bench.activate();
    EXPECT_TRUE(bench.button(second).state().focusCuesVisible);

    delete &bench.button(second);
    // Both controls are gone, yet the same moves over their former places must run without
    // touching either.
    exerciseForm(bench, 2);
}

INSTANTIATE_TEST_SUITE_P(EitherOrder, TwoControlsDestroyed, ::testing::Values(0, 1),
                         [](const auto &info) {
                             return info.param == 0 ? std::string("FirstLoadedFirst")
                                                    : std::string("LastLoadedFirst");
                         });

// The button is loaded on one parent, moved to another form, and then the first parent is
// destroyed. It must keep reacting through its new form's window.
TEST(ControlLifetime, AControlOutlivesTheFormItWasLoadedOn) {
    auto loadedOn = std::make_unique<QWidget>();
    auto *button = new VxButton(loadedOn.get());
    button->load(PropertyBag());
    QWidget form;
    form.resize(100, 60);
    button->setParent(&form);
    button->setGeometry(10, 10, 60, 24);
    button->show();
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));

    loadedOn.reset();
    QSignalSpy entered(button, &VxButton::MouseEnter);
    QTest::mouseMove(form.windowHandle(), QPoint(30, 20));
    EXPECT_EQ(entered.count(), 1) << "its own window is still intercepted";

    delete button;
    // This move over the form comes after the deletion, so nothing may reach the deleted control.
    QTest::mouseMove(form.windowHandle(), QPoint(2, 2));
}

struct Gesture {
    const char *name;
    std::function<void(InteractionBench &)> perform;
};

void PrintTo(const Gesture &g, std::ostream *os) { *os << g.name; }

// Every gesture that raises Click. The access key is sent to the button directly as a
// QShortcutEvent with id 1 rather than typed.
const Gesture kClickingGestures[] = {
    {"mouse click", [](InteractionBench &b) { b.click(b.inside()); }},
    {"double click", [](InteractionBench &b) { b.doubleClick(b.inside()); }},
    {"Enter", [](InteractionBench &b) { b.keyClick(Qt::Key_Return); }},
    {"Space", [](InteractionBench &b) { b.keyClick(Qt::Key_Space); }},
    {"access key",
     [](InteractionBench &b) {
         QShortcutEvent event(QKeySequence(Qt::ALT | Qt::Key_S), 1);
         QCoreApplication::sendEvent(&b.button(), &event);
     }},
};

class ClickHandler : public ::testing::TestWithParam<Gesture> {};

TEST_P(ClickHandler, DeletingTheControlEndsItsHandlerQuietly) {
    InteractionBench bench(2);
    QPointer<VxButton> button = &bench.button(0);
    bench.moveTo(bench.inside());
    button->setFocus();
    bench.clearEvents();
    // The lambda captures the QPointer by reference, so after the delete the test sees it null.
    QObject::connect(button, &VxButton::Click, [&] { delete button.data(); });

    GetParam().perform(bench);
    EXPECT_TRUE(button.isNull());
    EXPECT_EQ(bench.names(0).last(), QStringLiteral("Click")) << "nothing after the deletion";
    // No mouse grab may be left on the deleted widget.
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    exerciseForm(bench, 2);
}

TEST_P(ClickHandler, HidingTheControlLeavesNoCaptureBehind) {
    InteractionBench bench;
    VxButton &button = bench.button();
    bench.moveTo(bench.inside());
    button.setFocus();
    // Hiding from inside Click must still release any capture the gesture took. The button is
    // shown again afterwards, so exerciseForm runs over a visible control.
    QObject::connect(&button, &VxButton::Click, [&] { button.hide(); });

    GetParam().perform(bench);
    EXPECT_TRUE(bench.names().contains("Click"));
    EXPECT_FALSE(button.isVisible());
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    button.show();
    exerciseForm(bench, 1);
}

INSTANTIATE_TEST_SUITE_P(EveryGesture, ClickHandler, ::testing::ValuesIn(kClickingGestures),
                         [](const auto &info) {
                             std::string name = info.param.name;
                             // gtest parameter names may hold only letters, digits and
                             // underscores, so spaces become "_".
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name;
                         });

} // namespace
} // namespace vx
