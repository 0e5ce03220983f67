#include "ReferenceStrip.h"
#include "StyleTestSupport.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

using namespace test;

constexpr int kCellWidth = 64;
constexpr int kCellHeight = 24;

// The looks of one button in its style's colours: Normal, Hot, Pressed, focused and default in
// the active form (with ShowFocusRect on, whatever the style's own default), checked, disabled.
// The strip shows them side by side, transparent outside the window region.
std::vector<PaintInputs> looksOf(ButtonStyle style) {
    PaintInputs button = buttonInputs(style, DrawingState::Normal);
    button.backColor = StyleRowFor(static_cast<int>(style)).backColor.value_or(button.backColor);
    button.containerBackColor = systemColor(COLOR_BTNFACE);
    const auto inState = [&](DrawingState state) {
        PaintInputs inputs = button;
        inputs.state.drawingState = state;
        return inputs;
    };
    return {inState(DrawingState::Normal),
            inState(DrawingState::Hot),
            inState(DrawingState::Pressed),
            defaultInActiveForm(focused(button)),
            checked(button),
            disabled(button)};
}

std::vector<QImage> shownLooksOf(ButtonStyle style) {
    std::vector<QImage> looks;
    for (const PaintInputs &inputs : looksOf(style))
        looks.push_back(shownButton(inputs, kCellWidth, kCellHeight));
    return looks;
}

struct StripCase {
    const char *name;
    ButtonStyle style;
};

void PrintTo(const StripCase &c, std::ostream *out) { *out << c.name; }

class EdgeStyleReferences : public testing::TestWithParam<StripCase> {};

TEST_P(EdgeStyleReferences, MatchTheCheckedInImages) {
    EXPECT_TRUE(MatchesReferenceStrip(shownLooksOf(GetParam().style),
                                      QString::fromLatin1(GetParam().name)));
}

INSTANTIATE_TEST_SUITE_P(Styles, EdgeStyleReferences,
                         testing::Values(StripCase{"classic-looks", ButtonStyle::Classic},
                                         StripCase{"flat-looks", ButtonStyle::Flat},
                                         StripCase{"popup-looks", ButtonStyle::PopUp},
                                         StripCase{"thin-popup-looks", ButtonStyle::ThinPopUp},
                                         StripCase{"blue-rim-looks", ButtonStyle::BlueRim},
                                         StripCase{"toolbar-flat-looks", ButtonStyle::ToolbarFlat},
                                         StripCase{"drop-shadow-looks", ButtonStyle::DropShadow},
                                         StripCase{"glass-blue-looks", ButtonStyle::GlassBlue}),
                         ReferenceTestName());

} // namespace
} // namespace vx
