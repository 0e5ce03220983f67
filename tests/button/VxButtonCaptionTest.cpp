/*
 * Checks how VxButton draws its caption, by reading exact pixel colours from the retained surface
 * of a 161 x 33 AmberGloss button with a light blue back colour. One test counts caption pixels
 * before and after disabling the control. The other recomputes the caption position from font
 * metrics and compares it with the stored focus rectangle.
 */
#include "VxButton.h"
#include "styles/ButtonStyle.h"

#include <QFontMetrics>
#include <gtest/gtest.h>

namespace vx {
namespace {

constexpr OleColor kConsoleBlue = rgb(173, 209, 255);

// A console button: AmberGloss, 161 x 33, in a font drawn without antialiasing so that every
// pixel of its text is exactly the text colour.
struct ConsoleButton {
    QWidget window;
    VxButton *button = new VxButton(&window);

    ConsoleButton() {
        button->initNew();
        button->setGeometry(0, 0, 161, 33);
        button->setButtonStyle(static_cast<int>(ButtonStyle::AmberGloss));
        button->setBackColor(kConsoleBlue);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(13);
        font.setStyleStrategy(QFont::NoAntialias);
        button->setFont(font);
    }

    // Pixels of the surface in exactly this colour.
    int pixelsOf(QRgb color) const {
        const QImage surface = button->surface();
        int count = 0;
        for (int y = 0; y < surface.height(); ++y)
            for (int x = 0; x < surface.width(); ++x)
                count += (surface.pixel(x, y) & 0xFFFFFF) == (color & 0xFFFFFF);
        return count;
    }
};

TEST(VxButtonCaption, TheCaptionIsDrawnInForeColorOrGreyWhenDisabled) {
    ConsoleButton b;
    b.button->setCaption(QStringLiteral("E&xit"));
    // Counts the black caption pixels while enabled. The disabled caption must then have exactly
    // as many grey pixels, so the same glyphs are drawn, only recoloured.
    const int black = b.pixelsOf(qRgb(0, 0, 0));
    EXPECT_GT(black, 20);
    EXPECT_EQ(b.pixelsOf(qRgb(172, 168, 153)), 0);

    b.button->setEnabled(false);
    EXPECT_EQ(b.pixelsOf(qRgb(0, 0, 0)), 0);
    EXPECT_EQ(b.pixelsOf(qRgb(172, 168, 153)), black);
}

TEST(VxButtonCaption, TheAccessKeyMovesTheStoredFocusRectangle) {
    ConsoleButton b;
    const QFontMetrics metrics(b.button->Font());
    b.button->setCaption(QStringLiteral("&Save"));
    const int tw = metrics.horizontalAdvance(QStringLiteral("&Save"));
    const int th = metrics.height();
    // Integer division gives 161 / 2 = 80 and 33 / 2 = 16, and the text width includes the
    // ampersand. The expected rectangle starts 2 pixels left of the text and ends 1 past its right
    // and bottom.
    const int cx = 161 / 2 - tw / 2 + 3;
    const int cy = 33 / 2 - th / 2;
    EXPECT_EQ(b.button->state().captionFocusRect, (Rect{cx - 2, cy, cx + tw + 1, cy + th + 1}));
}

} // namespace
} // namespace vx
