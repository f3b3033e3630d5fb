// The decoder's one float-to-integer rounding: halves go away from zero.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace kova {

// For x > 0 the integer part of x + 0.5, otherwise the integer part of x - 0.5. Values beyond the
// range of int32 saturate and NaN gives 0, so that no input can make the conversion undefined.
inline int32_t RoundHalfAway(double x) {
    // Within the range the conversion itself truncates toward zero: no separate trunc is needed.
    if (std::fabs(x) < 2147483647.0) return static_cast<int32_t>(x > 0 ? x + 0.5 : x - 0.5);
    const double r = std::trunc(x > 0 ? x + 0.5 : x - 0.5);
    if (std::isnan(r)) return 0;
    if (r >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (r <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(r);
}

}  // namespace kova
