/*
 * Checks the eight styles in kEdgeStyles on small surfaces. It covers where each style puts its
 * dotted focus rectangle, which repaints give the window a region and what shape that region has,
 * and that sizes from 0 x 0 to 6 x 6 paint without throwing or touching pixels outside the
 * surface. The focus test isolates the rectangle by painting the same inputs with and without
 * showFocusRect. The size test paints into a GuardedSurface, whose sentinel border shows any stray
 * write.
 */
#include "StyleTestSupport.h"

#include "paint/Primitives.h"

#include <optional>
#include <vector>

#include <gtest/gtest.h>

namespace vx {
namespace {

using namespace test;

// The styles that the region and size tests walk through; the focus cases name their styles
// directly.
constexpr ButtonStyle kEdgeStyles[] = {
    ButtonStyle::Classic, ButtonStyle::Flat,        ButtonStyle::PopUp,      ButtonStyle::ThinPopUp,
    ButtonStyle::BlueRim, ButtonStyle::ToolbarFlat, ButtonStyle::DropShadow, ButtonStyle::GlassBlue,
};
constexpr DrawingState kStates[] = {DrawingState::Normal, DrawingState::Hot, DrawingState::Pressed};

// Where the dotted focus rectangle of a 20 x 14 button falls, if anywhere.
using FocusCase = LookCase<std::optional<Rect>>;

class FocusRectangle : public testing::TestWithParam<FocusCase> {};

// ShowFocusRect adds exactly the XOR checkerboard on the expected rectangle, or nothing.
TEST_P(FocusRectangle, FallsOnItsStylesRectangleOnlyWhenTheMarksAllowIt) {
    const FocusCase &c = GetParam();
    // The expected image is the same look with showFocusRect off, plus DrawFocusRect on the
    // expected rectangle if there is one. A rectangle in the wrong place, or one drawn where
    // nullopt is expected, therefore makes the pixels differ.
    PaintInputs hidden = c.inputs;
    hidden.showFocusRect = false;
    PaintedButton expected(hidden, 20, 14);
    if (c.expected)
        DrawFocusRect(expected.surface, *c.expected);
    EXPECT_TRUE(PaintedButton(c.inputs, 20, 14).samePixels(expected));
}

PaintInputs at(ButtonStyle style, DrawingState state) { return buttonInputs(style, state); }

constexpr DrawingState kNormal = DrawingState::Normal;
constexpr DrawingState kHot = DrawingState::Hot;
constexpr DrawingState kPressed = DrawingState::Pressed;
// Rectangles inset evenly from the edges of the 20 x 14 button, with right and bottom exclusive:
// kInset4 is (4, 4)-(20 - 4, 14 - 4) = (4, 4)-(16, 10).
constexpr Rect kInset4{4, 4, 16, 10};
constexpr Rect kInset3{3, 3, 17, 11};
constexpr Rect kInset2{2, 2, 18, 12};

// Design mode, an inactive form, a checked Flat button, ToolbarFlat and a disabled rounded style
// all give no rectangle. DropShadow's rectangle lies inside its raised face at (3, 3)-(W - 6, H -
// 6) and moves to (6, 6)-(W - 3, H - 3) when pressed.
INSTANTIATE_TEST_SUITE_P(
    Styles, FocusRectangle,
    testing::Values(
        FocusCase{"ClassicFocused", focused(at(ButtonStyle::Classic, kNormal)), kInset4},
        FocusCase{"ClassicPressedFocused", focused(at(ButtonStyle::Classic, kPressed)), kInset4},
        FocusCase{"ClassicDefault", defaultInActiveForm(at(ButtonStyle::Classic, kNormal)),
                  kInset4},
        FocusCase{"ClassicInDesignMode", designMode(focused(at(ButtonStyle::Classic, kNormal))),
                  std::nullopt},
        FocusCase{"ClassicInInactiveForm", formInactive(focused(at(ButtonStyle::Classic, kNormal))),
                  std::nullopt},
        FocusCase{"FlatHotFocused", focused(at(ButtonStyle::Flat, kHot)), kInset3},
        FocusCase{"FlatCheckedFocused", checked(focused(at(ButtonStyle::Flat, kNormal))),
                  std::nullopt},
        FocusCase{"PopUpPressedFocused", focused(at(ButtonStyle::PopUp, kPressed)), kInset4},
        FocusCase{"ThinPopUpDefault", defaultInActiveForm(at(ButtonStyle::ThinPopUp, kNormal)),
                  kInset3},
        FocusCase{"BlueRimFocused", focused(at(ButtonStyle::BlueRim, kNormal)), kInset2},
        FocusCase{"BlueRimHotFocused", focused(at(ButtonStyle::BlueRim, kHot)), kInset2},
        FocusCase{"BlueRimPressedDefault", defaultInActiveForm(at(ButtonStyle::BlueRim, kPressed)),
                  kInset2},
        FocusCase{"BlueRimDefaultInInactiveForm",
                  formInactive(defaultInActiveForm(at(ButtonStyle::BlueRim, kNormal))),
                  std::nullopt},
        FocusCase{"BlueRimDisabledFocused", disabled(focused(at(ButtonStyle::BlueRim, kNormal))),
                  std::nullopt},
        FocusCase{"ToolbarFlatFocused", focused(at(ButtonStyle::ToolbarFlat, kNormal)),
                  std::nullopt},
        FocusCase{"DropShadowFocused", focused(at(ButtonStyle::DropShadow, kNormal)),
                  Rect{3, 3, 14, 8}},
        FocusCase{"DropShadowHotDefault", defaultInActiveForm(at(ButtonStyle::DropShadow, kHot)),
                  Rect{3, 3, 14, 8}},
        FocusCase{"DropShadowPressedFocused", focused(at(ButtonStyle::DropShadow, kPressed)),
                  Rect{6, 6, 17, 11}},
        FocusCase{"GlassBlueFocused", focused(at(ButtonStyle::GlassBlue, kNormal)), kInset2},
        FocusCase{"GlassBlueHotFocused", focused(at(ButtonStyle::GlassBlue, kHot)), kInset2},
        // A default button without the focus gets no focus rectangle in this style.
        FocusCase{"GlassBlueDefault", defaultInActiveForm(at(ButtonStyle::GlassBlue, kNormal)),
                  std::nullopt},
        FocusCase{"GlassBlueDisabledFocused",
                  disabled(focused(at(ButtonStyle::GlassBlue, kNormal))), std::nullopt}),
    CaseName());

// The two styles whose window region is rounded and which, when disabled, shape the window in
// every state.
bool hasRoundedCorners(ButtonStyle style) {
    return style == ButtonStyle::BlueRim || style == ButtonStyle::GlassBlue;
}

// Walks 8 styles x 3 states x enabled or not, 48 paints in all, and derives the expected region
// from the rule below. For example, a disabled Hot BlueRim is shaped, but a disabled Hot Classic
// is not.
TEST(EdgeStyleRegions, OnlyNormalAndDisabledRepaintsShapeTheWindow) {
    for (const ButtonStyle style : kEdgeStyles) {
        for (const DrawingState state : kStates) {
            for (const bool enabled : {true, false}) {
                SCOPED_TRACE(testing::Message()
                             << "style " << static_cast<int>(style) << " state "
                             << static_cast<int>(state) << " enabled " << enabled);
                PaintInputs inputs = buttonInputs(style, state);
                inputs.enabled = enabled;
                const PaintedButton button(inputs, 20, 14);
                // Only BlueRim and GlassBlue have a disabled look of their own; ToolbarFlat
                // never shapes the window.
                const bool shaped =
                    style != ButtonStyle::ToolbarFlat &&
                    (state == DrawingState::Normal || (!enabled && hasRoundedCorners(style)));
                // ASSERT, so that the dereference below never runs on an empty optional.
                ASSERT_EQ(button.windowRegion.has_value(), shaped);
                if (shaped) {
                    // The rounded region reaches one pixel past the 20 x 14 size, to (21, 15),
                    // with corner arguments 3, 3; the rectangular region matches the size exactly.
                    EXPECT_EQ(*button.windowRegion,
                              hasRoundedCorners(style)
                                  ? Region::roundedRectangle(0, 0, 21, 15, 3, 3)
                                  : Region::rectangle(0, 0, 20, 14));
                }
            }
        }
    }
}

// This holds even in the Normal state, which otherwise shapes the window for every style except
// ToolbarFlat.
TEST(EdgeStyleRegions, ACheckedButtonDoesNotShapeTheWindow) {
    for (const ButtonStyle style : kEdgeStyles) {
        const PaintedButton button(checked(buttonInputs(style, DrawingState::Normal)), 20, 14);
        EXPECT_FALSE(button.windowRegion.has_value()) << static_cast<int>(style);
    }
}

// A width x height surface that views the middle of a larger buffer whose border must stay
// as it was: a painter that drew off its surface would change it.
struct GuardedSurface {
    static constexpr int kMargin = 3;
    static constexpr std::uint32_t kSentinel = 0xFF123456;

    int width;
    int height;
    // Row length in pixels. Default member initialisers run in declaration order, so width and
    // height must come before stride, and pixels before surface. For a 4 x 2 surface, stride is 10
    // and the buffer holds 10 x 8 = 80 pixels.
    int stride = width + 2 * kMargin;
    std::vector<std::uint32_t> pixels = std::vector<std::uint32_t>(
        static_cast<std::size_t>(stride * (height + 2 * kMargin)), kSentinel);
    // Starts at pixel kMargin of row kMargin; the last argument is the row pitch in bytes, four
    // per pixel.
    Surface surface{pixels.data() + kMargin * stride + kMargin, width, height,
                    stride *static_cast<int>(sizeof(std::uint32_t))};

    // Scans the whole buffer and fails on the first pixel outside the inner rectangle that no
    // longer holds the sentinel. With zero width or height, the inner rectangle is empty and every
    // pixel is checked.
    bool borderIntact() const {
        for (int y = 0; y < height + 2 * kMargin; ++y)
            for (int x = 0; x < stride; ++x) {
                const bool inside =
                    x >= kMargin && x < kMargin + width && y >= kMargin && y < kMargin + height;
                if (!inside && pixels[static_cast<std::size_t>(y * stride + x)] != kSentinel)
                    return false;
            }
        return true;
    }
};

TEST(EdgeStyleSizes, DegenerateSizesPaintWithoutFailingOrLeavingTheSurface) {
    // 96 looks: for each style and state, the plain look, a focused default look, and that look
    // checked and disabled.
    std::vector<PaintInputs> looks;
    for (const ButtonStyle style : kEdgeStyles)
        for (const DrawingState state : kStates) {
            looks.push_back(buttonInputs(style, state));
            PaintInputs marked = defaultInActiveForm(focused(buttonInputs(style, state)));
            looks.push_back(marked);
            looks.push_back(checked(marked));
            looks.push_back(disabled(marked));
        }
    // 49 sizes for each look, 4704 paints in all, including empty and one-pixel surfaces.
    for (int width = 0; width <= 6; ++width)
        for (int height = 0; height <= 6; ++height)
            for (const PaintInputs &inputs : looks) {
                SCOPED_TRACE(testing::Message() << "style " << inputs.buttonStyle << " state "
                                                << static_cast<int>(inputs.state.drawingState)
                                                << " size " << width << "x" << height);
                // A fresh buffer for each paint, so a stray write is tied to the look and size
                // shown in the trace.
                GuardedSurface guarded{width, height};
                PaintContext ctx(guarded.surface, inputs);
                // Straight to the painter: RedrawButton would swallow a failure.
                ASSERT_NO_THROW(inputs.style.painter(ctx));
                ASSERT_TRUE(guarded.borderIntact());
            }
}

} // namespace
} // namespace vx
