#include "StyleTestSupport.h"

#include "StyleColors.h"
#include "support/ReferenceImage.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

using namespace test;

constexpr int kCellWidth = 64;
constexpr int kCellHeight = 24;
constexpr int kGap = 4;

// The looks of one button in its style's colours: Normal, Hot, Pressed, focused and default in
// the active form (with ShowFocusRect on, whatever the style's own default), checked, disabled.
// The strip shows them side by side, transparent outside the window region.
std::vector<PaintInputs> looksOf(ButtonStyle style) {
    PaintInputs button = buttonInputs(style, DrawingState::Normal);
    button.backColor = styleColors(static_cast<int>(style)).backColor.value_or(button.backColor);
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

QImage stripOf(ButtonStyle style) {
    std::vector<QImage> looks;
    for (const PaintInputs &inputs : looksOf(style))
        looks.push_back(shownButton(inputs, kCellWidth, kCellHeight));
    return sideBySide(looks, kGap);
}

struct StripCase {
    const char *name;
    ButtonStyle style;
};

void PrintTo(const StripCase &c, std::ostream *out) { *out << c.name; }

class EdgeStyleReferences : public testing::TestWithParam<StripCase> {};

TEST_P(EdgeStyleReferences, MatchTheCheckedInImages) {
    const QString path = QStringLiteral(SC_SOURCE_DIR "/tests/button/styles/reference/%1-looks.png")
                             .arg(QString::fromLatin1(GetParam().name));
    EXPECT_TRUE(sc::test::MatchesReferenceImage(stripOf(GetParam().style), path));
}

INSTANTIATE_TEST_SUITE_P(Styles, EdgeStyleReferences,
                         testing::Values(StripCase{"classic", ButtonStyle::Classic},
                                         StripCase{"flat", ButtonStyle::Flat},
                                         StripCase{"popup", ButtonStyle::PopUp},
                                         StripCase{"thin-popup", ButtonStyle::ThinPopUp},
                                         StripCase{"blue-rim", ButtonStyle::BlueRim},
                                         StripCase{"toolbar-flat", ButtonStyle::ToolbarFlat},
                                         StripCase{"drop-shadow", ButtonStyle::DropShadow},
                                         StripCase{"glass-blue", ButtonStyle::GlassBlue}),
                         [](const auto &info) {
                             return QString(info.param.name).remove('-').toStdString();
                         });

} // namespace
} // namespace vx
