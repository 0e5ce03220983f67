/*
 * Tests a gallery window that shows buttons in 15 styles, one row per style with one button per
 * column title. The fixture shows the window at a fixed size, finds its controls by object name
 * and reaches a button by style number and column title. The tests check the row layout and that
 * the frozen columns keep their preset look. They also check that live buttons follow real mouse
 * events and that the window's controls change the caption, alignment, size, focus rectangle and
 * colours of every button.
 */
#include "GalleryWindow.h"
#include "ColorButton.h"
#include "VxButton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

namespace vx {
namespace {

// Styles are numbered 0 to 14, and the loops below visit each of them.
constexpr int kStyles = 15;

class Gallery : public testing::Test {
protected:
    // Shown, so that the buttons hear of their sizes as they do on a screen.
    void SetUp() override {
        window.resize(1100, 720);
        window.show();
    }

    GalleryWindow window;

    // EXPECT_NE is used because ASSERT macros work only in void functions; a missing control
    // records a failure and yields null.
    template <typename T> T *control(const char *name) {
        T *found = window.findChild<T *>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    VxButton *button(int style, const QString &column) {
        // indexOf gives -1 for an unknown title, so the column title has to match one of
        // columnTitles exactly.
        return window.buttonsOfStyle(style).at(GalleryWindow::columnTitles().indexOf(column));
    }
    // Every button of the window passes `check`; a failure names the button.
    template <typename Check> void expectEveryButton(Check check) {
        for (int style = 0; style < kStyles; ++style)
            for (VxButton *b : window.buttonsOfStyle(style))
                EXPECT_TRUE(check(*b)) << b->objectName().toStdString();
    }
};

TEST_F(Gallery, EveryStyleHasARowOfButtonsInEveryColumn) {
    const QStringList columns = GalleryWindow::columnTitles();
    for (int style = 0; style < kStyles; ++style) {
        SCOPED_TRACE(style);
        const QList<VxButton *> row = window.buttonsOfStyle(style);
        ASSERT_EQ(row.size(), columns.size());
        for (VxButton *b : row)
            EXPECT_EQ(b->ButtonStyle(), style);
        EXPECT_TRUE(button(style, "Check box")->CheckBoxMode());
        EXPECT_TRUE(button(style, "Check box")->Value());
        EXPECT_FALSE(button(style, "Disabled")->Enabled());
        EXPECT_FALSE(button(style, "Disabled")->Picture().isNone());
        EXPECT_FALSE(button(style, "Picture")->Picture().isNone());
        EXPECT_TRUE(button(style, "Live")->Picture().isNone());
        EXPECT_TRUE(button(style, "Live")->Enabled());
    }
}

TEST_F(Gallery, FrozenColumnsKeepTheirLookWhenSomethingResetsIt) {
    struct Case {
        const char *column;
        DrawingState state;
        bool hasFocus;
    };
    // Each frozen column with the state and focus it is pinned to; Focused is the Normal state
    // plus focus.
    const Case cases[] = {{"Normal", DrawingState::Normal, false},
                          {"Hot", DrawingState::Hot, false},
                          {"Pressed", DrawingState::Pressed, false},
                          {"Focused", DrawingState::Normal, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.column);
        VxButton *b = button(7, c.column);
        EXPECT_EQ(b->state().drawingState, c.state);
        // What a mouse leave or a deactivation would do.
        ButtonLook reset = b->state();
        // The reset always differs from the pinned look: Hot is reset to Normal, every other state
        // to Hot, and focus is flipped.
        reset.drawingState =
            DrawingState::Hot == c.state ? DrawingState::Normal : DrawingState::Hot;
        reset.hasFocus = !c.hasFocus;
        b->setLook(reset);
        EXPECT_EQ(b->state().drawingState, c.state);
        EXPECT_EQ(b->state().hasFocus, c.hasFocus);
        // Frozen buttons also ignore the mouse and take no focus, so only setLook could move them,
        // and it does not; the live column does take mouse events.
        EXPECT_TRUE(b->testAttribute(Qt::WA_TransparentForMouseEvents));
        EXPECT_EQ(b->focusPolicy(), Qt::NoFocus);
    }
    EXPECT_FALSE(button(7, "Live")->testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST_F(Gallery, LiveButtonsAnswerTheMouse) {
    // Synthetic mouse events reach the window only once it is on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Through the window, as the pointer comes: the control's hover tracking sees it.
    const auto inWindow = [this](VxButton *b) { return b->mapTo(&window, QPoint(50, 15)); };
    VxButton *live = button(3, "Live");
    // Events on the window handle take window coordinates, so the point (50, 15) inside each
    // button is mapped into the window first.
    QTest::mouseMove(window.windowHandle(), inWindow(live));
    EXPECT_EQ(live->state().drawingState, DrawingState::Hot);
    QTest::mousePress(window.windowHandle(), Qt::LeftButton, {}, inWindow(live));
    EXPECT_EQ(live->state().drawingState, DrawingState::Pressed);
    QTest::mouseRelease(window.windowHandle(), Qt::LeftButton, {}, inWindow(live));

    VxButton *checkBox = button(3, "Check box");
    QTest::mouseMove(window.windowHandle(), inWindow(checkBox));
    // The check box starts checked, as the first test shows, so one click leaves it unchecked.
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, inWindow(checkBox));
    EXPECT_FALSE(checkBox->Value());
    EXPECT_EQ(live->state().drawingState, DrawingState::Normal); // the pointer left it
}

TEST_F(Gallery, TheControlsChangeEveryButton) {
    control<QLineEdit>("caption")->setText(QStringLiteral("&Open"));
    // Combo indexes 2 and 7 come back unchanged as CaptionAlign and PictureAlign, so each index is
    // the alignment number itself.
    control<QComboBox>("captionAlign")->setCurrentIndex(2);
    control<QComboBox>("pictureAlign")->setCurrentIndex(7);
    control<QSpinBox>("width")->setValue(120);
    control<QSpinBox>("height")->setValue(40);
    // The painted surface has to follow the new size as well as the widget geometry.
    expectEveryButton([](const VxButton &b) {
        return b.Caption() == QLatin1String("&Open") && b.CaptionAlign() == 2 &&
               b.PictureAlign() == 7 && b.size() == QSize(120, 40) &&
               b.surface().size() == QSize(120, 40);
    });

    control<QCheckBox>("focusRectEverywhere")->setChecked(true);
    expectEveryButton([](const VxButton &b) { return b.ShowFocusRect(); });
    // Unchecking returns each button to its style's own setting instead of turning every focus
    // rectangle off.
    control<QCheckBox>("focusRectEverywhere")->setChecked(false);
    EXPECT_FALSE(button(7, "Live")->ShowFocusRect());
    EXPECT_TRUE(button(6, "Live")->ShowFocusRect()); // SoftGradient's own
}

TEST_F(Gallery, BackColorIsEachStylesOwnOrOneForAll) {
    control<ColorButton>("backColor")->setColor(QColor(10, 20, 30));
    EXPECT_EQ(button(7, "Live")->BackColor(), 0xFFD1AD); // AmberGloss's own
    // ArcHighlight brings none: it shows the chosen colour.
    EXPECT_EQ(button(13, "Live")->BackColor(), rgb(10, 20, 30));

    // With the per-style colour off, every button takes the chosen colour, AmberGloss included.
    control<QCheckBox>("styleBackColor")->setChecked(false);
    expectEveryButton([](const VxButton &b) { return b.BackColor() == rgb(10, 20, 30); });
}

TEST_F(Gallery, TheContainerColourReachesTheStylesThatPaintWithIt) {
    control<ColorButton>("containerColor")->setColor(QColor(200, 0, 0));
    // HoverFlat's raised frame stops a row short; the bottom row's ends show the container.
    const QImage hot = button(3, "Hot")->surface();
    // With alpha masked off, 0xC80000 is red 200, green 0, blue 0, as set above.
    EXPECT_EQ(hot.pixel(0, hot.height() - 1) & 0xFFFFFF, 0xC80000u);
}

} // namespace
} // namespace vx
