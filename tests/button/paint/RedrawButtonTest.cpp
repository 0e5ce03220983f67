#include "paint/RedrawButton.h"
#include "ButtonStyle.h"
#include "paint/Arithmetic.h"
#include "paint/Primitives.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

constexpr OleColor kFace = rgb(236, 233, 216);

TEST(RedrawButton, ClearsTheSurfaceAndStoresTheClientSize) {
    Surface surface(20, 10);
    FillRectangle(surface, rgb(1, 2, 3), {0, 0, 20, 10});
    PaintContext ctx(surface, PaintInputs{});
    surface.resize(30, 12); // the control was resized since the context was made
    FillRectangle(surface, rgb(1, 2, 3), {0, 0, 30, 12});
    RedrawButton(ctx, nullptr);
    EXPECT_EQ(ctx.width(), 30);
    EXPECT_EQ(ctx.height(), 12);
    EXPECT_EQ(ctx.clientRect(), (Rect{0, 0, 30, 12}));
    EXPECT_EQ(surface.colorAt(29, 11), kFace);
}

TEST(RedrawButton, StyleValuesWithoutAPainterLeaveTheClearedSurface) {
    for (const int style : {15, -1, 1000}) {
        Surface surface(10, 5);
        surface.setBackColor(rgb(9, 9, 9));
        FillRectangle(surface, rgb(1, 2, 3), {0, 0, 10, 5});
        PaintInputs inputs;
        inputs.buttonStyle = style;
        PaintContext ctx(surface, inputs);
        RedrawButton(ctx);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 10; ++x)
                ASSERT_EQ(surface.colorAt(x, y), rgb(9, 9, 9)) << style;
    }
}

DrawingState paintedState;
void recordState(PaintContext &ctx) { paintedState = ctx.drawingState(); }

struct CheckedCase {
    int style;
    bool checkBoxMode;
    bool value;
    DrawingState expectedState;
};

constexpr int value(ButtonStyle style) { return static_cast<int>(style); }

TEST(RedrawButton, PaintsACheckedButtonPressedExceptForStylesWithTheirOwnCheckedLook) {
    const CheckedCase cases[] = {
        {value(ButtonStyle::BlueRim), true, true, DrawingState::Pressed},
        {value(ButtonStyle::AmberGloss), true, true, DrawingState::Pressed},
        {value(ButtonStyle::Capsule), true, true, DrawingState::Pressed},
        {42, true, true, DrawingState::Pressed},
        {value(ButtonStyle::Classic), true, true, DrawingState::Hot},
        {value(ButtonStyle::HoverFlat), true, true, DrawingState::Hot},
        {value(ButtonStyle::ToolbarFlat), true, true, DrawingState::Hot},
        {value(ButtonStyle::BlueRim), true, false, DrawingState::Hot},
        {value(ButtonStyle::BlueRim), false, true, DrawingState::Hot},
    };
    for (const CheckedCase &c : cases) {
        Surface surface(10, 5);
        PaintInputs inputs;
        inputs.buttonStyle = c.style;
        inputs.checkBoxMode = c.checkBoxMode;
        inputs.value = c.value;
        inputs.state.drawingState = DrawingState::Hot;
        PaintContext ctx(surface, inputs);
        paintedState = DrawingState::Normal;
        RedrawButton(ctx, recordState);
        EXPECT_EQ(paintedState, c.expectedState) << "style " << c.style;
        EXPECT_EQ(ctx.drawingState(), c.expectedState) << "style " << c.style;
    }
}

TEST(RedrawButton, AnOverflowAbandonsTheRestOfTheRepaintSilently) {
    Surface surface(10, 5);
    PaintInputs inputs;
    inputs.buttonStyle = value(ButtonStyle::BlueRim);
    PaintContext ctx(surface, inputs);
    EXPECT_NO_THROW(RedrawButton(ctx, [](PaintContext &context) {
        context.setButtonRegion();
        FillRectangle(context.surface, rgb(255, 0, 0), {0, 0, 5, 5});
        DrawFrame(context.surface, 2147483600, 0, 100, 5, rgb(0, 0, 255)); // x + width overflows
        FillRectangle(context.surface, rgb(0, 255, 0), {5, 0, 10, 5});
    }));
    EXPECT_EQ(surface.colorAt(0, 0), rgb(255, 0, 0));
    EXPECT_EQ(surface.colorAt(9, 0), kFace);
    ASSERT_TRUE(ctx.windowRegion().has_value()); // done before the failure, so it stays done
    EXPECT_FALSE(ctx.windowRegion()->contains(0, 0));
}

} // namespace
} // namespace vx
