#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "sheet.h"
#include "support/example_drawings.h"
#include "support/run_command.h"

namespace kova::tool {
namespace {

using test::RunCommand;
using test::TempDir;

constexpr Rgb kGround{128, 128, 0};
constexpr Rgb kScreenGrey{170, 170, 170};
constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kBlack{0, 0, 0};

// The layout, worked out from its rules: labels are 6 pixels a character less one, two lines of
// 9 pixels over each screen, 8 pixels around and between cells. A column is as wide as its
// screen or its widest label ("40*32 LANDSCAPE", 89 pixels; "40*32 PORTRAIT", 83; "160*120
// LANDSCAPE", 101, is narrower than its screen), a row as high as the labels and the tallest
// screen, 240 x 320.
struct Column {
    int left;
    int width, height;   // the screen in it
};
const Column kColumns[] = {
    {8, 40, 32},     {105, 80, 64},   {202, 160, 120}, {370, 160, 160}, {538, 320, 240},
    {866, 32, 40},   {957, 64, 80},   {1048, 120, 160}, {1176, 240, 320},
};
constexpr int kRowTops[] = {8, 354, 700};   // Black/White, 2-bit Gray, Full Color
constexpr int kLabels = 18;

std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(KovaSheet, HasARowPerColourDepthAndAColumnPerTarget) {
    const FrameImage sheet = ContactSheet(test::kStrokeAndCircle, "still.kva");
    ASSERT_EQ(sheet.width, 1176 + 240 + 8);
    ASSERT_EQ(sheet.height, 700 + kLabels + 320 + 8);
    for (int top : kRowTops) {
        // 160*160: the 4:3 drawing is fitted to 160 x 120 and centred, 20 grey rows above and below.
        const int x = 370;
        const int y = top + kLabels;
        EXPECT_EQ(sheet.at(x, y), kScreenGrey);
        EXPECT_EQ(sheet.at(x + 159, y + 19), kScreenGrey);
        EXPECT_EQ(sheet.at(x, y + 20), kWhite);
        EXPECT_EQ(sheet.at(x + 159, y + 139), kWhite);
        EXPECT_EQ(sheet.at(x, y + 140), kScreenGrey);
        EXPECT_EQ(sheet.at(x - 1, y + 50), kGround);
        EXPECT_EQ(sheet.at(x + 160, y + 50), kGround);
        EXPECT_EQ(sheet.at(x + 50, y + 160), kGround);
        // The stroke of the 160 x 120 frame on its row 76, from x 23 to 102, in black.
        EXPECT_EQ(sheet.at(x + 23, y + 20 + 76), kBlack);
        EXPECT_EQ(sheet.at(x + 102, y + 20 + 76), kBlack);
        EXPECT_EQ(sheet.at(x + 22, y + 20 + 76), kWhite);
        // 320*240 in portrait is 240 x 320: 70 grey rows above the 240 x 180 drawing.
        EXPECT_EQ(sheet.at(1176, y + 69), kScreenGrey);
        EXPECT_EQ(sheet.at(1176, y + 70), kWhite);
    }
    // Every label band holds its two lines of white text on the ground, and nothing else.
    for (int top : kRowTops) {
        for (const Column& c : kColumns) {
            int text = 0;
            for (int y = top; y < top + kLabels; ++y) {
                for (int x = c.left; x < c.left + 59; ++x) {
                    const Rgb p = sheet.at(x, y);
                    ASSERT_TRUE(p == kGround || p == kWhite) << x << ", " << y;
                    text += p == kWhite;
                }
            }
            EXPECT_GT(text, 0) << c.left << ", " << top;
        }
    }
}

TEST(KovaSheet, EachRowShowsItsColourDepth) {
    // The clock's second hand is red: red in full colour, ink at one bit, light grey at two.
    const std::string clock = std::string(KOVA_EXAMPLES_SOURCE) + "/clock.kva";
    const FrameImage sheet = ContactSheet(ReadBytes(clock), clock);
    ASSERT_EQ(sheet.width, 1424);
    ASSERT_EQ(sheet.height, 1046);
    constexpr Rgb kRed{255, 0, 0};
    for (int row = 0; row < 3; ++row) {
        int red = 0;
        for (const Column& c : kColumns) {
            for (int y = kRowTops[row] + kLabels; y < kRowTops[row] + kLabels + c.height; ++y) {
                for (int x = c.left; x < c.left + c.width; ++x) {
                    const Rgb p = sheet.at(x, y);
                    red += p == kRed;
                    if (row == 0) {
                        ASSERT_TRUE(p == kBlack || p == kWhite || p == kScreenGrey) << x << ", " << y;
                    } else if (row == 1) {
                        ASSERT_TRUE(p.r == p.g && p.g == p.b && p.r % 85 == 0) << x << ", " << y;
                    }
                }
            }
        }
        if (row == 2) {
            EXPECT_GT(red, 0);
        } else {
            EXPECT_EQ(red, 0) << row;
        }
    }
}

TEST(KovaSheet, WritesAPngAndNamesAFileItCannotRead) {
    TempDir dir;
    const std::string input = (dir / "still.kva").string();
    std::ofstream(input, std::ios::binary)
        .write(reinterpret_cast<const char*>(test::kStrokeAndCircle.data()), 10);
    const std::string out = (dir / "sheet.png").string();
    const auto r = RunCommand(KOVA_BINARY, {"sheet", input, "-o", out, "--scale", "2"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // The PNG's width and height, big-endian after its signature and the IHDR chunk's head.
    const std::vector<uint8_t> png = ReadBytes(out);
    ASSERT_GE(png.size(), 24u);
    const auto word = [&png](int at) { return png[at] << 24 | png[at + 1] << 16 | png[at + 2] << 8 | png[at + 3]; };
    EXPECT_EQ(word(16), 2 * 1424);
    EXPECT_EQ(word(20), 2 * 1046);

    const std::string missing = (dir / "missing.kva").string();
    const std::string never = (dir / "never.png").string();
    const auto failed = RunCommand(KOVA_BINARY, {"sheet", missing, "-o", never});
    EXPECT_EQ(failed.exit_code, 1);
    EXPECT_NE(failed.err.find(missing), std::string::npos) << failed.err;
    EXPECT_FALSE(std::filesystem::exists(never));
    EXPECT_EQ(RunCommand(KOVA_BINARY, {"sheet", input, "-o", never, "--scale", "0"}).exit_code, 2);
    EXPECT_FALSE(std::filesystem::exists(never));
}

}  // namespace
}  // namespace kova::tool
