#include "Gradient.h"

#include "Arithmetic.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <cpuid.h>
#endif

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

namespace vx {

namespace {

struct Channels {
    int r, g, b;
};

Channels channelsOf(OleColor color) {
    const std::int32_t rgbPart = color & 0xFFFFFF;
    return {color & 0xFF, (rgbPart / 256) & 0xFF, (rgbPart / 65536) & 0xFF};
}

// The row loops are built for the widest vectors the processor has as well, picked when the
// program starts: a large gradient takes as long as its stores.
#if defined(__x86_64__) && defined(__GNUC__)
#define VX_WIDEST_VECTORS __attribute__((target_clones("avx2", "default")))
#else
#define VX_WIDEST_VECTORS
#endif

// Four consecutive table entries at a time, one per lane.
using Lanes = std::int32_t __attribute__((vector_size(16)));
constexpr int kLanes = 4;

// from + trunc(i x delta / steps) for i = 0, 1, ..., stepped without a division per entry:
// the quotient and remainder of i x |delta| / steps grow by those of |delta| / steps. Lane k
// holds entry i + k and steps by four entries at once, so the lanes run side by side.
struct ChannelLanes {
    ChannelLanes(int from, int delta, int steps)
        : from(from), negative(delta < 0), steps(Lanes{} + steps),
          quotientStep(Lanes{} + kLanes * std::abs(delta) / steps),
          remainderStep(Lanes{} + kLanes * std::abs(delta) % steps) {
        CheckedMultiply(steps, delta); // i x delta must fit in 32 bits for every step
        for (int k = 0; k < kLanes; ++k) {
            quotient[k] = k * std::abs(delta) / steps;
            remainder[k] = k * std::abs(delta) % steps;
        }
    }

    int from;
    bool negative;
    Lanes steps, quotientStep, remainderStep;
    Lanes quotient{}, remainder{};
};

using Table = std::unique_ptr<std::uint32_t[]>;

constexpr std::uint32_t pack(int r, int g, int b) {
    return 0xFF000000u | static_cast<std::uint32_t>(r << 16 | g << 8 | b);
}

// Entries 0 to count - 1 (a multiple of four) of the table; the lanes are advanced in place.
VX_WIDEST_VECTORS void fillTable(std::uint32_t *table, int count, ChannelLanes &r, ChannelLanes &g,
                                 ChannelLanes &b) {
    for (int i = 0; i < count; i += kLanes) {
        Lanes entries = Lanes{} + static_cast<std::int32_t>(0xFF000000u);
        for (auto [channel, shift] : {std::pair{&r, 16}, {&g, 8}, {&b, 0}}) {
            const Lanes value = channel->negative ? channel->from - channel->quotient
                                                  : channel->from + channel->quotient;
            entries |= value << shift;
            channel->remainder += channel->remainderStep;
            const Lanes carry = channel->remainder >= channel->steps; // -1 where it carries
            channel->remainder -= channel->steps & carry;
            channel->quotient += channel->quotientStep - carry;
        }
        std::memcpy(table + i, &entries, sizeof entries);
    }
}

// The table of n + 1 surface pixels; entry i is R << 16 | G << 8 | B (made opaque).
Table gradientTable(OleColor color1, OleColor color2, int steps) {
    const Channels from = channelsOf(color1);
    const Channels to = channelsOf(color2);
    // Every entry is written below: no clearing first. The lanes fill whole groups of four;
    // the entries past n are never read.
    const int count = (steps + kLanes) / kLanes * kLanes;
    Table table = std::make_unique_for_overwrite<std::uint32_t[]>(static_cast<std::size_t>(count));
    if (steps == 0) {
        table[0] = pack(from.r / 2 + to.r / 2, from.g / 2 + to.g / 2, from.b / 2 + to.b / 2);
        return table;
    }
    ChannelLanes r(from.r, to.r - from.r, steps);
    ChannelLanes g(from.g, to.g - from.g, steps);
    ChannelLanes b(from.b, to.b - from.b, steps);
    fillTable(table.get(), count, r, g, b);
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

// Where the gradient goes: its top-left corner (x, y), and the surface's columns left to
// right - 1 and rows top to bottom - 1 that it covers.
struct Placement {
    int x, y;
    int left, right, top, bottom;
};

// The rows of the placement, from the table through the layout. With WriteAhead each cache
// line is claimed for writing a kilobyte before the stores reach it, so that a gradient larger
// than the processor's caches waits less on memory.
template <bool WriteAhead>
[[gnu::always_inline]] inline void putRowsWith(Surface &surface, const std::uint32_t *table,
                                               const TableLayout &layout, const Placement &at) {
    constexpr int kLine = 16;    // pixels in a 64-byte cache line
    constexpr int kAhead = 1024; // bytes
    const int count = at.right - at.left;
    for (int row = at.top; row < at.bottom; ++row) {
        const std::uint32_t *entries = table + layout.first + (row - at.y) * layout.rowStep +
                                       (at.left - at.x) * layout.columnStep;
        std::uint32_t *target = surface.row(row) + at.left;
        int done = 0;
        if constexpr (WriteAhead) {
            // Past the surface's end the hint is dropped: a prefetch never faults.
            const auto claim = [target](int column) {
                __builtin_prefetch(reinterpret_cast<const void *>(
                                       reinterpret_cast<std::uintptr_t>(target + column) + kAhead),
                                   1, 3);
            };
            if (layout.columnStep == 0) {
                for (; done + kLine <= count; done += kLine) {
                    claim(done);
                    std::fill_n(target + done, kLine, *entries);
                }
            } else {
                for (; done + kLine <= count; done += kLine) {
                    claim(done);
                    std::memcpy(target + done, entries + done, sizeof(std::uint32_t) * kLine);
                }
            }
        }
        if (layout.columnStep == 0)
            std::fill_n(target + done, count - done, *entries);
        else
            std::copy(entries + done, entries + count, target + done);
    }
}

VX_WIDEST_VECTORS void putRowsDirect(Surface &surface, const std::uint32_t *table,
                                     const TableLayout &layout, const Placement &at) {
    putRowsWith<false>(surface, table, layout, at);
}

#if defined(__x86_64__) && defined(__GNUC__)
[[gnu::target("avx2,prfchw")]] void putRowsAhead(Surface &surface, const std::uint32_t *table,
                                                 const TableLayout &layout, const Placement &at) {
    putRowsWith<true>(surface, table, layout, at);
}

bool processorWritesAhead() {
    __builtin_cpu_init();
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    return __builtin_cpu_supports("avx2") && __get_cpuid(0x80000001, &eax, &ebx, &ecx, &edx) &&
           (ecx & bit_PRFCHW) != 0;
}
#endif

void putRows(Surface &surface, const std::uint32_t *table, const TableLayout &layout,
             const Placement &at) {
#if defined(__x86_64__) && defined(__GNUC__)
    // Claiming lines ahead pays only where the gradient does not fit in the caches: at
    // 1000 x 1000 it took the time from Qt's fill's to about 0.93 of it, at button sizes it
    // only adds instructions.
    constexpr long long kLargePixels = 256 * 1024;
    static const bool writesAhead = processorWritesAhead();
    if (writesAhead &&
        static_cast<long long>(at.right - at.left) * (at.bottom - at.top) >= kLargePixels) {
        putRowsAhead(surface, table, layout, at);
        return;
    }
#endif
    putRowsDirect(surface, table, layout, at);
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
    const Table table = gradientTable(color1, color2, steps);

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
    putRows(surface, table.get(), layoutOf(direction, height), {x, y, left, right, top, bottom});
}

} // namespace vx
