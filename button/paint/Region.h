#pragma once

#include "Rect.h"

#include <QRegion>

#include <vector>

namespace vx {

// A set of pixels stored as rows of spans: a window region, or an area to fill.
class Region {
public:
    // The pixels left <= x < right of row y.
    struct Span {
        int y;
        int left;
        int right;
        bool operator==(const Span &) const = default;
    };

    Region() = default;

    // left <= x < right, top <= y < bottom; empty when reversed.
    static Region rectangle(int left, int top, int right, int bottom);

    // A rectangle with each corner cut by a quarter of an ellipse of the given full width and
    // height. It stops one pixel short of right and bottom, which is why the control asks for
    // (0, 0, W + 1, H + 1) to cover a W x H window with four mirrored corners. The ellipse is
    // clamped to that extent.
    static Region roundedRectangle(int left, int top, int right, int bottom, int ellipseWidth,
                                   int ellipseHeight);

    bool isEmpty() const { return spans_.empty(); }
    bool contains(int x, int y) const;
    // Spans in order of rows, one or more per row, left to right.
    const std::vector<Span> &spans() const { return spans_; }
    // The smallest rectangle holding every pixel.
    Rect boundingRect() const;

    // The same pixels as a Qt region, for QWidget::setMask.
    QRegion toQRegion() const;

    bool operator==(const Region &) const = default;

private:
    std::vector<Span> spans_;
};

} // namespace vx
