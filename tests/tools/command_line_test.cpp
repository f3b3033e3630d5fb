// kova's messages for bad arguments and its handling of any file name.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/example_drawings.h"
#include "support/run_command.h"

namespace kova {
namespace {

namespace fs = std::filesystem;
using test::RunCommand;
using test::TempDir;

// Puts the ten shared example bytes at path and hands the path back as a string, ready to be a
// command argument. The stream is a temporary that closes at the end of the statement, so the
// bytes are on file before any command reads them.
std::string WriteStill(const fs::path& path) {
    std::ofstream(path, std::ios::binary)
        << std::string(test::kStrokeAndCircle.begin(), test::kStrokeAndCircle.end());
    return path.string();
}

TEST(KovaCommandLine, MessagesNameTheValueAndTheReason) {
    TempDir dir;
    const std::string input = WriteStill(dir / "still.kva");
    const std::string out = (dir / "out.png").string();
    struct Case {
        std::vector<std::string> args;
        int exit_code;
        std::string message;   // the start of standard error
    };
    // Exit code 2 goes with an argument that is refused as such, 1 with a well-formed command that
    // fails on this drawing and target. The twenty nines exceed even an unsigned 64-bit integer,
    // yet must be reported as out of range with the digits as typed, not as a wrapped number or as
    // something that is no number.
    const Case cases[] = {
        {{"render", input, "-o", out, "--jobs", "0"}, 2, "kova: --jobs: 0 is out of range; expected 1 to 1024"},
        {{"render", input, "-o", out, "--jobs", "99999999999999999999"}, 2,
         "kova: --jobs: 99999999999999999999 is out of range; expected 1 to 1024"},
        {{"render", input, "-o", out, "--scale", "abc"}, 2,
         "kova: --scale: \"abc\" is not a whole number; expected 1 to 16"},
        {{"render", input, "-o", out, "--scale", "17"}, 2, "kova: --scale: 17 is out of range; expected 1 to 16"},
        {{"frobnicate", input}, 2,
         "kova: unknown subcommand \"frobnicate\"; the subcommands are info, render, compile, decompile"},
        // A 4:3 drawing fitted to a 1 x 1 target is 1 pixel wide and 0.75, so 0, high.
        {{"render", input, "-o", out, "--size", "1x1", "--frame-only"}, 1,
         "kova: " + out + ": the frame is empty: the drawing is fitted to 1 x 0 pixels on this target"},
    };
    for (const Case& c : cases) {
        const auto r = RunCommand(KOVA_BINARY, c.args);
        EXPECT_EQ(r.exit_code, c.exit_code) << c.message;
        // Compares just the beginning, so more text may follow the message; an output shorter than
        // the message still fails.
        EXPECT_EQ(r.err.substr(0, c.message.size()), c.message);
        EXPECT_EQ(r.out, "");
        // All cases share this output path, so a file left behind by one case would make the later
        // ones fail too.
        EXPECT_FALSE(fs::exists(out));
    }
}

TEST(KovaCommandLine, VersionPrintsTheVersion) {
    const auto r = RunCommand(KOVA_BINARY, {"--version"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    // The version is joined to its neighbours as adjacent literals, so KOVA_VERSION has to be
    // defined as a quoted string.
    EXPECT_EQ(r.out, "kova " KOVA_VERSION "\n");
}

// Names that are not UTF-8, or hold a line break, work in every command; JSON, which cannot hold
// such bytes, shows them as U+FFFD.
TEST(KovaCommandLine, AnyFileNameWorksInEveryCommand) {
    TempDir dir;
    // The bytes FF and FE occur nowhere in valid UTF-8, and the line break tests that a name is
    // not cut at the end of a line.
    const std::string stem = "bad\xFF\xFE\nname";
    const std::string input = WriteStill(dir / (stem + ".kva"));
    const std::string text = (dir / (stem + ".kvt")).string();
    const std::vector<std::vector<std::string>> commands{
        {"info", input},
        {"info", input, "--size", "160x120"},
        {"decompile", input, "-o", text},
        {"compile", text, "-o", (dir / (stem + "-again.kva")).string()},
        {"render", input, "-o", (dir / (stem + ".png")).string()},
        {"render", input, "-o", (dir / (stem + ".gif")).string(), "--frames", (dir / "frames").string()},
    };
    for (const auto& args : commands) {
        const auto r = RunCommand(KOVA_BINARY, args);
        EXPECT_EQ(r.exit_code, 0) << args[0] << " " << args.back() << ": " << r.err;
    }
    // The trip through text and back must give the same bytes as the input, not merely an
    // equivalent drawing.
    EXPECT_EQ(test::ReadWholeFile(dir / (stem + "-again.kva")), test::ReadWholeFile(input));
    EXPECT_TRUE(fs::exists(dir / (stem + ".png")));
    EXPECT_TRUE(fs::exists(dir / "frames" / (stem + "-00.png")));

    const auto r = RunCommand(KOVA_BINARY, {"info", input, "--json"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const auto json = nlohmann::json::parse(r.out);
    // Each bad byte becomes its own U+FFFD, the three bytes EF BF BD, so two of them stand here.
    // The line break survives because JSON can escape it. This path is built for comparison; no
    // file has that name.
    EXPECT_EQ(json["file"], (dir / "bad\xEF\xBF\xBD\xEF\xBF\xBD\nname.kva").string());
}

}  // namespace
}  // namespace kova
