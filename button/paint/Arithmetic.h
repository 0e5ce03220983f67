#pragma once

#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>

namespace vx {

// Raised where the control's 32-bit arithmetic overflows (only absurd sizes get there).
// RedrawButton catches it and abandons the rest of that repaint without a word.
class PaintError : public std::exception {
public:
    const char *what() const noexcept override { return "overflow while painting"; }
};

// Rounds to the nearest integer, halves to even, as the control converts every measure to a
// whole pixel; a result outside 32 bits is an overflow.
inline std::int32_t RoundToEven(double value) {
    const double rounded = std::nearbyint(value);
    if (!(rounded >= std::numeric_limits<std::int32_t>::min() &&
          rounded <= std::numeric_limits<std::int32_t>::max()))
        throw PaintError();
    return static_cast<std::int32_t>(rounded);
}

inline std::int32_t CheckedAdd(std::int32_t a, std::int32_t b) {
    std::int32_t sum;
    if (__builtin_add_overflow(a, b, &sum))
        throw PaintError();
    return sum;
}

inline std::int32_t CheckedMultiply(std::int32_t a, std::int32_t b) {
    std::int32_t product;
    if (__builtin_mul_overflow(a, b, &product))
        throw PaintError();
    return product;
}

} // namespace vx
