#include "raster/pixels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "support/surface.h"

namespace kova {
namespace {

using test::Surface;

TEST(PlotPixel, OneBitPixelsAreInkUnlessWhite) {
    Surface s(8, 1, 1);
    PlotPixel(s.buffers[0].data(), 8, {2, 0}, 62, 1);
    EXPECT_EQ(s.buffers[0][0], 0x20);
    PlotPixel(s.buffers[0].data(), 8, {2, 0}, 63, 1);  // white clears a set bit
    EXPECT_EQ(s.buffers[0][0], 0x00);
    PlotPixel(s.buffers[0].data(), 8, {7, 0}, 0, 1);   // black is ink too
    EXPECT_EQ(s.buffers[0][0], 0x01);
}

TEST(PlotPixel, TwoBitPixelsStoreBrightness) {
    struct Case { int colour, stored; };
    const Case cases[] = {
        {48, 2},  // red at full level
        {12, 2},  // green at full level, the others 0
        {3, 2},   // blue at full level: the lowest bits count like the others
        {60, 2},
        {62, 2},  // every channel high, but only white is 3
        {2, 1},   // blue at level 2 only
        {32, 1},  // red at level 2 only
        {42, 1},  // every channel at level 2
        {21, 1},
        {0, 0},
        {63, 3},
    };
    for (const Case& c : cases) {
        Surface s(8, 1, 2);
        PlotPixel(s.buffers[0].data(), 8, {1, 0}, c.colour, 2);
        EXPECT_EQ(s.Pixel(1, 0), c.stored) << "colour " << c.colour;
    }
}

TEST(PlotPixel, TwoBitPositions) {
    Surface s(16, 2, 2);
    PlotPixel(s.buffers[0].data(), 16, {0, 1}, 63, 2);  // offset 32: byte 4, bits 7..6
    PlotPixel(s.buffers[0].data(), 16, {3, 0}, 63, 2);  // bits 1..0 of byte 0
    const std::vector<uint8_t> expected = {0x03, 0, 0, 0, 0xC0, 0, 0, 0};
    EXPECT_EQ(s.buffers[0], expected);
}

TEST(PlotPixel, SixBitPixelsRunAcrossBytes) {
    // Colour 45 is 10 1101: upper two bits 2, lower four bits 13; upper four 11, lower two 1.
    struct Case { int x; std::vector<uint8_t> bytes; };
    const Case cases[] = {
        {0, {0xB4, 0x00, 0x00}},  // bits 7..2 of byte 0
        {1, {0x02, 0xD0, 0x00}},  // offset 6: 2 into bits 1..0 of byte 0, 13 into bits 7..4 of byte 1
        {2, {0x00, 0x0B, 0x40}},  // offset 12: 11 into bits 3..0 of byte 1, 1 into bits 7..6 of byte 2
        {3, {0x00, 0x00, 0x2D}},  // bits 5..0 of byte 2
    };
    for (const Case& c : cases) {
        Surface s(8, 1, 6);
        PlotPixel(s.buffers[0].data(), 8, {static_cast<int16_t>(c.x), 0}, 45, 6);
        const std::vector<uint8_t> first(s.buffers[0].begin(), s.buffers[0].begin() + 3);
        EXPECT_EQ(first, c.bytes) << "x " << c.x;
    }
}

TEST(PlotPixel, NeverChangesANeighbour) {
    // Every position of a two-row surface at every depth, over backgrounds of all zeros, all ones
    // and a mixed pattern: the addressed pixel takes the colour's stored value, no other changes.
    struct Depth { int bits; int colour; int stored; };
    const Depth depths[] = {{1, 5, 1}, {1, 63, 0}, {2, 42, 1}, {2, 48, 2}, {6, 45, 45}, {6, 18, 18}};
    for (const Depth& d : depths) {
        for (uint8_t fill : {uint8_t{0x00}, uint8_t{0xFF}, uint8_t{0xA5}}) {
            for (int y = 0; y < 2; ++y) {
                for (int x = 0; x < 16; ++x) {
                    Surface before(16, 2, d.bits, 1, fill);
                    Surface after(16, 2, d.bits, 1, fill);
                    PlotPixel(after.buffers[0].data(), 16, {static_cast<int16_t>(x), static_cast<int16_t>(y)},
                              d.colour, d.bits);
                    for (int v = 0; v < 2; ++v) {
                        for (int u = 0; u < 16; ++u) {
                            const int want = (u == x && v == y) ? d.stored : before.Pixel(u, v);
                            ASSERT_EQ(after.Pixel(u, v), want) << "depth " << d.bits << " plot (" << x << ", "
                                                               << y << ") read (" << u << ", " << v << ")";
                        }
                    }
                }
            }
        }
    }
}

TEST(PlotPixel, OtherDepthsWriteNothing) {
    std::vector<uint8_t> buffer(8, 0x5A);
    for (int depth : {0, 3, 4, 8}) PlotPixel(buffer.data(), 8, {1, 0}, 0, depth);
    EXPECT_EQ(buffer, std::vector<uint8_t>(8, 0x5A));
}

TEST(DirtyRect, MergesBoxes) {
    DirtyRect rect = {-1, 0, 0, 0};
    MergeDirtyRect(rect, {3, 4}, {7, 9});
    EXPECT_EQ(rect, (DirtyRect{3, 4, 7, 9}));
    MergeDirtyRect(rect, {0, 5}, {5, 12});
    EXPECT_EQ(rect, (DirtyRect{0, 4, 7, 12}));
}

TEST(DirtyRect, BoxNeverGrownInvertsAnUntouchedRectangleAndLeavesAnotherAlone) {
    // The painter's empty box runs from (stride, height) to (0, 0).
    const Point min = {160, 120};
    const Point max = {0, 0};
    DirtyRect untouched = {-1, 0, 0, 0};
    MergeDirtyRect(untouched, min, max);
    EXPECT_EQ(untouched, (DirtyRect{160, 120, 0, 0}));
    DirtyRect inside = {10, 20, 30, 40};
    MergeDirtyRect(inside, min, max);
    EXPECT_EQ(inside, (DirtyRect{10, 20, 30, 40}));
}

TEST(GrowBox, TakesSignedExtremes) {
    Point min = {160, 120};
    Point max = {0, 0};
    for (Point p : {Point{5, 9}, Point{-2, 30}, Point{40, -7}}) GrowBox(p, min, max);
    EXPECT_EQ(min, (Point{-2, -7}));
    EXPECT_EQ(max, (Point{40, 30}));
}

}  // namespace
}  // namespace kova

namespace kova {
namespace {

// A row run writes exactly the pixels PlotPixel writes one by one, at every depth and offset,
// rows of any stride included, and leaves every other bit as it was.
TEST(PaintRow, WritesThePixelsPlotPixelWritesOneByOne) {
    std::mt19937 random(20261228);
    auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    const int depths[] = {1, 2, 6};
    for (int round = 0; round < 3000; ++round) {
        const int depth = depths[round % 3];
        // Every other stride is a multiple of 8, as every surface's is, with no byte to spare.
        const bool whole = round % 2 == 0;
        const int stride = whole ? 8 * uniform(1, 11) : uniform(1, 90);
        const int height = uniform(1, 4);
        std::vector<uint8_t> runs((stride * height * depth + 7) / 8 + (whole ? 0 : 1));
        for (uint8_t& b : runs) b = static_cast<uint8_t>(uniform(0, 255));
        std::vector<uint8_t> pixels = runs;
        const int y = uniform(0, height - 1);
        const int x0 = uniform(0, stride - 1);
        const int x1 = uniform(x0 - 1, stride - 1);
        const int colour = uniform(0, 255);
        PaintRow(runs.data(), stride, y, x0, x1, colour, depth);
        for (int x = x0; x <= x1; ++x) {
            PlotPixel(pixels.data(), stride, {static_cast<int16_t>(x), static_cast<int16_t>(y)}, colour, depth);
        }
        ASSERT_EQ(runs, pixels) << "round " << round;
    }
}

// Covered rows write exactly the pixels PlotPixel writes for their set bits, at every depth, from
// any multiple of 8, over whole and partial bytes of bits and words of all ones, with each row's
// last word cut by its mask, and leave every other bit as it was; the box they grow is that of
// the covered pixels, at the depths that write nothing too.
TEST(PaintCoveredRows, WritesThePixelsPlotPixelWritesForEachSetBit) {
    std::mt19937_64 random(20261229);
    auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    // Other depths write nothing and still grow the box.
    const int depths[] = {1, 2, 6, 0};
    for (int round = 0; round < 4000; ++round) {
        const int depth = depths[round % 4];
        const int stride = 8 * uniform(1, 40);
        const int height = uniform(1, 6);
        std::vector<uint8_t> covered(stride * height * depth / 8);
        for (uint8_t& b : covered) b = static_cast<uint8_t>(uniform(0, 255));
        const std::vector<uint8_t> original = covered;
        std::vector<uint8_t> pixels = covered;
        const int y = uniform(0, height - 1);
        const int rows = uniform(1, height - y);
        const int x = 8 * uniform(0, stride / 8 - 1);
        const int words = uniform(0, (stride - x) / 64) + 1;
        const int pitch = words + uniform(0, 2);
        const int colour = uniform(0, 255);
        // Words of all ones, of none, of single bytes and of random bits; past each row's words,
        // bits that are not its own.
        std::vector<uint64_t> bits(static_cast<size_t>(pitch) * rows);
        for (uint64_t& w : bits) {
            const int kind = uniform(0, 3);
            if (kind == 0) w = ~uint64_t{0};
            else if (kind == 1) w = 0;
            else if (kind == 2) w = uint64_t{0xFF} << 8 * uniform(0, 7);
            else w = random();
        }
        // The last word's mask keeps the row's pixels, and sometimes fewer.
        const int pixels_left = stride - x - 64 * (words - 1);
        uint64_t last_mask = pixels_left < 64 ? (uint64_t{1} << pixels_left) - 1 : ~uint64_t{0};
        if (uniform(0, 1) == 0) last_mask &= random();
        CoveredBox box = {1000, 1000, -1, -1};
        if (uniform(0, 3) == 0) box = {x + 5, y + 1, x + 7, y + 1};
        CoveredBox expected = box;
        PaintCoveredRows(covered.data(), stride, y, rows, x, bits.data(), pitch, words, last_mask, colour, depth,
                         &box);
        for (int r = 0; r < rows; ++r) {
            for (int i = 0; i < 64 * words; ++i) {
                uint64_t word = bits[static_cast<size_t>(r * pitch + i / 64)];
                if (i / 64 == words - 1) word &= last_mask;
                if (((word >> (i % 64)) & 1) == 0) continue;
                const Point p = {static_cast<int16_t>(x + i), static_cast<int16_t>(y + r)};
                PlotPixel(pixels.data(), stride, p, colour, depth);
                expected = {std::min(expected.left, x + i), std::min(expected.top, y + r),
                            std::max(expected.right, x + i), std::max(expected.bottom, y + r)};
            }
        }
        ASSERT_EQ(covered, pixels) << "round " << round;
        ASSERT_EQ(box.left, expected.left) << "round " << round;
        ASSERT_EQ(box.top, expected.top) << "round " << round;
        ASSERT_EQ(box.right, expected.right) << "round " << round;
        ASSERT_EQ(box.bottom, expected.bottom) << "round " << round;
        // Without a box the same pixels are painted.
        std::vector<uint8_t> untracked = original;
        PaintCoveredRows(untracked.data(), stride, y, rows, x, bits.data(), pitch, words, last_mask, colour, depth,
                         nullptr);
        ASSERT_EQ(untracked, pixels) << "round " << round;
    }
}

// Runs and covered words that end on the last pixel of the buffer's last row, in buffers of no
// byte more (so that a sanitizer build catches any access past them), over a background of
// mixed bits: from every group of eight pixels of the row, at every depth, each run and word
// writes exactly what PlotPixel writes pixel by pixel. Their words of eight bytes at 6 bits
// must stop short of the end, and a word of all ones is six plain stores.
TEST(PaintRow, RunsEndingAtTheBufferEndWriteOnlyTheirPixels) {
    for (int depth : {1, 2, 6}) {
        for (int stride : {8, 16, 24, 64, 72, 136, 320}) {
            for (int x0 = 0; x0 < stride; ++x0) {
                for (int x1 : {x0, std::min(x0 + 1, stride - 1), stride - 1}) {
                    std::vector<uint8_t> runs(static_cast<size_t>(stride * 2 * depth / 8));
                    for (size_t i = 0; i < runs.size(); ++i) runs[i] = static_cast<uint8_t>(0xA5 ^ (i * 37));
                    std::vector<uint8_t> pixels = runs;
                    PaintRow(runs.data(), stride, 1, x0, x1, 45, depth);
                    for (int x = x0; x <= x1; ++x) {
                        PlotPixel(pixels.data(), stride, {static_cast<int16_t>(x), 1}, 45, depth);
                    }
                    ASSERT_EQ(runs, pixels) << "depth " << depth << " stride " << stride << " x " << x0 << ".." << x1;
                }
            }
        }
    }
}

TEST(PaintCoveredRows, WordsEndingAtTheBufferEndWriteOnlyTheirPixels) {
    // One row of coverage words from pixel x to the row's end; the word patterns put bits in the
    // last group of eight pixels of the row, in every group, or in all of them.
    const uint64_t kinds[] = {~uint64_t{0}, uint64_t{1} << 63, uint64_t{0xFF} << 56, 0x8040201008040201,
                              0x00FF00FF00FF00FF, 0x0101010101010101, uint64_t{0x80}};
    for (int depth : {1, 2, 6}) {
        for (int stride : {8, 64, 72, 128, 200, 320}) {
            for (int x = 0; x < stride; x += 8) {
                const int words = (stride - x + 63) / 64;
                const int inside = stride - x - 64 * (words - 1);
                const uint64_t last_mask = inside < 64 ? (uint64_t{1} << inside) - 1 : ~uint64_t{0};
                for (uint64_t kind : kinds) {
                    // The last word's pattern moved so that its top bit is the row's last pixel.
                    std::vector<uint64_t> bits(static_cast<size_t>(words), kind);
                    bits[words - 1] = inside < 64 ? kind >> (64 - inside) : kind;
                    std::vector<uint8_t> covered(static_cast<size_t>(stride * 2 * depth / 8));
                    for (size_t i = 0; i < covered.size(); ++i) covered[i] = static_cast<uint8_t>(0x5A ^ (i * 29));
                    std::vector<uint8_t> pixels = covered;
                    CoveredBox box = {1000, 1000, -1, -1};
                    PaintCoveredRows(covered.data(), stride, 1, 1, x, bits.data(), words, words, last_mask, 18, depth,
                                     &box);
                    CoveredBox expected = {1000, 1000, -1, -1};
                    for (int i = 0; i < stride - x; ++i) {
                        const uint64_t word = bits[static_cast<size_t>(i / 64)] & (i / 64 == words - 1 ? last_mask : ~uint64_t{0});
                        if (((word >> (i % 64)) & 1) == 0) continue;
                        PlotPixel(pixels.data(), stride, {static_cast<int16_t>(x + i), 1}, 18, depth);
                        expected = {std::min(expected.left, x + i), 1, std::max(expected.right, x + i), 1};
                    }
                    ASSERT_EQ(covered, pixels) << "depth " << depth << " stride " << stride << " x " << x << " kind "
                                               << kind;
                    ASSERT_EQ(box.left, expected.left);
                    ASSERT_EQ(box.right, expected.right);
                    ASSERT_EQ(box.top, expected.top);
                    ASSERT_EQ(box.bottom, expected.bottom);
                }
            }
        }
    }
}

TEST(FillSixBitColour, FillsEveryWholeGroupAsPlotPixelWould) {
    for (uint32_t size : {0u, 2u, 3u, 7u, 24u, 57600u}) {
        for (int colour : {0, 5, 21, 42, 63}) {
            std::vector<uint8_t> filled(size, 0xA5), plotted(size, 0xA5);
            FillSixBitColour(filled.data(), size, colour);
            // Pixel p, in rows of 64 pixels, lies in group p / 4; bytes past the last whole
            // group keep what they held.
            for (uint32_t p = 0; p < size / 3 * 4; ++p) {
                const Point at = {static_cast<int16_t>(p % 64), static_cast<int16_t>(p / 64)};
                PlotPixel(plotted.data(), 64, at, colour, 6);
            }
            EXPECT_EQ(filled, plotted) << size << " " << colour;
        }
    }
}

}  // namespace
}  // namespace kova
