/*
 * Tests DrawCaptionAndPicture by painting onto a surface filled with one known face colour and
 * checking the pixels that changed. The helpers build PaintInputs with a font that has no
 * antialiasing, run one drawing pass through a PaintContext, and return the surface. inkOf then
 * gathers the set of changed colours and the box around them. Caption tests compare the result
 * with Qt's own drawText at a computed origin. Picture tests use a small icon with transparent
 * corners and a 200-wide bitmap that holds one column in the mask colour.
 */
#include "paint/CaptionAndPicture.h"
#include "paint/CaptionLayout.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <climits>
#include <set>

namespace vx {
namespace {

// Any pixel that differs from kFace is counted as drawn, so no expected text or picture colour may
// equal this exact value.
constexpr OleColor kFace = rgb(10, 200, 30);
// The colour expected for disabled captions; ColorsTest gets the same value from TranslateColor
// for COLOR_GRAYTEXT.
constexpr OleColor kGreyText = rgb(172, 168, 153);

// Without antialiasing every pixel of the text is exactly the text colour.
QFont sharpFont() {
    QFont font(QStringLiteral("DejaVu Sans"));
    // A size in pixels rather than points keeps the metrics used by the expected rectangles
    // independent of the screen's resolution.
    font.setPixelSize(13);
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

PaintInputs captionInputs(const QString &caption) {
    PaintInputs in;
    in.caption = caption;
    in.font = sharpFont();
    return in;
}

Surface faceSurface(int width, int height) {
    Surface surface(width, height);
    surface.setBackColor(kFace);
    return surface;
}

// The PaintContext is thrown away after the pass, so a test that reads captionFocusRect builds its
// own context instead of calling this.
Surface drawn(Surface surface, const PaintInputs &in) {
    PaintContext ctx(surface, in);
    DrawCaptionAndPicture(ctx);
    return surface;
}

// Every pixel that is no longer the face: the colour it has, and the box around them all.
struct Ink {
    std::set<OleColor> colors;
    // The box starts inverted, so the first ink pixel sets all four edges, and it stays inverted
    // when nothing was drawn. Right and bottom are exclusive: a single ink pixel at (5, 7) gives
    // {5, 7, 6, 8}.
    Rect box{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
};

Ink inkOf(const Surface &surface) {
    Ink ink;
    for (int y = 0; y < surface.height(); ++y)
        for (int x = 0; x < surface.width(); ++x)
            if (surface.colorAt(x, y) != kFace) {
                ink.colors.insert(surface.colorAt(x, y));
                ink.box = {std::min(ink.box.left, x), std::min(ink.box.top, y),
                           std::max(ink.box.right, x + 1), std::max(ink.box.bottom, y + 1)};
            }
    return ink;
}

struct ColourCase {
    bool enabled;
    OleColor foreColor;
    OleColor expected;
};

// Enabled captions use the translated ForeColor, so system COLOR_BTNTEXT comes out black. Disabled
// captions use kGreyText whatever the ForeColor, even white. Each case expects exactly one ink
// colour, which holds only because the font has no antialiasing.
TEST(DrawCaptionAndPicture, WritesInForeColorOrInGreyTextWhenDisabled) {
    const ColourCase cases[] = {
        {true, rgb(200, 0, 0), rgb(200, 0, 0)}, {true, systemColor(COLOR_BTNTEXT), rgb(0, 0, 0)},
        {false, rgb(200, 0, 0), kGreyText},     {false, systemColor(COLOR_BTNTEXT), kGreyText},
        {false, rgb(255, 255, 255), kGreyText},
    };
    for (const ColourCase &c : cases) {
        PaintInputs in = captionInputs(QStringLiteral("Exit"));
        in.enabled = c.enabled;
        in.foreColor = c.foreColor;
        const Ink ink = inkOf(drawn(faceSurface(100, 30), in));
        EXPECT_EQ(ink.colors, std::set<OleColor>{c.expected})
            << "enabled " << c.enabled << ", ForeColor " << c.foreColor;
    }
}

TEST(DrawCaptionAndPicture, DrawsTheCaptionInsideTheFocusRectangleItStores) {
    PaintInputs in = captionInputs(QStringLiteral("Exit"));
    Surface surface = faceSurface(100, 30);
    PaintContext ctx(surface, in);
    DrawCaptionAndPicture(ctx);

    const QFontMetrics metrics(sharpFont(), nullptr);
    const int tw = metrics.horizontalAdvance(QStringLiteral("Exit"));
    const int th = metrics.height();
    // The text of size tw x th is centred on (50, 15), the middle of the 100 x 30 surface, with
    // integer halving: a width of 25 would give left 50 - 12 = 38 and right 63.
    const Rect text{50 - tw / 2, 15 - th / 2, 50 - tw / 2 + tw, 15 - th / 2 + th};
    // The stored rectangle reaches 2 pixels left of the text, 1 right and 1 below, the same shape
    // as focusAround in CaptionLayoutTest.
    EXPECT_EQ(ctx.captionFocusRect(),
              (Rect{text.left - 2, text.top, text.right + 1, text.bottom + 1}));
    const Rect box = inkOf(surface).box;
    EXPECT_GE(box.left, text.left);
    EXPECT_GE(box.top, text.top);
    EXPECT_LE(box.right, text.right);
    EXPECT_LE(box.bottom, text.bottom);
}

// A pressed pass leaves the rectangle passed in through state as it was, so the focus rectangle
// stays where the last non-pressed pass put it.
TEST(DrawCaptionAndPicture, APressedPassKeepsTheStoredFocusRectangle) {
    PaintInputs in = captionInputs(QStringLiteral("Exit"));
    in.state.captionFocusRect = {1, 2, 3, 4};
    in.state.drawingState = DrawingState::Pressed;
    Surface surface = faceSurface(100, 30);
    PaintContext ctx(surface, in);
    DrawCaptionAndPicture(ctx);
    EXPECT_EQ(ctx.captionFocusRect(), (Rect{1, 2, 3, 4}));
}

// A caption drawn by Qt alone, without mnemonics, from the top-left of (x, y).
Surface plainText(const QString &text, int x, int y) {
    Surface surface = faceSurface(100, 30);
    QImage image = surface.image();
    QPainter painter(&image);
    painter.setFont(sharpFont());
    painter.setPen(Qt::black);
    painter.drawText(QRect(x, y, 100, 30), Qt::AlignLeft | Qt::AlignTop, text);
    return surface;
}

bool samePixels(const Surface &a, const Surface &b) {
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.colorAt(x, y) != b.colorAt(x, y))
                return false;
    return true;
}

// With CaptionAlign 0 the caption starts at x 4, the left inset, with its top at 15 - th / 2. The
// whole surface must match Qt drawing the literal "A&B" there.
TEST(DrawCaptionAndPicture, AnAmpersandPairDrawsOneAmpersand) {
    PaintInputs in = captionInputs(QStringLiteral("A&&B"));
    in.captionAlign = 0;
    in.foreColor = rgb(0, 0, 0);
    const int th = QFontMetrics(sharpFont(), nullptr).height();
    EXPECT_TRUE(samePixels(drawn(faceSurface(100, 30), in),
                           plainText(QStringLiteral("A&B"), 4, 15 - th / 2)));
}

// The caption with an access key sits 3 pixels further right, at x 7, matching the "access key,
// left" layout case.
TEST(DrawCaptionAndPicture, TheAccessKeyIsUnderlinedAndTheCaptionMovesRightBy3) {
    PaintInputs in = captionInputs(QStringLiteral("&Save"));
    in.captionAlign = 0;
    in.foreColor = rgb(0, 0, 0);
    in.accessKeys = QStringLiteral("s");
    const Surface withKey = drawn(faceSurface(100, 30), in);
    const int th = QFontMetrics(sharpFont(), nullptr).height();
    const Surface word = plainText(QStringLiteral("Save"), 4 + 3, 15 - th / 2);

    // Every pixel of the word is there, and more: the underline, below the word.
    const Ink wordInk = inkOf(word);
    int extra = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 100; ++x) {
            // ASSERT stops at the first word pixel that differs, so a caption shifted by a pixel
            // fails once rather than for every pixel.
            if (word.colorAt(x, y) != kFace)
                ASSERT_EQ(withKey.colorAt(x, y), word.colorAt(x, y)) << x << ", " << y;
            else if (withKey.colorAt(x, y) != kFace) {
                ++extra;
                // Extra pixels may only appear from 3 rows above the bottom of the word's ink box
                // downward, where the underline goes.
                EXPECT_GE(y, wordInk.box.bottom - 3) << "underline at " << x << ", " << y;
            }
        }
    EXPECT_GT(extra, 0);
}

// A 4 x 4 icon, red, its corners transparent.
Picture redIcon() {
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(qRgba(255, 0, 0, 255));
    for (const auto &[x, y] : {std::pair{0, 0}, {3, 0}, {0, 3}, {3, 3}})
        image.setPixel(x, y, qRgba(0, 0, 0, 0));
    return {image, PictureKind::Icon};
}

// Columns of a 200 x 20 bitmap: red channel = column, green = 50, except column 1 in the mask
// colour.
Picture wideBitmap() {
    QImage image(200, 20, QImage::Format_RGB32);
    for (int x = 0; x < 200; ++x)
        for (int y = 0; y < 20; ++y)
            image.setPixel(x, y, x == 1 ? qRgb(224, 224, 224) : qRgb(x, 50, 0));
    return {image, PictureKind::Bitmap};
}

PaintInputs pictureInputs(const Picture &picture) {
    PaintInputs in;
    in.picture = picture;
    in.pictureAlign = 4; // centred
    in.maskColor = rgb(224, 224, 224);
    return in;
}

TEST(DrawCaptionAndPicture, AnIconLetsTheFaceShowThroughItsTransparentPixels) {
    // 20 x 10: the 4 x 4 icon centred at (8, 3).
    for (const bool enabled : {true, false}) {
        PaintInputs in = pictureInputs(redIcon());
        in.enabled = enabled;
        const Surface surface = drawn(faceSurface(20, 10), in);
        // A disabled icon turns every opaque pixel grey with the channel average: (255 + 0 + 0) /
        // 3 = 85.
        const OleColor red = enabled ? rgb(255, 0, 0) : rgb(85, 85, 85);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) {
                const bool corner = (x == 0 || x == 3) && (y == 0 || y == 3);
                EXPECT_EQ(surface.colorAt(8 + x, 3 + y), corner ? kFace : red)
                    << "enabled " << enabled << " at " << x << ", " << y;
            }
        // The icon's offset is (20 - 4) / 2 = 8 and (10 - 4) / 2 = 3, so its ink box is {8, 3, 12,
        // 7}. The corners add nothing to it.
        EXPECT_EQ(inkOf(surface).box, (Rect{8, 3, 12, 7}));
    }
}

TEST(DrawCaptionAndPicture, ABitmapTooWideIsCroppedWithTheMaskColourAndScaledWithout) {
    // 100 x 30, PictureAlign 4: the 200 x 20 bitmap goes to (1, 5), cut to 92 pixels wide.
    PaintInputs in = pictureInputs(wideBitmap());
    in.useMaskColor = true;
    const Surface cropped = drawn(faceSurface(100, 30), in);
    // With the mask colour the bitmap is copied 1:1 from its left edge. Pixel 1 + 91 shows column
    // 91, rows 5 to 24 hold its 20 rows, and column 1 is skipped, so the face shows there.
    EXPECT_EQ(cropped.colorAt(1, 5), rgb(0, 50, 0));
    EXPECT_EQ(cropped.colorAt(1 + 1, 5), kFace) << "mask colour left out";
    EXPECT_EQ(cropped.colorAt(1 + 91, 24), rgb(91, 50, 0));
    EXPECT_EQ(cropped.colorAt(1 + 92, 5), kFace);
    EXPECT_EQ(cropped.colorAt(1, 25), kFace);

    in.useMaskColor = false;
    const Surface scaled = drawn(faceSurface(100, 30), in);
    // Pixel i of 92 shows column (2i + 1) x 200 / 184: the whole width squeezed in.
    EXPECT_EQ(scaled.colorAt(1, 5), rgb(224, 224, 224)) << "the mask colour is drawn";
    // Pixel 91 shows column (2 * 91 + 1) * 200 / 184 = 36600 / 184 = 198, and pixel 0 shows column
    // 200 / 184 = 1, the mask column.
    EXPECT_EQ(scaled.colorAt(1 + 91, 5), rgb(198, 50, 0));
    EXPECT_EQ(scaled.colorAt(1 + 92, 5), kFace);
}

TEST(DrawCaptionAndPicture, ADisabledBitmapIsGreyedWholeWithoutItsMaskColour) {
    PaintInputs in = pictureInputs(wideBitmap());
    // useMaskColor is set, yet the disabled bitmap is still stretched whole like the unmasked one,
    // with no pixel skipped.
    in.useMaskColor = true;
    in.enabled = false;
    const Surface surface = drawn(faceSurface(100, 30), in);
    // Squeezed like the scaled bitmap: pixel 30 shows column 66, (66 + 50 + 0) / 3 = 38.
    EXPECT_EQ(surface.colorAt(1, 5), rgb(224, 224, 224));
    EXPECT_EQ(surface.colorAt(1 + 30, 5), rgb(38, 38, 38));
    EXPECT_EQ(surface.colorAt(1 + 92, 5), kFace);
}

TEST(DrawCaptionAndPicture, PressedContentMovesByTheStylesPressedOffset) {
    PaintInputs in = pictureInputs(redIcon());
    in.style.caption.pressed = {1, {1, 1, 1, 1}};
    in.state.drawingState = DrawingState::Pressed;
    // With this pressed entry the icon box moves from {8, 3, 12, 7} one pixel right and one down.
    EXPECT_EQ(inkOf(drawn(faceSurface(20, 10), in)).box, (Rect{9, 4, 13, 8}));
}

} // namespace
} // namespace vx
