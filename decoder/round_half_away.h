// The decoder's one float-to-integer rounding: halves go away from zero.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace kova {

// For x > 0 the integer part of x + 0.5, otherwise the integer part of x - 0.5. Values beyond the
// range of int32 saturate and NaN gives 0, so that no input can make the conversion undefined.
inline int32_t RoundHalfAway(double x) {
    // Within the range the conversion itself truncates toward zero, and adding the half with the
    // sign of x gives x + 0.5 or x - 0.5 without a branch (either way 0 for a zero of either sign).
    if (std::fabs(x) < 2147483647.0) return static_cast<int32_t>(x + std::copysign(0.5, x));
    const double r = std::trunc(x > 0 ? x + 0.5 : x - 0.5);
    if (std::isnan(r)) return 0;
    if (r >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (r <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(r);
}

}  // namespace kova
