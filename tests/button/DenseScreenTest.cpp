// The control in a real window on a screen of a high pixel density. CTest runs this program
// with QT_SCALE_FACTOR set (offscreen and under Xvfb) and names the ratio it must find in
// SC_EXPECT_PIXEL_RATIO, so that a run whose scale factor did not take fails.

#include "ShownButton.h"
#include "VxButton.h"
#include "styles/ButtonStyle.h"

#include <QApplication>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <cmath>

namespace vx {
namespace {

double expectedRatio() { return qEnvironmentVariable("SC_EXPECT_PIXEL_RATIO", "1").toDouble(); }

// A shown window holding one control of the given style with a caption.
struct Window : test::ShownButton {
    Window(ButtonStyle style, int width, int height)
        : ShownButton(static_cast<int>(style), width, height) {
        button->setCaption(QStringLiteral("E&xit"));
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&widget));
    }
};

TEST(DenseScreen, TheScaleFactorTookEffect) {
    const double ratio = expectedRatio();
    EXPECT_NE(qEnvironmentVariable("SC_EXPECT_PIXEL_RATIO"), QString())
        << "run by CTest with a scale factor";
    EXPECT_DOUBLE_EQ(qApp->devicePixelRatio(), ratio);
    Window window(ButtonStyle::AmberGloss, 161, 33);
    EXPECT_DOUBLE_EQ(window.button->devicePixelRatioF(), ratio);
}

// The surface has the device pixels of the next whole ratio; the control's own measures, its
// client size and its window region stay logical.
TEST(DenseScreen, TheSurfaceIsInDevicePixelsAndTheRegionLogical) {
    const int scale = static_cast<int>(std::ceil(expectedRatio()));
    Window window(ButtonStyle::Capsule, 100, 30);
    const QImage surface = window.button->surface();
    EXPECT_EQ(surface.size(), QSize(100, 30) * scale);
    EXPECT_EQ(surface.devicePixelRatio(), scale);
    EXPECT_EQ(window.button->state().clientWidth, 100);
    EXPECT_EQ(window.button->state().clientHeight, 30);
    const QRegion mask = window.button->mask();
    EXPECT_EQ(mask.boundingRect(), QRect(0, 0, 100, 30));
    EXPECT_FALSE(mask.contains(QPoint(0, 0)));
    EXPECT_TRUE(mask.contains(QPoint(50, 15)));
    const QPoint origin = window.button->pos();
    EXPECT_EQ(window.widget.childAt(origin + QPoint(0, 0)), nullptr);
    EXPECT_EQ(window.widget.childAt(origin + QPoint(99, 15)), window.button);
}

// At a whole ratio the window shows the surface pixel for pixel: nothing is scaled up or
// blurred on the way. At a fractional one Qt scales the surface down to the window's pixels.
TEST(DenseScreen, TheWindowShowsTheSurfaceAtItsResolution) {
    const double ratio = expectedRatio();
    Window window(ButtonStyle::AmberGloss, 161, 33);
    const QImage surface = window.button->surface().convertToFormat(QImage::Format_RGB32);
    const QImage shown = window.button->grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (ratio == std::ceil(ratio)) {
        EXPECT_EQ(shown, surface);
        return;
    }
    EXPECT_NEAR(shown.width(), 161 * ratio, 1);
    EXPECT_NEAR(shown.height(), 33 * ratio, 1);
    // The rim, two device pixels of the surface wide, still covers the window's corner pixel.
    EXPECT_EQ(shown.pixel(0, 0), surface.pixel(0, 0));
}

// The caption is drawn at device resolution: its strokes have edges finer than a logical
// pixel, which a scaled-up picture of the logical size could not have.
TEST(DenseScreen, TheCaptionHasDetailFinerThanALogicalPixel) {
    const int scale = static_cast<int>(std::ceil(expectedRatio()));
    if (scale == 1)
        GTEST_SKIP() << "needs a dense screen";
    Window window(ButtonStyle::Classic, 80, 30);
    const QImage surface = window.button->surface();
    int mixedBlocks = 0;
    for (int y = 0; y + scale <= surface.height(); y += scale)
        for (int x = 0; x + scale <= surface.width(); x += scale) {
            const QRgb first = surface.pixel(x, y);
            bool mixed = false;
            for (int dy = 0; dy < scale; ++dy)
                for (int dx = 0; dx < scale; ++dx)
                    mixed = mixed || surface.pixel(x + dx, y + dy) != first;
            mixedBlocks += mixed;
        }
    EXPECT_GT(mixedBlocks, 10);
}

} // namespace
} // namespace vx
