#include "raster/fill.h"

#include <gtest/gtest.h>

#include <deque>
#include <utility>
#include <vector>

#include "raster/pixels.h"
#include "support/surface.h"

namespace kova {
namespace {

using test::Surface;

Point P(int x, int y) { return {static_cast<int16_t>(x), static_cast<int16_t>(y)}; }

ElementStyle FillStyle(int fill_colour) {
    ElementStyle style = {};
    style.fill_colour = fill_colour;
    style.filled = 1;
    return style;
}

bool Bit(const std::vector<uint8_t>& mask, int stride, int x, int y) {
    const long o = x + static_cast<long>(stride) * y;
    return (mask[o / 8] >> (7 - o % 8)) & 1;
}

// An unbounded breadth-first flood from the bottom-left pixel: that pixel counts as flooded
// whatever it holds, and the flood spreads to every clear 4-neighbour.
std::vector<uint8_t> ReferenceFlood(std::vector<uint8_t> mask, int stride, int height) {
    auto set = [&](int x, int y) { mask[(x + stride * y) / 8] |= static_cast<uint8_t>(0x80 >> ((x + stride * y) % 8)); };
    std::deque<Point> queue = {P(0, height - 1)};
    set(0, height - 1);
    while (!queue.empty()) {
        const Point p = queue.front();
        queue.pop_front();
        const Point next[] = {P(p.x + 1, p.y), P(p.x - 1, p.y), P(p.x, p.y + 1), P(p.x, p.y - 1)};
        for (Point q : next) {
            if (q.x < 0 || q.x >= stride || q.y < 0 || q.y >= height || Bit(mask, stride, q.x, q.y)) continue;
            set(q.x, q.y);
            queue.push_back(q);
        }
    }
    return mask;
}

std::vector<uint8_t> OutlineMask(const std::vector<Point>& points, int stride, int height) {
    std::vector<uint8_t> mask(static_cast<size_t>(stride) * height / 8, 0);
    for (Point p : points) PlotPixel(mask.data(), stride, p, 0, 1);
    return mask;
}

TEST(FillOutline, AHorizontalLineAcrossTheSurfaceCutsOffEverythingAboveIt) {
    Surface s(64, 80, 6);
    std::vector<Point> line;
    for (int x = 0; x < 64; ++x) line.push_back(P(x, 50));
    FillOutline(s.context, FillStyle(5), line.data(), static_cast<int>(line.size()), 0, 0);
    for (int y = 0; y < 80; ++y) {
        for (int x = 0; x < 64; ++x) ASSERT_EQ(s.Pixel(x, y), y < 50 ? 5 : 0) << x << ", " << y;
    }
}

TEST(FillOutline, ColumnZeroBesideALeftEdgeOnColumnOneIsOutside) {
    // Rectangle (1, 5)-(20, 30) on a 32 × 40 surface: column 0 is a one-pixel corridor from the
    // top row to the bottom-left pixel, so it is flooded along its whole length.
    Surface s(32, 40, 6);
    std::vector<Point> outline;
    for (int x = 1; x <= 20; ++x) outline.push_back(P(x, 5)), outline.push_back(P(x, 30));
    for (int y = 5; y <= 30; ++y) outline.push_back(P(1, y)), outline.push_back(P(20, y));
    FillOutline(s.context, FillStyle(5), outline.data(), static_cast<int>(outline.size()), 0, 0);
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 32; ++x) {
            const bool inside = x >= 2 && x <= 19 && y >= 6 && y <= 29;
            ASSERT_EQ(s.Pixel(x, y), inside ? 5 : 0) << x << ", " << y;
        }
    }
}

TEST(FillOutline, AnOutlineThroughTheBottomLeftPixelFloodsFromItsNeighbours) {
    // Triangle on a 32 × 32 surface: the bottom row from (0, 31) to (10, 31), the column x = 10
    // up to row 21 and the diagonal (k, 31 - k) back to the corner. The corner seed is already
    // set; the flood still reaches the outside through (0, 30) above it, and the inside
    // (x > 31 - y, x < 10, y < 31) stays unflooded: 8 + 7 + ... + 1 = 36 pixels.
    Surface s(32, 32, 6);
    std::vector<Point> outline;
    for (int x = 0; x <= 10; ++x) outline.push_back(P(x, 31));
    for (int y = 31; y >= 21; --y) outline.push_back(P(10, y));
    for (int k = 10; k >= 0; --k) outline.push_back(P(k, 31 - k));
    FillOutline(s.context, FillStyle(5), outline.data(), static_cast<int>(outline.size()), 0, 0);
    int filled = 0;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const bool inside = x > 31 - y && x < 10 && y < 31;
            ASSERT_EQ(s.Pixel(x, y), inside ? 5 : 0) << x << ", " << y;
            filled += inside;
        }
    }
    EXPECT_EQ(filled, 36);
}

TEST(FillOutline, PointsOffTheSurfaceAreIgnoredAndTheShiftClips) {
    // Square (-5, 2)-(5, 8): only its part on the surface reaches the mask, and with the surface's
    // left edge that part still encloses 0..4 × 3..7. Then the square (2, 2)-(6, 6) shifted by
    // (-4, 3): its inside 3..5 × 3..5 lands on -1..1 × 6..8, of which columns 0 and 1 are painted.
    Surface s(16, 16, 6);
    std::vector<Point> open;
    for (int x = -5; x <= 5; ++x) open.push_back(P(x, 2)), open.push_back(P(x, 8));
    for (int y = 2; y <= 8; ++y) open.push_back(P(-5, y)), open.push_back(P(5, y));
    FillOutline(s.context, FillStyle(5), open.data(), static_cast<int>(open.size()), 0, 0);
    std::vector<Point> closed;
    for (int x = 2; x <= 6; ++x) closed.push_back(P(x, 2)), closed.push_back(P(x, 6));
    for (int y = 2; y <= 6; ++y) closed.push_back(P(2, y)), closed.push_back(P(6, y));
    FillOutline(s.context, FillStyle(7), closed.data(), static_cast<int>(closed.size()), -4, 3);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            const bool shifted = x <= 1 && y >= 6 && y <= 8;
            const bool enclosed = x <= 4 && y >= 3 && y <= 7;
            ASSERT_EQ(s.Pixel(x, y), shifted ? 7 : enclosed ? 5 : 0) << x << ", " << y;
        }
    }
}

TEST(FloodFillMask, NeverLosesASeedOnALargeSurface) {
    // A 320 × 240 surface crossed by separator rows of isolated dots (every odd row 1..201, every
    // odd column): each corridor row between them pushes a seed for every gap above and below it,
    // far more than 512 pending at once. Two closed squares keep parts of the surface unflooded.
    Surface s(320, 240, 1);
    std::vector<Point> outline;
    for (int y = 1; y <= 201; y += 2) {
        for (int x = 1; x < 320; x += 2) outline.push_back(P(x, y));
    }
    for (int i = 0; i <= 40; ++i) {
        for (Point p : {P(100 + i, 60), P(100 + i, 100), P(100, 60 + i), P(140, 60 + i),
                        P(200 + i, 210), P(200 + i, 230), P(200, 210 + i / 2), P(240, 210 + i / 2)}) {
            outline.push_back(p);
        }
    }
    std::vector<uint8_t> mask = OutlineMask(outline, 320, 240);
    const std::vector<uint8_t> expected = ReferenceFlood(mask, 320, 240);

    SeedStack seeds = SeedStackOf(s.context, mask.data());
    PushCornerSeed(s.context, seeds);
    EXPECT_TRUE(FloodFillMask(s.context, mask.data(), seeds));
    EXPECT_EQ(seeds.count, 0u);
    EXPECT_EQ(mask, expected);

    // A full stack drops the seeds that no longer matter and keeps one of each clear pixel, so
    // room for the clear pixels and the first seed is enough: the flood's result stays the same.
    size_t clear = 0;
    const std::vector<uint8_t> outline_mask = OutlineMask(outline, 320, 240);
    for (int y = 0; y < 240; ++y) {
        for (int x = 0; x < 320; ++x) clear += !Bit(outline_mask, 320, x, y);
    }
    for (const size_t room : {clear + 1, clear + 64}) {
        std::vector<uint8_t> small = OutlineMask(outline, 320, 240);
        SeedStack few = SeedStackOf(s.context, small.data());
        few.capacity = room;
        PushCornerSeed(s.context, few);
        FloodFillMask(s.context, small.data(), few);
        EXPECT_EQ(small, expected) << room;
    }

    // Through the painter: exactly the pixels the reference left unflooded are filled.
    FillOutline(s.context, FillStyle(5), outline.data(), static_cast<int>(outline.size()), 0, 0);
    int filled = 0;
    for (int y = 0; y < 240; ++y) {
        for (int x = 0; x < 320; ++x) {
            ASSERT_EQ(s.Pixel(x, y), Bit(expected, 320, x, y) ? 0 : 1) << x << ", " << y;
            filled += !Bit(expected, 320, x, y);
        }
    }
    EXPECT_GT(filled, 39 * 39);  // both squares' insides at least
}

TEST(FillOutline, SurfacesBeyondTheFixedMaskAreSizedFromStrideAndHeight) {
    // 400 × 320 = 128,000 pixels, more than the fixed mask holds. A square near the far corner.
    Surface s(400, 320, 1);
    std::vector<Point> outline;
    for (int i = 0; i <= 10; ++i) {
        for (Point p : {P(380 + i, 300), P(380 + i, 310), P(380, 300 + i), P(390, 300 + i)}) outline.push_back(p);
    }
    FillOutline(s.context, FillStyle(5), outline.data(), static_cast<int>(outline.size()), 0, 0);
    for (int y = 0; y < 320; ++y) {
        for (int x = 0; x < 400; ++x) {
            ASSERT_EQ(s.Pixel(x, y), x > 380 && x < 390 && y > 300 && y < 310) << x << ", " << y;
        }
    }
    EXPECT_EQ(MaskBytes(s.context), 16000);
}

TEST(FillOutline, TheMaskAndSeedsComeFromTheStatesBuffers) {
    // The buffers sized for a surface hold its whole mask and a seed for every pixel.
    for (auto [w, h] : {std::pair{320, 240}, std::pair{240, 320}, std::pair{40, 32}}) {
        Surface s(w, h, 1);
        test::OwnedState own;
        own.Attach(s.context);
        EXPECT_EQ(MaskBytes(s.context), w * h / 8);
        EXPECT_EQ(ClearSurfaceMask(s.context), own.state->buffers.fill_mask);
        EXPECT_EQ(own.state->buffers.mask_bytes, static_cast<size_t>(w * h / 8));
        EXPECT_GE(own.state->buffers.seed_capacity, static_cast<size_t>(w * h));
    }
    // Without buffers for the surface a fill paints nothing (and writes nowhere).
    Surface s(64, 64, 1);
    test::OwnedState bare;
    RenderContext tiny = s.context;
    tiny.stride = 8;
    tiny.height = 8;
    bare.Attach(tiny);
    s.context.state = bare.state.get();
    EXPECT_EQ(ClearSurfaceMask(s.context), nullptr);
}

TEST(ScanSeedRow, PushesTheRightmostPixelOfEveryRunInRange) {
    // Row 1 of a 16-wide mask, set at columns 3, 4 and 8: the runs meeting 2..12 are 0..2, 5..7
    // and 9..15; inside the range their rightmost pixels are 2, 7 and 12.
    Surface s(16, 3, 1);
    std::vector<uint8_t> mask(6, 0);
    for (int x : {3, 4, 8}) PlotPixel(mask.data(), 16, P(x, 1), 0, 1);
    SeedStack seeds = SeedStackOf(s.context, mask.data());
    ScanSeedRow(2, 1, 12, s.context, mask.data(), seeds);
    ASSERT_EQ(seeds.count, 3u);
    EXPECT_EQ(PopSeed(seeds), P(12, 1));
    EXPECT_EQ(PopSeed(seeds), P(7, 1));
    EXPECT_EQ(PopSeed(seeds), P(2, 1));

    // Single clear pixels at both ends of the range count like any run; set pixels push nothing.
    SeedStack ends = SeedStackOf(s.context, mask.data());
    ScanSeedRow(2, 1, 5, s.context, mask.data(), ends);
    ASSERT_EQ(ends.count, 2u);
    EXPECT_EQ(PopSeed(ends), P(5, 1));
    EXPECT_EQ(PopSeed(ends), P(2, 1));
    SeedStack none = SeedStackOf(s.context, mask.data());
    ScanSeedRow(3, 1, 4, s.context, mask.data(), none);
    EXPECT_EQ(none.count, 0u);
}

TEST(PaintMask, PaintsSetOrClearBits) {
    Surface s(8, 2, 6);
    std::vector<uint8_t> mask = {0x81, 0x00};  // (0, 0) and (7, 0)
    PaintMask(s.context, 9, mask.data(), s.buffers[0].data(), 0, 0, 1);
    PaintMask(s.context, 4, mask.data(), s.buffers[0].data(), 0, 1, 0);  // clear bits, one row down
    for (int x = 0; x < 8; ++x) {
        EXPECT_EQ(s.Pixel(x, 0), (x == 0 || x == 7) ? 9 : 0) << x;
        EXPECT_EQ(s.Pixel(x, 1), (x == 0 || x == 7) ? 0 : 4) << x;
    }
}

TEST(SeedStack, KeepsLastInFirstOut) {
    Surface s(64, 64, 1);
    SeedStack seeds = SeedStackOf(s.context, nullptr);
    for (int i = 0; i < 600; ++i) PushSeed(seeds, P(i, -i));
    EXPECT_EQ(seeds.count, 600u);
    for (int i = 599; i >= 0; --i) ASSERT_EQ(PopSeed(seeds), P(i, -i));
    EXPECT_EQ(seeds.count, 0u);
}

// A full stack keeps its first seeds and one of each clear pixel among the others: set pixels,
// pixels off the surface and repeats go.
TEST(SeedStack, AFullStackDropsTheSeedsThatNoLongerMatter) {
    Surface s(16, 3, 1);
    std::vector<uint8_t> mask(6, 0);
    for (int x : {3, 4, 8}) PlotPixel(mask.data(), 16, P(x, 1), 0, 1);
    SeedStack seeds = SeedStackOf(s.context, mask.data());
    seeds.capacity = 6;
    PushSeed(seeds, P(3, 1));  // a first seed on a set pixel stays
    seeds.kept = 1;
    for (Point p : {P(5, 1), P(4, 1), P(5, 1), P(20, 1), P(1, 1)}) PushSeed(seeds, p);
    ASSERT_EQ(seeds.count, 6u);
    PushSeed(seeds, P(2, 2));  // full: (4, 1) is set, (20, 1) off the surface, (5, 1) repeated
    ASSERT_EQ(seeds.count, 4u);
    EXPECT_EQ(PopSeed(seeds), P(2, 2));
    const Point a = PopSeed(seeds), b = PopSeed(seeds);
    EXPECT_TRUE((a == P(5, 1) && b == P(1, 1)) || (a == P(1, 1) && b == P(5, 1)));
    EXPECT_EQ(PopSeed(seeds), P(3, 1));
}

TEST(FloodFillMask, AnEmptySurfaceHasNoCornerToFlood) {
    Surface s(8, 0, 1);
    SeedStack seeds = SeedStackOf(s.context, nullptr);
    PushCornerSeed(s.context, seeds);
    uint8_t guard = 0;
    EXPECT_TRUE(FloodFillMask(s.context, &guard, seeds));
    EXPECT_EQ(guard, 0);
}

}  // namespace
}  // namespace kova
