/*
 * Tests how a caption yields a VxButton's access key. First, a table of captions is checked
 * against accessKeysFor. Then, in a shown and active window, ShortcutSpy records the Alt shortcuts
 * that actually reach the button after setCaption or load. The spy only watches, so the button
 * still handles each shortcut.
 */
#include "AccessKeys.h"
#include "ButtonTestSupport.h"
#include "PropertyBag.h"
#include "VxButton.h"

#include <QShortcutEvent>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace vx {
namespace {

struct AccessKeyCase {
    const char *caption;
    const char *accessKeys;
};

// A single "&" makes the next character the key, in lower case ("&Save" gives "s", "&Überweisung"
// gives "ü"). "&&" counts as a pair. After two groups nothing further is read, so "&&a&&b&c" gives
// no key.
TEST(accessKeysFor, TakesTheMnemonicOfTheFirstTwoAmpersandGroups) {
    const AccessKeyCase cases[] = {
        {"&Save", "s"},
        {"E&xit", "x"},
        {"&&", ""},           // one pair and nothing after it
        {"Save && Exit", ""}, // a pair and no further "&"
        {"&&&X", "x"},        // a pair, then the mnemonic
        {"A&&B&c", "c"},
        {"&&a&&b&c", ""}, // two pairs: the third group is never looked at
        {"S", ""},
        {"&", ""},
        {"", ""},
        {"Save&", ""},   // "&" ends the caption
        {"&&Save&", ""}, // the "&" after the pair ends the caption
        {"&1", "1"},
        {"&Überweisung", "ü"},
    };
    for (const AccessKeyCase &c : cases)
        EXPECT_EQ(accessKeysFor(QString::fromUtf8(c.caption)), QString::fromUtf8(c.accessKeys))
            << c.caption;
}

// Counts the Alt+key shortcut events that reach a widget.
class ShortcutSpy : public QObject {
public:
    explicit ShortcutSpy(QWidget *widget) { widget->installEventFilter(this); }
    QList<QKeySequence> keys;

protected:
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::Shortcut)
            keys.append(static_cast<QShortcutEvent *>(event)->key());
        // Returning false lets the shortcut go on to the button, so the spy does not change what
        // it observes.
        return false;
    }
};

class AccessKeyWindow : public ::testing::Test {
protected:
    // Alt shortcuts are only matched for the active window, so SetUp waits for activation and
    // fails the fixture if it does not come.
    void SetUp() override {
        window.resize(200, 100);
        button = new VxButton(&window);
        button->initNew();
        button->setGeometry(10, 10, 100, 30);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    QWidget window;
    VxButton *button = nullptr;
};

TEST_F(AccessKeyWindow, AltWithTheMnemonicReachesTheControlAsAShortcut) {
    ShortcutSpy spy(button);
    button->setCaption(QStringLiteral("&Save"));
    EXPECT_EQ(button->AccessKeys(), QStringLiteral("s"));
    QTest::keyClick(&window, Qt::Key_S, Qt::AltModifier);
    // Alt+X matches no access key here, so the spy holds only the Alt+S shortcut.
    QTest::keyClick(&window, Qt::Key_X, Qt::AltModifier);
    EXPECT_EQ(spy.keys, QList<QKeySequence>{QKeySequence(Qt::AltModifier | Qt::Key_S)});
}

TEST_F(AccessKeyWindow, ANewCaptionReplacesTheAccessKey) {
    ShortcutSpy spy(button);
    button->setCaption(QStringLiteral("&Save"));
    button->setCaption(QStringLiteral("E&xit"));
    // The second caption has replaced Alt+S with Alt+X, so only the X click is delivered. The "&&"
    // caption then removes the key, and the final Alt+X is not delivered.
    QTest::keyClick(&window, Qt::Key_S, Qt::AltModifier);
    QTest::keyClick(&window, Qt::Key_X, Qt::AltModifier);
    button->setCaption(QStringLiteral("Exit && Save"));
    EXPECT_EQ(button->AccessKeys(), QString());
    QTest::keyClick(&window, Qt::Key_X, Qt::AltModifier);
    EXPECT_EQ(spy.keys, QList<QKeySequence>{QKeySequence(Qt::AltModifier | Qt::Key_X)});
}

TEST_F(AccessKeyWindow, LoadingTakesTheAccessKeyFromTheSavedCaption) {
    ShortcutSpy spy(button);
    PropertyBag bag;
    // Only the saved caption is given, with no setCaption call, so load alone must register Alt+B.
    bag.writeString(QStringLiteral("Caption"), QStringLiteral("&Backup"), QString());
    button->load(bag);
    EXPECT_EQ(button->AccessKeys(), QStringLiteral("b"));
    QTest::keyClick(&window, Qt::Key_B, Qt::AltModifier);
    EXPECT_EQ(spy.keys.size(), 1);
}

} // namespace
} // namespace vx
