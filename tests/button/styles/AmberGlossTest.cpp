#include "PaintedButton.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

using namespace test;

constexpr OleColor kConsoleBlue = rgb(173, 209, 255);

// A console button, 161 x 33, painted through RedrawButton as the control paints it.
struct Painted {
    Surface surface{161, 33};
    explicit Painted(const PaintInputs &inputs) {
        PaintContext ctx(surface, withStyle(inputs, static_cast<int>(ButtonStyle::AmberGloss)));
        RedrawButton(ctx);
    }
    OleColor at(int x, int y) const { return surface.colorAt(x, y); }
    bool operator==(const Painted &other) const { return surface.image() == other.surface.image(); }
};

PaintInputs consoleButton(DrawingState state) {
    PaintInputs inputs;
    inputs.backColor = kConsoleBlue;
    inputs.state.drawingState = state;
    return inputs;
}

bool rimIs(const Painted &p, OleColor color) {
    for (int x = 0; x < 161; ++x)
        if (p.at(x, 0) != color || p.at(x, 32) != color)
            return false;
    for (int y = 0; y < 33; ++y)
        if (p.at(0, y) != color || p.at(160, y) != color)
            return false;
    return true;
}

// The four band ends of a 161 x 33 face: T = round(33 / 2.7) = 12 upper rows, L = 21 lower.
// Rows 0 and 32 belong to the rim, so the ends show one row in: each band's gradient has its
// own colour1 on its first row and colour2 on its last.
struct BandEnds {
    OleColor upperRow1, upperLast, lowerFirst, lowerRow31;
};

BandEnds bandEnds(const Painted &p) {
    return {p.at(80, 1), p.at(80, 11), p.at(80, 12), p.at(80, 31)};
}

bool operator==(const BandEnds &a, const BandEnds &b) {
    return a.upperRow1 == b.upperRow1 && a.upperLast == b.upperLast &&
           a.lowerFirst == b.lowerFirst && a.lowerRow31 == b.lowerRow31;
}

std::ostream &operator<<(std::ostream &out, const BandEnds &e) {
    return out << std::hex << e.upperRow1 << " " << e.upperLast << " " << e.lowerFirst << " "
               << e.lowerRow31;
}

TEST(AmberGloss, NormalConsoleButtonHasTheBandsAndRimOfItsBackColor) {
    const Painted p(consoleButton(DrawingState::Normal));
    // Upper band from (226, 244, 255) to (182, 218, 255) over 11 steps: row 1 is 226 - 44 / 11
    // and 244 - 26 / 11 (truncated). Lower band from (173, 209, 255) to (181, 217, 255) over 20
    // steps: row 31 is step 19, 173 + 8 x 19 / 20.
    EXPECT_EQ(bandEnds(p), (BandEnds{rgb(222, 242, 255), rgb(182, 218, 255), rgb(173, 209, 255),
                                     rgb(180, 216, 255)}));
    EXPECT_TRUE(rimIs(p, rgb(86, 122, 168)));
    EXPECT_EQ(p.at(1, 12), kConsoleBlue); // the bands span the full width inside the rim
    EXPECT_EQ(p.at(159, 11), rgb(182, 218, 255));
}

TEST(AmberGloss, HotAndPressedUseFixedBandsWhateverTheBackColor) {
    struct Case {
        DrawingState state;
        BandEnds ends;
    };
    // Row 1 and row 31 are step 1 of 11 and step 19 of 20 of each fixed gradient, every
    // step truncated toward zero (255 - 21 / 11 = 254, 225 - 53 / 11 = 221).
    const Case cases[] = {
        {DrawingState::Hot,
         {rgb(255, 254, 221), rgb(255, 234, 172), rgb(255, 215, 103), rgb(255, 227, 150)}},
        {DrawingState::Pressed,
         {rgb(255, 192, 88), rgb(255, 175, 81), rgb(255, 143, 70), rgb(255, 207, 93)}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.state));
        for (const OleColor back : {kConsoleBlue, rgb(10, 20, 30)}) {
            PaintInputs inputs = consoleButton(c.state);
            inputs.backColor = back;
            const Painted p(inputs);
            EXPECT_EQ(bandEnds(p), c.ends);
            EXPECT_TRUE(rimIs(p, ShiftColor(back, -0.34f)));
        }
    }
}

TEST(AmberGloss, CheckedShowsTheCheckedBandsInEveryStateWhileThePointerIsAway) {
    for (const DrawingState state :
         {DrawingState::Normal, DrawingState::Hot, DrawingState::Pressed}) {
        PaintInputs inputs = consoleButton(state);
        inputs.checkBoxMode = true;
        inputs.value = true;
        const Painted p(inputs);
        EXPECT_EQ(bandEnds(p), (BandEnds{rgb(255, 215, 164), rgb(255, 192, 111), rgb(255, 171, 63),
                                         rgb(255, 222, 114)}))
            << static_cast<int>(state);
        EXPECT_TRUE(rimIs(p, rgb(86, 122, 168)));
    }
}

TEST(AmberGloss, CheckedWithThePointerInsideEndsExactlyAsPressed) {
    PaintInputs checked = consoleButton(DrawingState::Hot);
    checked.checkBoxMode = true;
    checked.value = true;
    checked.state.mouseInside = true;
    EXPECT_TRUE(Painted(checked) == Painted(consoleButton(DrawingState::Pressed)));
}

TEST(AmberGloss, CheckBoxModeWithoutValueIsAPlainButton) {
    PaintInputs unchecked = consoleButton(DrawingState::Hot);
    unchecked.checkBoxMode = true;
    EXPECT_TRUE(Painted(unchecked) == Painted(consoleButton(DrawingState::Hot)));
}

TEST(AmberGloss, EnabledFocusAndDefaultChangeNothing) {
    PaintInputs inputs = consoleButton(DrawingState::Normal);
    inputs.enabled = false;
    inputs.showFocusRect = true;
    inputs.state.hasFocus = true;
    inputs.state.isDefault = true;
    inputs.state.focusCuesVisible = true;
    EXPECT_TRUE(Painted(inputs) == Painted(consoleButton(DrawingState::Normal)));
}

TEST(AmberGloss, ExtremeBackColorsClampInTheRimAndTheNormalBands) {
    PaintInputs dark = consoleButton(DrawingState::Normal);
    dark.backColor = rgb(40, 40, 40);
    EXPECT_TRUE(rimIs(Painted(dark), rgb(0, 0, 0)));

    PaintInputs light = consoleButton(DrawingState::Normal);
    light.backColor = rgb(250, 250, 250);
    const Painted p(light);
    // 250 + 18 clamps to 255; blended with the face that is 252.5, which rounds to 252.
    EXPECT_EQ(p.at(80, 11), rgb(252, 252, 252));
    EXPECT_EQ(p.at(80, 1), rgb(255, 255, 255));
}

TEST(AmberGloss, BandsTileTheFullHeightAtEverySize) {
    for (int h = 1; h <= 60; ++h) {
        Surface surface(5, h);
        surface.setBackColor(rgb(0, 0, 0));
        PaintContext ctx(surface, withStyle(consoleButton(DrawingState::Hot),
                                            static_cast<int>(ButtonStyle::AmberGloss)));
        RedrawButton(ctx);
        for (int y = 1; y < h - 1; ++y)
            ASSERT_NE(surface.colorAt(2, y), rgb(0, 0, 0)) << "height " << h << " row " << y;
    }
}

TEST(AmberGloss, AnUnknownStatePaintsNothing) {
    PaintInputs inputs = consoleButton(static_cast<DrawingState>(5));
    const Painted p(inputs);
    EXPECT_EQ(p.at(0, 0), rgb(236, 233, 216)); // the cleared surface
    EXPECT_EQ(p.at(80, 16), rgb(236, 233, 216));
}

} // namespace
} // namespace vx
