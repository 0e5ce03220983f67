/*
 * Renders each of six gradient styles as Normal, Hot, Pressed and checked at 100 x 30, and
 * compares the side-by-side strip with a reference image named after the style.
 */
#include "PaintedButton.h"
#include "ReferenceStrip.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

using namespace test;

constexpr int kWidth = 100;
constexpr int kHeight = 30;

// Normal, Hot, Pressed and checked (pointer away) side by side, in the style's own BackColor
// (a steel blue for the styles that keep the control's), on a white container.
std::vector<QImage> styleLooks(ButtonStyle style) {
    // Uses the style table's own back colour when it has one, otherwise the fixed fallback, and
    // passes the same colour to all four looks.
    const OleColor back = StyleRowFor(static_cast<int>(style)).backColor.value_or(0xB48246);
    std::vector<QImage> looks;
    for (const DrawingState state :
         {DrawingState::Normal, DrawingState::Hot, DrawingState::Pressed})
        looks.push_back(shownButton(buttonInputs(style, state, back), kWidth, kHeight));
    // The checked look: check-box mode with Value set, in the Normal state, so the pointer is away
    // from the button.
    PaintInputs checked = buttonInputs(style, DrawingState::Normal, back);
    checked.checkBoxMode = true;
    checked.value = true;
    looks.push_back(shownButton(checked, kWidth, kHeight));
    return looks;
}

struct Reference {
    ButtonStyle style;
    const char *name;
};

class GradientStyleReference : public testing::TestWithParam<Reference> {};

TEST_P(GradientStyleReference, MatchesItsReferenceImage) {
    EXPECT_TRUE(
        MatchesReferenceStrip(styleLooks(GetParam().style), QLatin1String(GetParam().name)));
}

// Each string names the reference image that the strip is compared with.
INSTANTIATE_TEST_SUITE_P(Styles, GradientStyleReference,
                         testing::Values(Reference{ButtonStyle::HoverFlat, "hover-flat"},
                                         Reference{ButtonStyle::SoftGradient, "soft-gradient"},
                                         Reference{ButtonStyle::SkyBlue, "sky-blue"},
                                         Reference{ButtonStyle::DeepGloss, "deep-gloss"},
                                         Reference{ButtonStyle::ArcHighlight, "arc-highlight"},
                                         Reference{ButtonStyle::Capsule, "capsule"}),
                         ReferenceTestName());

} // namespace
} // namespace vx
