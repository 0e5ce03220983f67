#include "paint/LookCache.h"
#include "StyleTestSupport.h"
#include "paint/Primitives.h"

#include <gtest/gtest.h>

#include <functional>

namespace vx {
namespace {

using namespace test;

constexpr int kWidth = 64;
constexpr int kHeight = 24;
constexpr Rect kStoredFocusRect{10, 5, 40, 18};

// What one repaint leaves: the surface with its attributes, and every write-back.
struct Outcome {
    QImage pixels;
    OleColor surfaceBackColor;
    DrawMode drawMode;
    int width;
    int height;
    DrawingState drawingState;
    OleColor foreColor;
    Rect captionFocusRect;
    std::optional<Region> windowRegion;

    bool operator==(const Outcome &) const = default;
};

// A repaint of `inputs`, through `cache` if one is given, on a surface that holds other
// pixels before it starts.
Outcome repaint(const PaintInputs &inputs, LookCache *cache, int width = kWidth,
                int height = kHeight, OleColor surfaceBackColor = systemColor(COLOR_BTNFACE),
                int scale = 1) {
    Surface surface(width, height, scale);
    surface.setBackColor(surfaceBackColor);
    FillRectangle(surface, rgb(1, 2, 3), {0, 0, width, height});
    PaintContext ctx(surface, inputs);
    ctx.setCaptionFocusRect(kStoredFocusRect);
    if (cache)
        RedrawButton(ctx, *cache);
    else
        RedrawButton(ctx);
    return {surface.image().copy(), surface.backColor(), surface.drawMode(), ctx.width(),
            ctx.height(),           ctx.drawingState(),  ctx.foreColor(),    ctx.captionFocusRect(),
            ctx.windowRegion()};
}

// Whether the cache holds the look of `inputs` (restoring it onto a scratch surface).
bool holds(LookCache &cache, const PaintInputs &inputs, int width = kWidth, int height = kHeight) {
    Surface surface(width, height);
    PaintContext ctx(surface, inputs);
    ctx.setCaptionFocusRect(kStoredFocusRect);
    return cache.restore(LookCache::Key(ctx), ctx);
}

// A button of the style in its own colours, with a caption and an access key, over a
// container of another colour.
PaintInputs styledButton(int style) {
    PaintInputs inputs = withStyle({}, style);
    inputs.backColor = StyleRowFor(style).backColor.value_or(rgb(70, 130, 180));
    inputs.foreColor = StyleRowFor(style).foreColor;
    inputs.containerBackColor = rgb(200, 10, 10);
    inputs.caption = QStringLiteral("&Exit");
    inputs.accessKeys = QStringLiteral("e");
    return inputs;
}

std::vector<PaintInputs> looksOf(int style) {
    const PaintInputs button = styledButton(style);
    std::vector<PaintInputs> looks;
    for (const DrawingState state :
         {DrawingState::Normal, DrawingState::Hot, DrawingState::Pressed}) {
        PaintInputs inputs = button;
        inputs.state.drawingState = state;
        looks.push_back(inputs);
    }
    looks.push_back(defaultInActiveForm(focused(button)));
    looks.push_back(checked(button));
    looks.push_back(disabled(button));
    return looks;
}

class EveryStyle : public testing::TestWithParam<int> {};

// The first repaint through the cache paints and keeps the look; the second copies it. Both
// leave exactly what a repaint without the cache leaves.
TEST_P(EveryStyle, CachedRepaintsEqualPaintedOnes) {
    LookCache cache(4 * 1024 * 1024);
    int look = 0;
    for (const PaintInputs &inputs : looksOf(GetParam())) {
        SCOPED_TRACE(look++);
        const Outcome painted = repaint(inputs, nullptr);
        EXPECT_TRUE(repaint(inputs, &cache) == painted);
        ASSERT_TRUE(holds(cache, inputs));
        EXPECT_TRUE(repaint(inputs, &cache) == painted);
    }
}

// The fifteen styles and a value outside them, which paints no face.
INSTANTIATE_TEST_SUITE_P(Styles, EveryStyle, testing::Range(0, kButtonStyleCount + 1));

struct ChangeCase {
    const char *name;
    int style;
    std::function<void(PaintInputs &)> change;
};

void PrintTo(const ChangeCase &c, std::ostream *out) { *out << c.name; }

class AnyChangedInput : public testing::TestWithParam<ChangeCase> {};

// A look kept for one set of inputs never stands in for another.
TEST_P(AnyChangedInput, PaintsANewLook) {
    const ChangeCase &c = GetParam();
    const PaintInputs before = styledButton(c.style);
    PaintInputs after = before;
    c.change(after);
    const Outcome painted = repaint(after, nullptr);
    ASSERT_FALSE(repaint(before, nullptr) == painted) << "the change shows in no repaint";

    LookCache cache(4 * 1024 * 1024);
    repaint(before, &cache);
    EXPECT_TRUE(repaint(after, &cache) == painted);
}

QImage patch(QRgb color) {
    QImage image(6, 6, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, AnyChangedInput,
    testing::Values(
        ChangeCase{"Caption", 7, [](PaintInputs &in) { in.caption = QStringLiteral("&Exit!"); }},
        ChangeCase{"Font", 7, [](PaintInputs &in) { in.font.setBold(!in.font.bold()); }},
        ChangeCase{"BackColor", 7, [](PaintInputs &in) { in.backColor = rgb(1, 2, 3); }},
        ChangeCase{"ForeColor", 7, [](PaintInputs &in) { in.foreColor = rgb(250, 0, 0); }},
        ChangeCase{"DrawingState", 7,
                   [](PaintInputs &in) { in.state.drawingState = DrawingState::Hot; }},
        ChangeCase{"Focus", 0, [](PaintInputs &in) { in = focused(in); }},
        ChangeCase{"ContainerBackColor", 5,
                   [](PaintInputs &in) { in.containerBackColor = rgb(0, 200, 0); }},
        ChangeCase{"AccessKeys", 7, [](PaintInputs &in) { in.accessKeys.clear(); }},
        ChangeCase{"Picture", 7,
                   [](PaintInputs &in) { in.picture.image = patch(qRgb(0, 0, 255)); }},
        ChangeCase{"Style", 7, [](PaintInputs &in) { in = withStyle(in, 10); }}),
    CaseName{});

TEST(LookCache, KeepsNoLookOfAnotherSizeScaleOrSurfaceColour) {
    LookCache cache(4 * 1024 * 1024);
    const PaintInputs button = styledButton(static_cast<int>(ButtonStyle::Capsule));
    repaint(button, &cache);
    EXPECT_TRUE(repaint(button, &cache, kWidth + 1, kHeight) ==
                repaint(button, nullptr, kWidth + 1, kHeight));
    // The same device pixels at scale 1 and at scale 2 are two different looks.
    const OleColor face = systemColor(COLOR_BTNFACE);
    repaint(button, &cache, 2 * kWidth, 2 * kHeight);
    EXPECT_TRUE(repaint(button, &cache, kWidth, kHeight, face, 2) ==
                repaint(button, nullptr, kWidth, kHeight, face, 2));
    const PaintInputs noFace = styledButton(kButtonStyleCount);
    repaint(noFace, &cache);
    EXPECT_TRUE(repaint(noFace, &cache, kWidth, kHeight, rgb(9, 9, 9)) ==
                repaint(noFace, nullptr, kWidth, kHeight, rgb(9, 9, 9)));
}

TEST(LookCache, APictureChangedInPlaceIsANewLook) {
    PaintInputs button = styledButton(static_cast<int>(ButtonStyle::AmberGloss));
    button.picture.image = patch(qRgb(0, 0, 255));
    LookCache cache(4 * 1024 * 1024);
    repaint(button, &cache);
    button.picture.image.setPixel(2, 2, qRgb(255, 255, 0)); // the same image, detached
    EXPECT_TRUE(repaint(button, &cache) == repaint(button, nullptr));
}

TEST(LookCache, DropsTheLeastRecentlyUsedLooksBeyondItsLimit) {
    const std::size_t lookBytes = kWidth * kHeight * 4;
    LookCache cache(2 * lookBytes);
    const std::vector<PaintInputs> looks = looksOf(static_cast<int>(ButtonStyle::AmberGloss));
    repaint(looks[0], &cache);
    repaint(looks[1], &cache);
    ASSERT_TRUE(holds(cache, looks[0])); // now the most recently used
    repaint(looks[2], &cache);
    EXPECT_TRUE(holds(cache, looks[0]));
    EXPECT_FALSE(holds(cache, looks[1]));
    EXPECT_TRUE(holds(cache, looks[2]));
    EXPECT_EQ(cache.byteCount(), 2 * lookBytes);

    repaint(looks[3], &cache, 100, 100); // larger than the whole limit: not kept
    EXPECT_FALSE(holds(cache, looks[3], 100, 100));
    EXPECT_EQ(cache.byteCount(), 2 * lookBytes);
}

} // namespace
} // namespace vx
