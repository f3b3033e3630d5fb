#include "round_half_away.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kova {
namespace {

// Halves go away from zero; within the range the conversion truncates, beyond it the result
// saturates, on both sides of the boundary; NaN gives 0.
TEST(RoundHalfAway, RoundsHalvesAwayAndSaturatesBeyondTheRange) {
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    struct Case {
        double x;
        int32_t expected;
    };
    const Case cases[] = {
        {0.0, 0},           {0.4, 0},           {-0.4, 0},          {0.5, 1},
        {-0.5, -1},         {2.5, 3},           {-2.5, -3},         {2.49, 2},
        {-2.51, -3},        {2147483646.4, 2147483646},             {2147483646.6, kMax},
        {2147483647.0, kMax},                   {2147483647.6, kMax},
        {-2147483646.6, -2147483647},           {-2147483647.0, -2147483647},
        {-2147483647.6, kMin},                  {-2147483648.0, kMin},
        {1e300, kMax},      {-1e300, kMin},
        {std::numeric_limits<double>::infinity(), kMax},
        {-std::numeric_limits<double>::infinity(), kMin},
        {std::nan(""), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(RoundHalfAway(c.x), c.expected) << c.x;
}

}  // namespace
}  // namespace kova
