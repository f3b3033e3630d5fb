#include "player/player.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace kova {
namespace {

constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kGrey85{85, 85, 85};
constexpr Rgb kGrey170{170, 170, 170};

TEST(ExpandColour, SpreadsEachChannelLevelOverTheFullRange) {
    EXPECT_EQ(ExpandColour(48), (Rgb{255, 0, 0}));
    EXPECT_EQ(ExpandColour(12), (Rgb{0, 255, 0}));
    EXPECT_EQ(ExpandColour(3), (Rgb{0, 0, 255}));
    EXPECT_EQ(ExpandColour(21), kGrey85);
    EXPECT_EQ(ExpandColour(42), kGrey170);
    EXPECT_EQ(ExpandColour(63), kWhite);
    EXPECT_EQ(ExpandColour(0), kBlack);
    EXPECT_EQ(ExpandColour(0b100111), (Rgb{170, 85, 255}));
}

TEST(FixInvertedRect, TurnsAnInvertedRectangleIntoPixelZero) {
    struct Case { DirtyRect in, out; bool changed; };
    const Case cases[] = {
        {{16, 8, 0, 0}, {0, 0, 0, 0}, true},      // the marker of a frame where nothing was drawn
        {{5, 2, 3, 9}, {0, 0, 0, 0}, true},       // right < left - 1
        {{1, 5, 7, 3}, {0, 0, 0, 0}, true},       // bottom < top - 1
        {{5, 0, 4, 3}, {5, 0, 4, 3}, false},      // right = left - 1: empty, kept
        {{0, 4, 7, 3}, {0, 4, 7, 3}, false},      // bottom = top - 1: empty, kept
        {{2, 3, 2, 3}, {2, 3, 2, 3}, false},
    };
    for (const Case& c : cases) {
        DirtyRect r = c.in;
        EXPECT_EQ(FixInvertedRect(r), c.changed);
        EXPECT_EQ(r.left, c.out.left);
        EXPECT_EQ(r.top, c.out.top);
        EXPECT_EQ(r.right, c.out.right);
        EXPECT_EQ(r.bottom, c.out.bottom);
    }
}

TEST(ConvertFrame, AFixedInvertedRectangleHoldsFramePixelZero) {
    // 8 x 2 at one bit a pixel: pixel (0, 0) set.
    const std::vector<uint8_t> buffer{0x80, 0x00};
    DirtyRect r{8, 2, 0, 0};
    FixInvertedRect(r);
    const FrameImage image = ConvertFrame(buffer.data(), r, {8, 2, 1, 0, 0});
    ASSERT_EQ(image.width, 1);
    ASSERT_EQ(image.height, 1);
    EXPECT_EQ(image.at(0, 0), kBlack);
}

TEST(ConvertFrame, EmptyRectanglesGiveEmptyImages) {
    const std::vector<uint8_t> buffer(2, 0xFF);
    for (const DirtyRect r : {DirtyRect{5, 0, 4, 1}, DirtyRect{0, 1, 7, 0}, DirtyRect{8, 2, 0, 0}}) {
        const FrameImage image = ConvertFrame(buffer.data(), r, {8, 2, 1, 0, 0});
        EXPECT_EQ(image.width, 0);
        EXPECT_EQ(image.height, 0);
        EXPECT_TRUE(image.pixels.empty());
    }
}

TEST(ConvertFrame, OneBitPixelsAreInkOnWhitePaper) {
    // 16 x 2: row 0 is 0xFF 0x00, row 1 all clear.
    const std::vector<uint8_t> buffer{0xFF, 0x00, 0x00, 0x00};
    const FrameImage image = ConvertFrame(buffer.data(), {0, 0, 15, 1}, {16, 2, 1, 0, 0});
    ASSERT_EQ(image.width, 16);
    ASSERT_EQ(image.height, 2);
    for (int x = 0; x < 16; ++x) {
        EXPECT_EQ(image.at(x, 0), x < 8 ? kBlack : kWhite) << x;
        EXPECT_EQ(image.at(x, 1), kWhite) << x;
    }
}

TEST(ConvertFrame, OneBitFramesShowInTheDrawingsInkOverAnyBackground) {
    // Ink 48 is red; the background never shows at one bit a pixel: clear pixels are white.
    const std::vector<uint8_t> buffer{0x81};
    const FrameImage image = ConvertFrame(buffer.data(), {0, 0, 7, 0}, {8, 1, 1, 21, 48});
    EXPECT_EQ(image.at(0, 0), (Rgb{255, 0, 0}));
    EXPECT_EQ(image.at(1, 0), kWhite);
    EXPECT_EQ(image.at(7, 0), (Rgb{255, 0, 0}));
}

TEST(ConvertFrame, AnAllClearOneBitFrameIsWhite) {
    const std::vector<uint8_t> buffer(4 * 3, 0);
    const FrameImage image = ConvertFrame(buffer.data(), {0, 0, 31, 2}, {32, 3, 1, 0, 0});
    ASSERT_EQ(image.pixels.size(), 96u);
    for (const Rgb& p : image.pixels) EXPECT_EQ(p, kWhite);
}

TEST(ConvertFrame, TwoBitValuesAreGreyLevels) {
    // 0x1B = 00 01 10 11: black, dark grey, light grey, white.
    const std::vector<uint8_t> buffer{0x1B, 0x00};
    const FrameImage image = ConvertFrame(buffer.data(), {0, 0, 7, 0}, {8, 1, 2, 0, 0});
    ASSERT_EQ(image.width, 8);
    EXPECT_EQ(image.at(0, 0), kBlack);
    EXPECT_EQ(image.at(1, 0), kGrey85);
    EXPECT_EQ(image.at(2, 0), kGrey170);
    EXPECT_EQ(image.at(3, 0), kWhite);
    for (int x = 4; x < 8; ++x) EXPECT_EQ(image.at(x, 0), kBlack);
}

TEST(ConvertFrame, SixBitPixelsRunOnAcrossBytes) {
    // FC 0F C0 = 111111 000000 111111 000000.
    const std::vector<uint8_t> white_black{0xFC, 0x0F, 0xC0, 0, 0, 0};
    FrameImage image = ConvertFrame(white_black.data(), {0, 0, 7, 0}, {8, 1, 6, 0, 0});
    ASSERT_EQ(image.width, 8);
    EXPECT_EQ(image.at(0, 0), kWhite);
    EXPECT_EQ(image.at(1, 0), kBlack);
    EXPECT_EQ(image.at(2, 0), kWhite);
    EXPECT_EQ(image.at(3, 0), kBlack);

    // 01 23 45 = 000000 010010 001101 000101: 0, 18, 13, 5, the middle two across byte bounds.
    const std::vector<uint8_t> mixed{0x01, 0x23, 0x45, 0, 0, 0};
    image = ConvertFrame(mixed.data(), {0, 0, 7, 0}, {8, 1, 6, 63, 0});
    EXPECT_EQ(image.at(0, 0), ExpandColour(0));
    EXPECT_EQ(image.at(1, 0), ExpandColour(18));
    EXPECT_EQ(image.at(2, 0), ExpandColour(13));
    EXPECT_EQ(image.at(3, 0), ExpandColour(5));
}

TEST(ConvertFrame, SixBitPixelsCountRowByRow) {
    // 8 x 2: pixel 9, (1, 1), starts at bit 54 = byte 6, bit 6: byte 6 = 0x03 and byte 7 = 0xF0
    // make it 63; every other pixel is 0.
    std::vector<uint8_t> buffer(12, 0);
    buffer[6] = 0x03;
    buffer[7] = 0xF0;
    const FrameImage image = ConvertFrame(buffer.data(), {1, 1, 2, 1}, {8, 2, 6, 0, 0});
    ASSERT_EQ(image.width, 2);
    ASSERT_EQ(image.height, 1);
    EXPECT_EQ(image.at(0, 0), kWhite);
    EXPECT_EQ(image.at(1, 0), kBlack);
}

TEST(ConvertFrame, ImagePixelZeroIsTheRectanglesTopLeft) {
    // 16 x 2 at one bit: only (9, 1) set, in byte 3 = row 1, bits of x 8..15, mask 0x40.
    const std::vector<uint8_t> buffer{0, 0, 0, 0x40};
    const FrameImage image = ConvertFrame(buffer.data(), {9, 1, 12, 1}, {16, 2, 1, 0, 0});
    ASSERT_EQ(image.width, 4);
    ASSERT_EQ(image.height, 1);
    EXPECT_EQ(image.at(0, 0), kBlack);
    for (int x = 1; x < 4; ++x) EXPECT_EQ(image.at(x, 0), kWhite);
}

TEST(ConvertFrame, PixelsOutsideTheSurfaceKeepThePaper) {
    // A rectangle reaching past the 8 x 1 surface reads nothing beyond the buffer.
    const std::vector<uint8_t> one_bit{0xFF};
    FrameImage image = ConvertFrame(one_bit.data(), {6, 0, 9, 1}, {8, 1, 1, 0, 0});
    ASSERT_EQ(image.width, 4);
    ASSERT_EQ(image.height, 2);
    EXPECT_EQ(image.at(0, 0), kBlack);
    EXPECT_EQ(image.at(1, 0), kBlack);
    EXPECT_EQ(image.at(2, 0), kWhite);
    EXPECT_EQ(image.at(0, 1), kWhite);

    const std::vector<uint8_t> six_bit(6, 0);  // 8 pixels of colour 0 on background 12
    image = ConvertFrame(six_bit.data(), {-1, 0, 8, 0}, {8, 1, 6, 12, 0});
    ASSERT_EQ(image.width, 10);
    EXPECT_EQ(image.at(0, 0), ExpandColour(12));
    EXPECT_EQ(image.at(1, 0), kBlack);
    EXPECT_EQ(image.at(9, 0), ExpandColour(12));
}

}  // namespace
}  // namespace kova

namespace kova {
namespace {

// Row by row conversion gives the image of the pixel-by-pixel one: random buffers at every depth,
// rectangles inside, across and beyond the surface's edges, on odd columns.
TEST(ConvertFrame, RowsMatchThePixelByPixelConversion) {
    std::mt19937 random(20261225);
    auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    const int depths[] = {1, 2, 6};
    for (int round = 0; round < 600; ++round) {
        const int depth = depths[round % 3];
        const int stride = 8 * uniform(1, 12);
        const int height = uniform(1, 20);
        std::vector<uint8_t> buffer(static_cast<size_t>(stride * height / 8 * depth));
        for (uint8_t& b : buffer) b = static_cast<uint8_t>(uniform(0, 255));
        const FrameFormat format = {stride, height, depth, uniform(0, 63), uniform(0, 63)};
        DirtyRect r;
        r.left = static_cast<int16_t>(uniform(-3, stride + 2));
        r.top = static_cast<int16_t>(uniform(-3, height + 2));
        r.right = static_cast<int16_t>(uniform(r.left - 1, stride + 4));
        r.bottom = static_cast<int16_t>(uniform(r.top - 1, height + 4));
        const FrameImage rows = ConvertFrame(buffer.data(), r, format);
        const FrameImage pixels = ConvertFrameByPixels(buffer.data(), r, format);
        ASSERT_EQ(rows.width, pixels.width) << round;
        ASSERT_EQ(rows.height, pixels.height) << round;
        ASSERT_TRUE(rows.pixels == pixels.pixels) << "round " << round;
    }
}

}  // namespace
}  // namespace kova
