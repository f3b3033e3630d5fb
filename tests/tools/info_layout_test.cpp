/*
 * Checks the pixel layout that kova info reports once --size gives it a target. The fixture writes
 * a ten-byte drawing before each test and turns a file name plus options into a run of the
 * program, with the result as raw output or parsed JSON. The expected numbers are worked out by
 * hand from grid positions, margins and usable size, for the styled layout and for --plain. The
 * last tests cover angles, which change from codes to degrees with a target, and sizes that must
 * be refused.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>

#include "support/bit_writer.h"
#include "support/run_command.h"

namespace kova {
namespace {

using nlohmann::json;
using test::RunCommand;
using test::TempDir;

// A stroke through grid (2, 5) and (9, 5) and a circle at (7, 7) of diameter 4, on uniform
// four-bit axes, a 4:3 landscape drawing.
const std::string kTenBytes("\xC0\x00\x00\x00\x00\x25\x95\xF4\x3B\xA0", 10);

// GoogleTest makes a new fixture object for each test, so each has its own folder and files
// written by one test are not seen by another.
class KovaInfoLayout : public ::testing::Test {
protected:
    void SetUp() override { Write("ten.kva", kTenBytes); }

    void Write(const std::string& name, const std::string& bytes) {
        std::ofstream(dir_ / name, std::ios::binary) << bytes;
    }

    // If the bits do not fill the last byte, its remaining bits are zero, because BitWriter starts
    // each byte at 0.
    void Write(const std::string& name, const test::BitWriter& w) {
        Write(name, std::string(w.bytes().begin(), w.bytes().end()));
    }

    // The options are taken by value, so putting the subcommand and the path in front of them
    // leaves the caller's list alone.
    test::CommandResult Info(const std::string& name, std::vector<std::string> options) {
        options.insert(options.begin(), {"info", (dir_ / name).string()});
        return RunCommand(KOVA_BINARY, options);
    }

    // ASSERT macros need a function that returns void, so a bad exit code is recorded with EXPECT
    // and the function goes on. If the output is then not JSON, parse throws and the test fails
    // there.
    json InfoJson(const std::string& name, std::vector<std::string> options) {
        options.push_back("--json");
        const auto r = Info(name, options);
        EXPECT_EQ(r.exit_code, 0) << r.err;
        return json::parse(r.out);
    }

    TempDir dir_;
};

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST_F(KovaInfoLayout, TenByteFileStyledOnTheFullTarget) {
    // Width class 1: margins 1, usable 319 x 239 from (0, 1); stroke x 318 x 2/14 and
    // 318 x 9/14, y 1 + 238 x 5/14; circle at (159, 1 + 119), diameter 4 x 239/14 = 68.3.
    const auto text = Info("ten.kva", {"--size", "320x240"});
    ASSERT_EQ(text.exit_code, 0) << text.err;
    // The line break at the end of each fragment is part of the check: without it, diameter 68
    // would also match 680.
    for (const char* line : {"layout on 320 x 240, styled:\n", "  drawing_size 320 x 240\n",
                             "  margins x 1, y 1\n", "  usable 319 x 239\n",
                             "  offsets x 0, y 1\n", "      points (45, 86) (204, 86)\n",
                             "shape_type Circle, x 159, y 120, diameter 68\n"}) {
        EXPECT_TRUE(Contains(text.out, line)) << line << "\n" << text.out;
    }

    // The same layout once more as JSON, which has to agree with the text number for number.
    const json j = InfoJson("ten.kva", {"--size", "320x240"});
    EXPECT_EQ(j["header"]["styled"], 1);
    EXPECT_EQ(j["drawing_size"], json::parse(R"({"width": 320, "height": 240})"));
    EXPECT_EQ(j["margins"], json::parse(R"({"x": 1, "y": 1})"));
    EXPECT_EQ(j["usable"], json::parse(R"({"width": 319, "height": 239})"));
    EXPECT_EQ(j["offsets"], json::parse(R"({"x": 0, "y": 1})"));
    ASSERT_EQ(j["elements"].size(), 2u);
    EXPECT_EQ(j["elements"][0]["points"], json::parse("[[45, 86], [204, 86]]"));
    EXPECT_EQ(j["elements"][1]["x"], 159);
    EXPECT_EQ(j["elements"][1]["y"], 120);
    EXPECT_EQ(j["elements"][1]["diameter"], 68);
    // The keys without a target stay.
    EXPECT_EQ(j["parse_result"], 0);
    EXPECT_EQ(j["elements_linked"], 2);
}

TEST_F(KovaInfoLayout, PlainAndFittedTargets) {
    // Plain: margins of a tenth, usable 288 x 216 from (16, 12); the first point at
    // (16 + 287 x 2/14, 12 + 215 x 5/14 = 12 + 76.8), the circle at (16 + 143.5, 12 + 107.5)
    // with diameter 4 x 216/14 = 61.7.
    const json plain = InfoJson("ten.kva", {"--size", "320x240", "--plain"});
    EXPECT_EQ(plain["header"]["styled"], 0);
    // The margin is the total for both sides: 320 - 32 leaves 288 usable, and half of it, 16, is
    // the offset at the left. Height works alike with 24, 216 and 12.
    EXPECT_EQ(plain["margins"], json::parse(R"({"x": 32, "y": 24})"));
    EXPECT_EQ(plain["usable"], json::parse(R"({"width": 288, "height": 216})"));
    EXPECT_EQ(plain["offsets"], json::parse(R"({"x": 16, "y": 12})"));
    // The plain layout rounds to the nearest pixel: y 88.8 becomes 89, the circle's centre at
    // 159.5 and 119.5 becomes 160 and 120, and its diameter 61.7 becomes 62.
    EXPECT_EQ(plain["elements"][0]["points"][0], json::parse("[57, 89]"));
    EXPECT_EQ(plain["elements"][1]["x"], 160);
    EXPECT_EQ(plain["elements"][1]["y"], 120);
    EXPECT_EQ(plain["elements"][1]["diameter"], 62);

    // A 4:3 drawing on a square target keeps the width and gives up height.
    const json fitted = InfoJson("ten.kva", {"--size", "160x160"});
    // The size asked for is reported unchanged beside the fitted one, whose height is 160 x 3 / 4
    // = 120.
    EXPECT_EQ(fitted["requested_size"], json::parse(R"({"width": 160, "height": 160})"));
    EXPECT_EQ(fitted["drawing_size"], json::parse(R"({"width": 160, "height": 120})"));
}

TEST_F(KovaInfoLayout, ShapeAnglesInDegrees) {
    test::BitWriter w;
    test::PutPlainHeader(w);
    // Ellipse at (7, 7), 4 x 2 grid units, rotation code 31.
    w.Put(0b01, 2).Put(1, 3).Put(7, 4).Put(7, 4).Put(4, 4).Put(2, 4).Put(31, 5);
    // Star at (7, 7), sides code 2, point angle code 2, size 3.
    w.Put(0b01, 2).Put(5, 3).Put(7, 4).Put(7, 4).Put(2, 3).Put(2, 2).Put(3, 4);
    // The header and the two shapes take 36 + 26 + 22 = 84 bits of 88. The four zero bits left
    // over must not be read as a third element, which the count of 2 below confirms.
    w.Pad();
    Write("angles.kva", w);
    const json j = InfoJson("angles.kva", {"--size", "320x240"});
    ASSERT_EQ(j["elements"].size(), 2u);
    EXPECT_EQ(j["elements"][0]["rotation_degrees"], 174);  // 31 x 45 / 8 = 174.4
    // With a target the degrees take the place of the code, so a reader of the JSON finds one key
    // or the other.
    EXPECT_FALSE(j["elements"][0].contains("rotation"));
    EXPECT_EQ(j["elements"][1]["point_angle_degrees"], 60);

    // Without a target the codes are shown as read.
    const json codes = InfoJson("angles.kva", {});
    EXPECT_EQ(codes["elements"][0]["rotation"], 31);
    EXPECT_EQ(codes["elements"][1]["point_angle_code"], 2);
    EXPECT_FALSE(codes.contains("drawing_size"));
}

TEST_F(KovaInfoLayout, MalformedSizeIsAUsageErrorNamingTheValue) {
    // Covers a missing half, zero, 65536 as the first value above the 16-bit range, a third part,
    // signs, a capital X and spaces. The loop variable is a string because the list holds plain
    // literals and the checks below join it to other text.
    for (const std::string value : {"320", "0x240", "320x0", "65536x240", "320x65536", "320x240x1",
                                    "x240", "320x", "-320x240", "+320x240", "320X240", "a x b", ""}) {
        const auto r = Info("ten.kva", {"--size", value});
        EXPECT_EQ(r.exit_code, 2) << value;
        EXPECT_EQ(r.out, "") << value;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_TRUE(Contains(r.err, "\"" + value + "\"")) << r.err;
    }
    // The largest size must still work. The product 3 x 65535 = 196605 no longer fits in 16 bits,
    // so the fit needs wider arithmetic, and the quotient 49151.25 is cut to 49151.
    const auto largest = Info("ten.kva", {"--size", "65535x65535", "--json"});
    EXPECT_EQ(largest.exit_code, 0) << largest.err;
    EXPECT_EQ(json::parse(largest.out)["drawing_size"],
              json::parse(R"({"width": 65535, "height": 49151})"));  // 3 x 65535 / 4

    // The option --plain selects how a target is laid out, so without --size it is refused as a
    // usage error.
    const auto plain_alone = Info("ten.kva", {"--plain"});
    EXPECT_EQ(plain_alone.exit_code, 2);
    EXPECT_EQ(plain_alone.out, "");
}

}  // namespace
}  // namespace kova
