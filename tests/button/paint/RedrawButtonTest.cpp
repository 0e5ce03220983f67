/*
 * Tests that RedrawButton reloads the context's stored client size from the surface's current
 * size, clears to the button face and then runs the style's painter, if it has one. An overflowing
 * coordinate inside the painter ends the repaint without an exception reaching the caller.
 * Everything drawn before it stays, including a window region that was already set.
 */
#include "paint/RedrawButton.h"
#include "paint/Arithmetic.h"
#include "paint/Primitives.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

// The surface's starting colour and the colour RedrawButton clears to.
constexpr OleColor kFace = rgb(236, 233, 216);

TEST(RedrawButton, ClearsTheSurfaceAndStoresTheClientSize) {
    Surface surface(20, 10);
    FillRectangle(surface, rgb(1, 2, 3), {0, 0, 20, 10});
    PaintContext ctx(surface, PaintInputs{}); // a style without a painter
    surface.resize(30, 12);                   // the control was resized since the context was made
    // The pixels are filled at the new size, so face at (29, 11) proves that the clear covered the
    // resized surface.
    FillRectangle(surface, rgb(1, 2, 3), {0, 0, 30, 12});
    RedrawButton(ctx);
    EXPECT_EQ(ctx.width(), 30);
    EXPECT_EQ(ctx.height(), 12);
    EXPECT_EQ(ctx.clientRect(), (Rect{0, 0, 30, 12}));
    EXPECT_EQ(surface.colorAt(29, 11), kFace);
}

TEST(RedrawButton, AnOverflowAbandonsTheRestOfTheRepaintSilently) {
    Surface surface(10, 5);
    PaintInputs inputs;
    inputs.style.regionCorner = 3;
    inputs.style.painter = [](PaintContext &context) {
        context.setButtonRegion();
        FillRectangle(context.surface, rgb(255, 0, 0), {0, 0, 5, 5});
        DrawFrame(context.surface, 2147483600, 0, 100, 5, rgb(0, 0, 255)); // x + width overflows
        // This fill is never reached, so column 9 keeps the face.
        FillRectangle(context.surface, rgb(0, 255, 0), {5, 0, 10, 5});
    };
    PaintContext ctx(surface, inputs);
    EXPECT_NO_THROW(RedrawButton(ctx));
    EXPECT_EQ(surface.colorAt(0, 0), rgb(255, 0, 0));
    EXPECT_EQ(surface.colorAt(9, 0), kFace);
    ASSERT_TRUE(ctx.windowRegion().has_value()); // done before the failure, so it stays done
    // With a corner of 3, the top-left pixel is cut out of the rounded region.
    EXPECT_FALSE(ctx.windowRegion()->contains(0, 0));
}

} // namespace
} // namespace vx
