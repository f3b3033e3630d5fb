// Point lists painted by stamp rows and through the coverage mask paint exactly what the stamps
// paint one position at a time, with the same dirty rectangle.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "raster/pixels.h"
#include "raster/point_list.h"
#include "support/surface.h"

namespace kova {
namespace {

using test::Surface;

struct Painted {
    std::vector<uint8_t> pixels;
    DirtyRect dirty;
    int32_t fill_colour;
    int32_t colour;
};

Painted Paint(const std::vector<Point>& points, int stride, int height, int depth, int pen,
              const ElementStyle& base, bool shadow_pass, bool track, bool straightforward) {
    Surface s(stride, height, depth, 1, 0x5A);
    s.options.line_width[1] = pen;
    s.context.shadow_pass = shadow_pass ? 1 : 0;
    s.context.frames[0].dirty = {-1, 0, 0, 0};
    ElementStyle style = base;
    StraightforwardPaths() = straightforward ? 1 : 0;
    TrackDirtyRect() = track ? 1 : 0;
    DrawPointList(s.context, style, points.data(), static_cast<int>(points.size()));
    TrackDirtyRect() = 0;
    StraightforwardPaths() = 0;
    return {s.buffers[0], s.context.frames[0].dirty, style.fill_colour, style.colour};
}

TEST(DrawPointList, RowsAndCoverageMatchTheStampsOneByOne) {
    std::mt19937 random(20261226);
    auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    const int depths[] = {1, 2, 6};
    for (int round = 0; round < 1200; ++round) {
        const int stride = 8 * uniform(1, 8);
        const int height = uniform(1, 40);
        const int depth = depths[round % 3];
        const int pen = uniform(0, 16);
        // A traced-looking run of neighbours, or scattered points, from beyond the edges, and now
        // and then next to the 16-bit wrap.
        std::vector<Point> points;
        const bool wrap = uniform(0, 9) == 0;
        int x = wrap ? 32767 - uniform(0, 8) : uniform(-20, stride + 20);
        int y = wrap ? uniform(-8, height + 8) : uniform(-20, height + 20);
        for (int n = uniform(1, 60); n > 0; --n) {
            if (uniform(0, 4) == 0) {
                x = uniform(-20, stride + 20);
                y = uniform(-20, height + 20);
            } else {
                x += uniform(-1, 1);
                y += uniform(-1, 1);
            }
            points.push_back({static_cast<int16_t>(x), static_cast<int16_t>(y)});
        }
        ElementStyle style = {};
        style.width_class = 1;
        style.colour = uniform(0, 63);
        style.fill_colour = uniform(0, 63);
        style.shadow = static_cast<uint8_t>(uniform(0, 1));
        const bool shadow_pass = uniform(0, 3) == 0;
        const bool track = uniform(0, 1) == 1;
        const Painted fast = Paint(points, stride, height, depth, pen, style, shadow_pass, track, false);
        const Painted slow = Paint(points, stride, height, depth, pen, style, shadow_pass, track, true);
        ASSERT_EQ(fast.pixels, slow.pixels) << "round " << round << " pen " << pen;
        ASSERT_EQ(fast.dirty, slow.dirty) << "round " << round;
        ASSERT_EQ(fast.fill_colour, slow.fill_colour);
        ASSERT_EQ(fast.colour, slow.colour);
    }
}

}  // namespace
}  // namespace kova
