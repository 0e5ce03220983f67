#pragma once

namespace vx {

// A rectangle as the drawing functions take it: left <= x < right, top <= y < bottom. One
// with right <= left or bottom <= top is empty and draws nothing.
struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    constexpr bool isEmpty() const { return right <= left || bottom <= top; }
    constexpr bool operator==(const Rect &) const = default;
};

} // namespace vx
