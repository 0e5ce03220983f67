#include "Gradient.h"

#include "Arithmetic.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace vx {

namespace {

struct Channels {
    int r, g, b;
};

Channels channelsOf(OleColor color) {
    const std::int32_t rgbPart = color & 0xFFFFFF;
    return {color & 0xFF, (rgbPart / 256) & 0xFF, (rgbPart / 65536) & 0xFF};
}

// from + trunc(i x delta / steps) for i = 0, 1, ..., stepped without a division per entry:
// the quotient and remainder of i x |delta| / steps grow by those of |delta| / steps.
class ChannelSteps {
public:
    ChannelSteps(int from, int delta, int steps)
        : from_(from), sign_(delta < 0 ? -1 : 1), quotientStep_(std::abs(delta) / steps),
          remainderStep_(std::abs(delta) % steps), steps_(steps) {
        CheckedMultiply(steps, delta); // i x delta must fit in 32 bits for every step
    }

    int next() {
        const int value = from_ + sign_ * quotient_;
        quotient_ += quotientStep_;
        remainder_ += remainderStep_;
        if (remainder_ >= steps_) {
            remainder_ -= steps_;
            ++quotient_;
        }
        return value;
    }

private:
    int from_, sign_, quotientStep_, remainderStep_, steps_;
    int quotient_ = 0, remainder_ = 0;
};

// The table of n + 1 surface pixels; entry i is R << 16 | G << 8 | B (made opaque).
std::vector<std::uint32_t> gradientTable(OleColor color1, OleColor color2, int steps) {
    const Channels from = channelsOf(color1);
    const Channels to = channelsOf(color2);
    const auto pack = [](int r, int g, int b) {
        return 0xFF000000u | static_cast<std::uint32_t>(r << 16 | g << 8 | b);
    };
    if (steps == 0)
        return {pack(from.r / 2 + to.r / 2, from.g / 2 + to.g / 2, from.b / 2 + to.b / 2)};
    ChannelSteps r(from.r, to.r - from.r, steps);
    ChannelSteps g(from.g, to.g - from.g, steps);
    ChannelSteps b(from.b, to.b - from.b, steps);
    std::vector<std::uint32_t> table(static_cast<std::size_t>(steps) + 1);
    for (std::uint32_t &entry : table) {
        const int red = r.next();
        const int green = g.next();
        entry = pack(red, green, b.next());
    }
    return table;
}

// Where pixel (column, row) of the gradient's picture, row 0 at the top, sits in the table:
// at first + row x rowStep + column x columnStep.
struct TableLayout {
    std::ptrdiff_t first;
    std::ptrdiff_t rowStep;
    std::ptrdiff_t columnStep;
};

TableLayout layoutOf(GradientDirection direction, int height) {
    switch (direction) {
    case GradientDirection::Horizontal:
        return {0, 0, 1};
    case GradientDirection::Vertical:
        return {0, 1, 0};
    case GradientDirection::DiagonalDown:
        return {0, 1, 1};
    case GradientDirection::DiagonalUp: // row u counted from the bottom starts at entry u
        return {height - 1, -1, 1};
    }
    return {0, 0, 0};
}

// The row loops are built for the widest vectors the processor has as well, picked when the
// program starts: a large gradient takes as long as its stores.
#if defined(__x86_64__) && defined(__GNUC__)
#define VX_WIDEST_VECTORS __attribute__((target_clones("avx2", "default")))
#else
#define VX_WIDEST_VECTORS
#endif

// Rows top to bottom - 1, columns left to right - 1 of the surface, from the table through
// the layout; (x, y) is the gradient's top-left corner.
VX_WIDEST_VECTORS void putRows(Surface &surface, const std::uint32_t *table,
                               const TableLayout &layout, int x, int y, int left, int right,
                               int top, int bottom) {
    const int count = right - left;
    for (int row = top; row < bottom; ++row) {
        const std::uint32_t *entries =
            table + layout.first + (row - y) * layout.rowStep + (left - x) * layout.columnStep;
        std::uint32_t *target = surface.row(row) + left;
        if (layout.columnStep == 0) {
            const std::uint32_t pixel = *entries;
            for (int i = 0; i < count; ++i)
                target[i] = pixel;
        } else {
            std::copy(entries, entries + count, target);
        }
    }
}

} // namespace

void DrawGradient(Surface &surface, int x, int y, int width, int height, OleColor color1,
                  OleColor color2, GradientDirection direction) {
    if (width <= 0 || height <= 0)
        return;
    // Worked out in device pixels: at scale s the gradient has s times the steps.
    const int s = surface.scale();
    x = CheckedMultiply(x, s);
    y = CheckedMultiply(y, s);
    width = CheckedMultiply(width, s);
    height = CheckedMultiply(height, s);
    int steps = 0;
    switch (direction) {
    case GradientDirection::Horizontal:
        steps = width - 1;
        break;
    case GradientDirection::Vertical:
        steps = height - 1;
        break;
    case GradientDirection::DiagonalDown:
    case GradientDirection::DiagonalUp:
        steps = CheckedAdd(width, height) - 2;
        break;
    }
    CheckedMultiply(width, height); // a pixel count beyond 32 bits overflows
    const std::vector<std::uint32_t> table = gradientTable(color1, color2, steps);

    // The one blit. The bitmap it copies is the table itself, read through the layout: every
    // row of a width x height bitmap filled from the table is a run of entries (or one entry
    // repeated), so the rows go straight from the table to the surface, clipped, without a
    // bitmap of their own in between.
    const int left = std::max(x, 0);
    const int right =
        static_cast<int>(std::min<long long>(static_cast<long long>(x) + width, surface.width()));
    const int top = std::max(y, 0);
    const int bottom =
        static_cast<int>(std::min<long long>(static_cast<long long>(y) + height, surface.height()));
    if (left >= right || top >= bottom)
        return;
    putRows(surface, table.data(), layoutOf(direction, height), x, y, left, right, top, bottom);
}

} // namespace vx
