// The decoder's fast paths (row runs, byte-wise floods and masks, box-limited fills, later frames
// of a drawing without animation copied from frame 1) draw exactly the frames of its
// straightforward pixel-by-pixel paths, on whole decodes.
#include <gtest/gtest.h>

#include <random>

#include "compose/frame_loop.h"
#include "decode_run.h"
#include "raster/pixels.h"

namespace kova {
namespace {

// Decodes bytes both ways and expects the same frames, dirty rectangles, options and charges.
void ExpectSameBothWays(const std::vector<uint8_t>& bytes, uint16_t width, uint16_t height,
                        int32_t request, int32_t frames, const std::string& name) {
    StraightforwardPaths() = 1;
    const test::DecodedFrames slow = test::DecodeFrames(bytes, width, height, request, frames);
    const DecodeWork slow_work = LastDecodeWork();
    StraightforwardPaths() = 0;
    const test::DecodedFrames fast = test::DecodeFrames(bytes, width, height, request, frames);
    const DecodeWork& fast_work = LastDecodeWork();
    const std::string where = name + " at " + std::to_string(width) + "x" +
                              std::to_string(height) + " request " + std::to_string(request);
    ASSERT_EQ(fast.pixels.size(), slow.pixels.size()) << where;
    for (size_t f = 0; f < fast.pixels.size(); ++f) {
        ASSERT_EQ(fast.pixels[f], slow.pixels[f]) << where << " frame " << f;
        const DirtyRect& a = fast.dirty[f];
        const DirtyRect& b = slow.dirty[f];
        ASSERT_TRUE(a.left == b.left && a.top == b.top && a.right == b.right &&
                    a.bottom == b.bottom)
            << where << " frame " << f;
    }
    EXPECT_EQ(fast.options.dash_on, slow.options.dash_on) << where;
    EXPECT_EQ(fast.options.dash_off, slow.options.dash_off) << where;
    // The paths taken never change what the budget charges.
    EXPECT_EQ(fast_work.first_charged, slow_work.first_charged) << where;
    EXPECT_EQ(fast_work.most_later_charged, slow_work.most_later_charged) << where;
    EXPECT_EQ(fast_work.frames_cut, slow_work.frames_cut) << where;
}

TEST(DecodePaths, TheGalleryDecodesAlikeAtEveryDepth) {
    for (const auto& path : test::DrawingsIn(KOVA_EXAMPLES_DIR)) {
        const std::vector<uint8_t> bytes = test::ReadDrawing(path);
        ExpectSameBothWays(bytes, 320, 240, 5, 8, path.filename().string());
        for (int32_t request : {1, 3, 5}) {
            ExpectSameBothWays(bytes, 160, 120, request, 8, path.filename().string());
        }
    }
}

// Three frames, so that a frame cut by the budget is also repeated from frame 1.
TEST(DecodePaths, TheWorstDrawingsFoundDecodeAlike) {
    for (const auto& path : test::DrawingsIn(KOVA_WORST_DIR)) {
        ExpectSameBothWays(test::ReadDrawing(path), 160, 120, 5, 3, path.filename().string());
    }
}

// Random bytes make drawings of every kind of element, nesting and field value; odd sizes put
// outlines on the edges and rows on odd bit positions.
TEST(DecodePaths, RandomDrawingsDecodeAlike) {
    std::mt19937 random(20261224);
    auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    const std::pair<uint16_t, uint16_t> sizes[] = {{96, 72}, {61, 47}, {120, 160}, {320, 240}};
    for (int round = 0; round < 160; ++round) {
        std::vector<uint8_t> bytes(static_cast<size_t>(uniform(4, round % 4 == 0 ? 1024 : 120)));
        for (uint8_t& b : bytes) b = static_cast<uint8_t>(uniform(0, 255));
        const auto [w, h] = sizes[round % 4];
        const int32_t request = (round / 4) % 3 * 2 + 1;
        ExpectSameBothWays(bytes, w, h, request, 3, "random drawing " + std::to_string(round));
    }
}

}  // namespace
}  // namespace kova
