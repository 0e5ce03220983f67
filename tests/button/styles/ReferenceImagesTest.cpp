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

std::vector<QImage> shownLooksOf(ButtonStyle style, int scale = 1) {
    std::vector<QImage> looks;
    for (const PaintInputs &inputs : looksOf(style))
        looks.push_back(shownButton(inputs, kCellWidth, kCellHeight, scale));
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

// On a screen of twice the density: every look drawn in device pixels, its rims two pixels
// wide, its gradients and slopes in device steps, its window region that of the logical size.
class DenseScreenReferences : public testing::TestWithParam<StripCase> {};

TEST_P(DenseScreenReferences, MatchTheCheckedInImages) {
    EXPECT_TRUE(MatchesReferenceStrip(shownLooksOf(GetParam().style, 2),
                                      QString::fromLatin1(GetParam().name)));
}

INSTANTIATE_TEST_SUITE_P(
    Styles, DenseScreenReferences,
    testing::Values(StripCase{"blue-rim-looks-ratio2", ButtonStyle::BlueRim},
                    StripCase{"glass-blue-looks-ratio2", ButtonStyle::GlassBlue},
                    StripCase{"deep-gloss-looks-ratio2", ButtonStyle::DeepGloss},
                    StripCase{"classic-looks-ratio2", ButtonStyle::Classic}),
    ReferenceTestName());

// What the window shows stays of the logical size: a repaint at scale 2 hands the window the
// region and write-backs of the repaint at scale 1, caption layout included, for every style
// and look.
TEST(DenseScreen, WriteBacksAreThoseOfTheLogicalSize) {
    for (int style = 0; style < kButtonStyleCount; ++style)
        for (PaintInputs inputs : looksOf(static_cast<ButtonStyle>(style))) {
            inputs.caption = QStringLiteral("E&xit");
            inputs.accessKeys = QStringLiteral("x");
            const PaintedButton once(inputs, kCellWidth, kCellHeight);
            const PaintedButton twice(inputs, kCellWidth, kCellHeight, {}, 2);
            EXPECT_EQ(twice.windowRegion, once.windowRegion) << style;
            EXPECT_EQ(twice.captionFocusRect, once.captionFocusRect) << style;
            EXPECT_EQ(twice.foreColor, once.foreColor) << style;
            EXPECT_EQ(twice.drawingState, once.drawingState) << style;
        }
}

} // namespace
} // namespace vx
