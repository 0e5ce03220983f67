#include "PaintedButton.h"

#include "StyleColors.h"
#include "paint/ButtonRegion.h"
#include "support/ReferenceImage.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace vx {
namespace {

constexpr int kWidth = 100;
constexpr int kHeight = 30;
constexpr int kGap = 4;

// One button as it shows: the surface, transparent outside the style's window region.
QImage shownButton(const PaintInputs &inputs) {
    const test::PaintedButton p(inputs, kWidth, kHeight);
    QImage image = p.surface.image().convertToFormat(QImage::Format_ARGB32);
    const Region window = ButtonRegion(inputs.buttonStyle, kWidth, kHeight, kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            if (!window.contains(x, y))
                image.setPixel(x, y, qRgba(0, 0, 0, 0));
    return image;
}

// Normal, Hot, Pressed and checked (pointer away) side by side, in the style's own BackColor
// (a steel blue for the styles that keep the control's), on a white container.
QImage styleStrip(ButtonStyle style) {
    const OleColor back = styleColors(static_cast<int>(style)).backColor.value_or(0xB48246);
    QImage strip(4 * kWidth + 3 * kGap, kHeight, QImage::Format_ARGB32);
    strip.fill(Qt::transparent);
    QPainter painter(&strip);
    int x = 0;
    for (const DrawingState state :
         {DrawingState::Normal, DrawingState::Hot, DrawingState::Pressed}) {
        painter.drawImage(x, 0, shownButton(test::buttonInputs(style, state, back)));
        x += kWidth + kGap;
    }
    PaintInputs checked = test::buttonInputs(style, DrawingState::Normal, back);
    checked.checkBoxMode = true;
    checked.value = true;
    painter.drawImage(x, 0, shownButton(checked));
    return strip;
}

struct Reference {
    ButtonStyle style;
    const char *file;
};

class GradientStyleReference : public testing::TestWithParam<Reference> {};

TEST_P(GradientStyleReference, MatchesItsReferenceImage) {
    EXPECT_TRUE(sc::test::MatchesReferenceImage(
        styleStrip(GetParam().style),
        QStringLiteral(SC_SOURCE_DIR "/tests/button/styles/reference/%1.png")
            .arg(QLatin1String(GetParam().file))));
}

INSTANTIATE_TEST_SUITE_P(Styles, GradientStyleReference,
                         testing::Values(Reference{ButtonStyle::HoverFlat, "hover-flat"},
                                         Reference{ButtonStyle::SoftGradient, "soft-gradient"},
                                         Reference{ButtonStyle::SkyBlue, "sky-blue"},
                                         Reference{ButtonStyle::DeepGloss, "deep-gloss"},
                                         Reference{ButtonStyle::ArcHighlight, "arc-highlight"},
                                         Reference{ButtonStyle::Capsule, "capsule"}),
                         [](const testing::TestParamInfo<Reference> &info) {
                             QString name = QLatin1String(info.param.file);
                             return name.remove(QLatin1Char('-')).toStdString();
                         });

} // namespace
} // namespace vx
