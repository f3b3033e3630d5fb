// What kova does with inputs that are not drawing or text files: it refuses them at once, naming
// the file and the reason, and never waits on one.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "support/example_drawings.h"
#include "support/run_command.h"

namespace kova {
namespace {

namespace fs = std::filesystem;
using test::RunCommand;
using test::TempDir;

// Runs kova under a 60-second guard: a command that waits on its input fails (exit 124) instead of
// hanging the test.
test::CommandResult Guarded(std::vector<std::string> args) {
    // The guard goes in front, so what runs is timeout with 60, then kova and its arguments.
    // Within the minute timeout passes on kova's own exit status, so callers can compare exit
    // codes as if kova ran directly.
    args.insert(args.begin(), {"60", KOVA_BINARY});
    return RunCommand("timeout", args);
}

TEST(KovaInput, AFifoOrADeviceIsRefusedByEveryCommandWithoutWaiting) {
    TempDir dir;
    const std::string fifo = (dir / "fifo").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string out = (dir / "out").string();
    // Two ways to get stuck: no process opens the FIFO for writing, so a plain open for reading
    // would block, and /dev/zero opens at once but its data has no end.
    for (const std::string& input : {fifo, std::string("/dev/zero")}) {
        struct Case {
            std::vector<std::string> args;
            std::string message;
        };
        const Case cases[] = {
            {{"info", input}, "kova: Cannot open " + input + ": not a regular file\n"},
            {{"decompile", input}, "kova: Cannot open " + input + ": not a regular file\n"},
            {{"render", input, "-o", out + ".png"}, "kova: Cannot open " + input + ": not a regular file\n"},
            {{"compile", input, "-o", out + ".kva"}, "kova: " + input + ": not a regular file\n"},
        };
        for (const Case& c : cases) {
            const auto r = Guarded(c.args);
            EXPECT_EQ(r.exit_code, 1) << c.args[0] << " " << input;
            // The whole error text is compared, so a second line would fail too. Of the four
            // commands, compile words it without "Cannot open".
            EXPECT_EQ(r.err, c.message);
            EXPECT_EQ(r.out, "");
        }
    }
    // The render and compile cases name outputs in this folder, so a partial or temporary file
    // left by a refusal would show here.
    EXPECT_EQ(test::Names(dir.path()), std::set<std::string>{"fifo"});
}

TEST(KovaInput, ABatchNamesTheFifoAndRendersTheRest) {
    TempDir dir;
    const std::string fifo = (dir / "fifo.kva").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string still = (dir / "still.kva").string();
    std::ofstream(still, std::ios::binary)
        << std::string(test::kStrokeAndCircle.begin(), test::kStrokeAndCircle.end());
    const std::string out = (dir / "out").string();
    // The FIFO stands before the drawing, so still.png shows that the refusal did not end the
    // batch.
    const auto r = Guarded({"render", fifo, still, "-o", out});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find("kova: Cannot open " + fifo + ": not a regular file\n"), std::string::npos) << r.err;
    EXPECT_EQ(test::Names(out), std::set<std::string>{"still.png"});
}

// A text of exactly 1 MB compiles; one byte more is refused before anything is compiled.
TEST(KovaInput, CompileReadsAtMostOneMegabyteOfText) {
    TempDir dir;
    const std::string drawing = "header colour_mode=3\nStroke points=(2, 5) (9, 5)\n";
    std::string text = drawing;
    while (text.size() + 81 <= (1u << 20)) text += "#" + std::string(79, '-') + "\n";
    text += "#" + std::string((1u << 20) - text.size() - 2, '-') + "\n";
    ASSERT_EQ(text.size(), 1u << 20);
    const std::string limit = (dir / "limit.kvt").string();
    const std::string over = (dir / "over.kvt").string();
    std::ofstream(limit, std::ios::binary) << text;
    // The extra byte is a newline, so size is what sets this text apart from the one that
    // compiles.
    std::ofstream(over, std::ios::binary) << text + "\n";

    const auto fits = RunCommand(KOVA_BINARY, {"compile", limit, "-o", (dir / "limit.kva").string()});
    EXPECT_EQ(fits.exit_code, 0) << fits.err;
    const auto refused = RunCommand(KOVA_BINARY, {"compile", over, "-o", (dir / "over.kva").string()});
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_EQ(refused.err, "kova: " + over + ": larger than the 1048576-byte (1 MB) limit of a drawing text\n");
    EXPECT_FALSE(fs::exists(dir / "over.kva"));
}

}  // namespace
}  // namespace kova
