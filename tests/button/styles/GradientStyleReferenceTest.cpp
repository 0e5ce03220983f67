#include "PaintedButton.h"

#include "StyleColors.h"
#include "support/ReferenceImage.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

constexpr int kWidth = 100;
constexpr int kHeight = 30;
constexpr int kGap = 4;

// Normal, Hot, Pressed and checked (pointer away) side by side, in the style's own BackColor
// (a steel blue for the styles that keep the control's), on a white container.
QImage styleStrip(ButtonStyle style) {
    const OleColor back = styleColors(static_cast<int>(style)).backColor.value_or(0xB48246);
    std::vector<QImage> looks;
    for (const DrawingState state :
         {DrawingState::Normal, DrawingState::Hot, DrawingState::Pressed})
        looks.push_back(test::shownButton(test::buttonInputs(style, state, back), kWidth, kHeight));
    PaintInputs checked = test::buttonInputs(style, DrawingState::Normal, back);
    checked.checkBoxMode = true;
    checked.value = true;
    looks.push_back(test::shownButton(checked, kWidth, kHeight));
    return test::sideBySide(looks, kGap);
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
