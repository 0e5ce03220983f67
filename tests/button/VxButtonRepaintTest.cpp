/*
 * Checks how VxButton keeps its painted look in step with its settings. It covers the retained
 * surface image, the pixels a live window shows, the client size stored in its state, and the
 * window mask of rounded styles. Each test builds a shown window through ShownButton, then changes
 * a property, the size or the visibility, and inspects the surface or state. The hidden-control
 * test counts repaints with the redrawn signal and uses a twin built at the final settings as the
 * reference image.
 */
#include "ShownButton.h"
#include "VxButton.h"
#include "styles/ButtonStyle.h"

#include <QApplication>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace vx {
namespace {

constexpr OleColor kConsoleBlue = rgb(173, 209, 255);
constexpr int kAmberGloss = static_cast<int>(ButtonStyle::AmberGloss);
constexpr int kCapsule = static_cast<int>(ButtonStyle::Capsule);

using Window = test::ShownButton;

TEST(VxButtonRepaint, AConsoleButtonShowsTheAmberGlossFaceOnItsRetainedSurface) {
    Window window(kAmberGloss, 161, 33);
    window.button->setBackColor(kConsoleBlue);
    const QImage surface = window.button->surface();
    // At column 80, row 12 is exactly the back colour and row 11 is a lighter shade just above it.
    EXPECT_EQ(surface.pixel(0, 0) & 0xFFFFFF, qRgb(86, 122, 168) & 0xFFFFFF); // the rim
    EXPECT_EQ(surface.pixel(80, 11) & 0xFFFFFF, qRgb(182, 218, 255) & 0xFFFFFF);
    EXPECT_EQ(surface.pixel(80, 12) & 0xFFFFFF, qRgb(173, 209, 255) & 0xFFFFFF);
    // The live window shows the same pixel as the retained surface.
    EXPECT_EQ(window.shown(80, 11), surface.pixel(80, 11) & 0xFFFFFF);
    EXPECT_EQ(window.button->state().clientWidth, 161);
    EXPECT_EQ(window.button->state().clientHeight, 33);
}

TEST(VxButtonRepaint, ARoundedRegionIsNeitherShownNorHit) {
    Window window(kCapsule, 100, 30);
    const QRegion mask = window.button->mask();
    // The capsule's mask leaves out the corners but includes a point 3 pixels along the top edge.
    // childAt then finds no child at an excluded corner.
    EXPECT_FALSE(mask.contains(QPoint(0, 0)));
    EXPECT_FALSE(mask.contains(QPoint(99, 29)));
    EXPECT_TRUE(mask.contains(QPoint(3, 0)));
    EXPECT_TRUE(mask.contains(QPoint(50, 15)));
    const QPoint origin = window.button->pos();
    EXPECT_EQ(window.widget.childAt(origin + QPoint(0, 0)), nullptr);
    EXPECT_EQ(window.widget.childAt(origin + QPoint(50, 15)), window.button);

    // After the switch to AmberGloss, the corner is inside the mask again, so the mask follows the
    // current style.
    window.button->setButtonStyle(kAmberGloss);
    EXPECT_TRUE(window.button->mask().contains(QPoint(0, 0)));
}

TEST(VxButtonRepaint, ACheckedButtonIsStoredPressedUnlessItsStyleDrawsItsOwnCheckedLook) {
    // Of the four styles checked, only AmberGloss stores a checked button as Pressed.
    for (const auto &[style, expected] :
         {std::pair{kAmberGloss, DrawingState::Pressed},
          {static_cast<int>(ButtonStyle::Classic), DrawingState::Normal},
          {static_cast<int>(ButtonStyle::HoverFlat), DrawingState::Normal},
          {static_cast<int>(ButtonStyle::ToolbarFlat), DrawingState::Normal}}) {
        Window window(style, 80, 24);
        window.button->setCheckBoxMode(true);
        window.button->setValue(true);
        EXPECT_EQ(window.button->state().drawingState, expected) << style;
    }
}

TEST(VxButtonRepaint, ResizingRepaintsAtTheNewSize) {
    Window window(kAmberGloss, 161, 33);
    window.button->resize(200, 40);
    EXPECT_EQ(window.button->state().clientWidth, 200);
    EXPECT_EQ(window.button->state().clientHeight, 40);
    const QImage surface = window.button->surface();
    EXPECT_EQ(surface.size(), QSize(200, 40));
    EXPECT_EQ(surface.pixel(199, 39), surface.pixel(0, 0)); // the rim reaches the new corner
}

TEST(VxButtonRepaint, AHiddenControlIsPaintedWhenShownAgain) {
    Window window(kAmberGloss, 161, 33);
    // While the control is hidden, these changes do not repaint it: redrawn is never emitted and
    // the surface keeps its old size.
    window.button->hide();
    QSignalSpy redrawn(window.button, &VxButton::redrawn);
    window.button->setBackColor(kConsoleBlue);
    window.button->setCaption(QStringLiteral("Backup"));
    window.button->resize(200, 40);
    EXPECT_EQ(redrawn.count(), 0);
    EXPECT_EQ(window.button->surface().size(), QSize(161, 33));

    // Showing the control repaints it exactly once. The twin, built directly with the final
    // colour, caption and size, shows that none of the three changes was lost.
    window.button->show();
    EXPECT_EQ(redrawn.count(), 1);
    Window twin(kAmberGloss, 200, 40);
    twin.button->setBackColor(kConsoleBlue);
    twin.button->setCaption(QStringLiteral("Backup"));
    EXPECT_EQ(window.button->surface(), twin.button->surface());
    EXPECT_EQ(window.button->state().clientWidth, 200);
}

} // namespace
} // namespace vx
