#include "StyleTestSupport.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

using namespace test;

constexpr OleColor kFace = rgb(100, 150, 200);

// The pixels of a 20 x 12 button (half row M = 6) that tell the looks apart, each off the
// checkerboard of the focus rectangle (2, 2)-(18, 10).
struct Glass {
    OleColor outerRim;   // (5, 0)
    OleColor innerRim;   // (5, 1)
    OleColor corner;     // (1, 1)
    OleColor upper;      // (5, 3): step 2 of the upper gradient, which starts on row 1
    OleColor lowerTop;   // (5, 6): the first row of the lower gradient
    OleColor lowerRow9;  // (6, 9): step 3 of the lower gradient
    OleColor bottomRow;  // (5, 10): the inner rim's bottom side, or the face when it is off
    OleColor rightInner; // (18, 5)
};

Glass sample(const PaintedButton &b) {
    return {b.at(5, 0), b.at(5, 1), b.at(1, 1),  b.at(5, 3),
            b.at(5, 6), b.at(6, 9), b.at(5, 10), b.at(18, 5)};
}

bool operator==(const Glass &a, const Glass &b) {
    return a.outerRim == b.outerRim && a.innerRim == b.innerRim && a.corner == b.corner &&
           a.upper == b.upper && a.lowerTop == b.lowerTop && a.lowerRow9 == b.lowerRow9 &&
           a.bottomRow == b.bottomRow && a.rightInner == b.rightInner;
}

std::ostream &operator<<(std::ostream &out, const Glass &g) {
    return out << std::hex << "outer " << g.outerRim << " inner " << g.innerRim << " corner "
               << g.corner << " upper " << g.upper << " lowerTop " << g.lowerTop << " lowerRow9 "
               << g.lowerRow9 << " bottomRow " << g.bottomRow << " rightInner " << g.rightInner;
}

constexpr OleColor kWhite = rgb(255, 255, 255);
constexpr OleColor kCorner = rgb(189, 189, 189);

// Upper: (113, 163, 213) = F + 0.05 down to F over 11 steps. Lower: F - 0.02 = (95, 145, 195)
// down to F - 0.15 = (62, 112, 162) over 9 steps, of which rows 6 to 10 show.
constexpr Glass kNormal{rgb(112, 112, 112), kWhite, kCorner, rgb(111, 161, 211), rgb(95, 145, 195),
                        rgb(84, 134, 184),  kWhite, kWhite};
constexpr Glass kNormalBlueRim{rgb(50, 117, 167),  rgb(61, 205, 240), kCorner,
                               rgb(111, 161, 211), rgb(95, 145, 195), rgb(84, 134, 184),
                               rgb(61, 205, 240),  rgb(61, 205, 240)};
constexpr Glass kHot{rgb(50, 117, 167),  kWhite, kCorner, rgb(224, 248, 255), rgb(185, 230, 254),
                     rgb(185, 230, 254), kWhite, kWhite};
// The Pressed inner rim's bottom side lies on row H: row H - 2 shows the lower gradient.
constexpr Glass kPressed{rgb(44, 98, 139),   rgb(163, 181, 191), kCorner,
                         rgb(199, 230, 246), rgb(131, 196, 230), rgb(129, 194, 228),
                         rgb(128, 193, 227), rgb(163, 181, 191)};
// Disabled: the flat face in a rim of F - 0.25 and an inner rim of F + 0.25 (clamped).
constexpr Glass kDisabled{
    rgb(36, 86, 136),   rgb(164, 214, 255), rgb(74, 124, 174), kFace, kFace, kFace,
    rgb(164, 214, 255), rgb(164, 214, 255)};

PaintInputs glassBlue(DrawingState state) {
    PaintInputs inputs = buttonInputs(ButtonStyle::GlassBlue, state);
    inputs.backColor = kFace;
    return inputs;
}

using Case = LookCase<Glass>;

class GlassBlue : public testing::TestWithParam<Case> {};

TEST_P(GlassBlue, ShowsTheGlassAndRimsOfItsStateAndFlags) {
    EXPECT_EQ(sample(PaintedButton(GetParam().inputs, 20, 12)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Looks, GlassBlue,
    testing::Values(
        Case{"Normal", glassBlue(DrawingState::Normal), kNormal},
        Case{"Hot", glassBlue(DrawingState::Hot), kHot},
        Case{"Pressed", glassBlue(DrawingState::Pressed), kPressed},
        Case{"FocusedNormal", focused(glassBlue(DrawingState::Normal)), kNormalBlueRim},
        Case{"DefaultNormal", defaultInActiveForm(glassBlue(DrawingState::Normal)), kNormalBlueRim},
        Case{"FocusedInInactiveForm", formInactive(focused(glassBlue(DrawingState::Normal))),
             kNormal},
        Case{"FocusedHot", focused(glassBlue(DrawingState::Hot)), kHot},
        // A checked button is painted Pressed, so never with the blue double rim.
        Case{"CheckedFocused", checked(focused(glassBlue(DrawingState::Normal))), kPressed},
        Case{"Disabled", disabled(glassBlue(DrawingState::Hot)), kDisabled},
        Case{"DisabledFocusedDefault",
             disabled(defaultInActiveForm(focused(glassBlue(DrawingState::Normal)))), kDisabled}),
    CaseName());

TEST(GlassBlueFace, TheLowerHalfStartsAtHalfTheHeightRoundedToEven) {
    // H = 11 and 13 both split at 6 (5.5 and 6.5 round to even), H = 15 at 8.
    for (const auto &[height, half] : {std::pair{11, 6}, {13, 6}, {15, 8}}) {
        const PaintedButton button(glassBlue(DrawingState::Normal), 20, height);
        EXPECT_EQ(button.at(5, half), rgb(95, 145, 195)) << height;
        EXPECT_NE(button.at(5, half - 1), rgb(95, 145, 195)) << height;
    }
}

} // namespace
} // namespace vx
