#include "Region.h"

#include <algorithm>
#include <cstdint>

namespace vx {

namespace {

// How many pixels a corner cuts from the row `fromEdge` rows inside the top or bottom edge.
//
// The corner's quarter ellipse runs through the centres of the outermost pixels of its
// w x h box. A pixel stays when the ellipse passes within half a pixel of its centre,
// horizontally or vertically: the pixels a midpoint outline would set, and all inside them.
// Working in doubled coordinates keeps every test exact; the rule is the same for all four
// corners, so they mirror each other.
int cornerCut(int fromEdge, int w, int h) {
    const std::int64_t a2 = w - 1; // the ellipse's doubled half axes
    const std::int64_t b2 = h - 1;
    const std::int64_t dy = h - (2 * fromEdge + 1); // doubled distance from the ellipse centre
    if (dy <= 0 || a2 <= 0 || b2 <= 0)
        return 0;
    const auto inside = [&](std::int64_t x, std::int64_t y) {
        return x * x * b2 * b2 + y * y * a2 * a2 <= a2 * a2 * b2 * b2;
    };
    int cut = 0;
    for (std::int64_t dx = w - 1; dx > 0; dx -= 2, ++cut) {
        if (inside(dx - 1, dy) || inside(dx, dy - 1))
            break;
    }
    return cut;
}

} // namespace

Region Region::rectangle(int left, int top, int right, int bottom) {
    Region region;
    if (right <= left || bottom <= top)
        return region;
    region.spans_.reserve(static_cast<std::size_t>(bottom - top));
    for (int y = top; y < bottom; ++y)
        region.spans_.push_back({y, left, right});
    return region;
}

Region Region::roundedRectangle(int left, int top, int right, int bottom, int ellipseWidth,
                                int ellipseHeight) {
    --right;
    --bottom;
    Region region;
    if (right <= left || bottom <= top)
        return region;
    const int w = std::clamp(ellipseWidth, 0, right - left);
    const int h = std::clamp(ellipseHeight, 0, bottom - top);
    const int height = bottom - top;
    region.spans_.reserve(static_cast<std::size_t>(height));
    for (int row = 0; row < height; ++row) {
        const int cut = cornerCut(std::min(row, height - 1 - row), w, h);
        if (left + cut < right - cut)
            region.spans_.push_back({top + row, left + cut, right - cut});
    }
    return region;
}

bool Region::contains(int x, int y) const {
    const auto first = std::lower_bound(spans_.begin(), spans_.end(), y,
                                        [](const Span &span, int row) { return span.y < row; });
    for (auto span = first; span != spans_.end() && span->y == y; ++span) {
        if (x >= span->left && x < span->right)
            return true;
    }
    return false;
}

Rect Region::boundingRect() const {
    if (spans_.empty())
        return {};
    Rect bounds{spans_.front().left, spans_.front().y, spans_.front().right, spans_.back().y + 1};
    for (const Span &span : spans_) {
        bounds.left = std::min(bounds.left, span.left);
        bounds.right = std::max(bounds.right, span.right);
    }
    return bounds;
}

QRegion Region::toQRegion() const {
    // Rows with the same span become one rectangle; Qt wants them in y-x banded order, which
    // rows of spans already are.
    std::vector<QRect> rects;
    for (const Span &span : spans_) {
        if (span.right <= span.left)
            continue;
        if (!rects.empty() && rects.back().left() == span.left &&
            rects.back().right() == span.right - 1 && rects.back().bottom() == span.y - 1) {
            rects.back().setBottom(span.y);
            continue;
        }
        rects.emplace_back(QPoint(span.left, span.y), QPoint(span.right - 1, span.y));
    }
    QRegion result;
    result.setRects(rects.data(), static_cast<int>(rects.size()));
    return result;
}

} // namespace vx
