#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>

#include "support/bit_writer.h"
#include "support/run_command.h"

namespace kova {
namespace {

using test::RunCommand;
using test::TempDir;

// The stream is closed when the statement ends, so the file is complete before the command starts.
void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// The length is given because the data holds zero bytes: without it the string would end after the
// first byte.
const std::string kTenBytes("\xC0\x00\x00\x00\x00\x25\x95\xF4\x3B\xA0", 10);

TEST(KovaInfo, ListsTheStrokeAndTheCircle) {
    TempDir dir;
    WriteBytes(dir / "ten.kva", kTenBytes);
    const auto r = RunCommand(KOVA_BINARY, {"info", (dir / "ten.kva").string()});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // The text is searched for fragments, so the layout around them may change without breaking
    // this test.
    EXPECT_NE(r.out.find("[0] Stroke"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("points (2, 5) (9, 5)"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("[1] Shape"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("shape_type Circle"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("diameter 4"), std::string::npos) << r.out;
}

TEST(KovaInfo, JsonUsesTheFieldNames) {
    TempDir dir;
    WriteBytes(dir / "ten.kva", kTenBytes);
    const auto r = RunCommand(KOVA_BINARY, {"info", (dir / "ten.kva").string(), "--json"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const auto j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j["parse_result"], 0);
    EXPECT_EQ(j["header"]["colour_mode"], 3);
    EXPECT_EQ(j["header"]["axis_x"]["grid_bits_code"], 0);
    ASSERT_EQ(j["elements"].size(), 2u);
    EXPECT_EQ(j["elements"][0]["kind"], "Stroke");
    EXPECT_EQ(j["elements"][0]["point_count"], 2);
    // Without a target size the points are the grid values as stored, not pixels.
    EXPECT_EQ(j["elements"][0]["points"], nlohmann::json::parse("[[2, 5], [9, 5]]"));
    EXPECT_EQ(j["elements"][1]["shape_type"], "Circle");
    EXPECT_EQ(j["elements"][1]["x"], 7);
    EXPECT_EQ(j["elements"][1]["y"], 7);
    EXPECT_EQ(j["elements"][1]["diameter"], 4);
}

TEST(KovaInfo, ReportsAnExhaustedArenaAndADroppedRecord) {
    TempDir dir;
    test::BitWriter groups;
    test::PutPlainHeader(groups);
    // Each Group takes 12 bits, so with the 36-bit header the file has 1800 bits, exactly 225
    // bytes. It is thus well within the file size limit, and what runs out is the parser's memory.
    for (int i = 0; i < 147; ++i) groups.Put(0b1101, 4).Put(0, 8);  // Group, count 0
    WriteBytes(dir / "groups.kva", std::string(groups.bytes().begin(), groups.bytes().end()));
    const auto full = RunCommand(KOVA_BINARY, {"info", (dir / "groups.kva").string(), "--json"});
    ASSERT_EQ(full.exit_code, 0) << full.err;
    const auto j = nlohmann::json::parse(full.out);
    // Running out of memory shows in the parse result, not in the exit code, and the elements read
    // so far are still listed: 146 of the 147 groups.
    EXPECT_EQ(j["parse_result"], -1);
    EXPECT_EQ(j["elements"].size(), 146u);
    const auto text = RunCommand(KOVA_BINARY, {"info", (dir / "groups.kva").string()});
    // Elements are numbered from 0, so the last of the 146 is element 145.
    EXPECT_NE(text.out.find("arena ran out after element 145"), std::string::npos) << text.out;

    // A Style whose count byte lies wholly past the end of the file is dropped.
    test::BitWriter style;
    test::PutPlainHeader(style);
    // Header, kind and zero bits add up to 36 + 4 + 8 = 48 bits, exactly 6 bytes, so no padding is
    // left over from which the count could be read.
    style.Put(0b1100, 4).Put(0, 8);
    WriteBytes(dir / "dropped.kva", std::string(style.bytes().begin(), style.bytes().end()));
    const auto dropped = RunCommand(KOVA_BINARY, {"info", (dir / "dropped.kva").string()});
    ASSERT_EQ(dropped.exit_code, 0) << dropped.err;
    EXPECT_NE(dropped.out.find("ran past the end of the file and was dropped"), std::string::npos)
        << dropped.out;
}

TEST(KovaInfo, FileErrorsNameTheFileAndPrintNothingOnStandardOutput) {
    TempDir dir;
    // One byte above the limit and exactly at it. The second file is read at the end of the test
    // to show that the limit itself is still allowed.
    WriteBytes(dir / "big.kva", std::string(1025, '\0'));
    WriteBytes(dir / "limit.kva", std::string(1024, '\0'));
    struct Case {
        std::string path;
        std::string reason;
    };
    const Case cases[] = {
        {(dir / "missing.kva").string(), "No such file or directory"},
        {dir.path().string(), "Is a directory"},
        {(dir / "big.kva").string(), "1024-byte limit"},
    };
    for (const Case& c : cases) {
        const auto r = RunCommand(KOVA_BINARY, {"info", c.path});
        EXPECT_EQ(r.exit_code, 1) << c.path;
        EXPECT_EQ(r.out, "") << c.path;
        EXPECT_NE(r.err.find(c.path), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
        // A single line break means the error is one line, without a usage text after it.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
    EXPECT_EQ(RunCommand(KOVA_BINARY, {"info", (dir / "limit.kva").string()}).exit_code, 0);
}

TEST(KovaInfo, UsageErrorsExitWithTwo) {
    // No arguments, a missing file name, an unknown option and an unknown subcommand. The file
    // a.kva is not created here: the wrong option has to win over the file error, which would give
    // 1.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, {"info"}, {"info", "a.kva", "--bogus"}, {"frobnicate"}}) {
        const auto r = RunCommand(KOVA_BINARY, args);
        // The first argument list is empty, so args[0] may not be read for it.
        EXPECT_EQ(r.exit_code, 2) << (args.empty() ? "" : args[0]);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err, "");
    }
    // Asking for help is no error: it exits with 0 and prints to standard output.
    const auto help = RunCommand(KOVA_BINARY, {"--help"});
    EXPECT_EQ(help.exit_code, 0);
    EXPECT_NE(help.out.find("info"), std::string::npos);
}

}  // namespace
}  // namespace kova
