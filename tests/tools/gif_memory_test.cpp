// Memory of kova render's GIF output: the animation is encoded frame by frame, so its peak does not
// grow with the number of frames, the scale or the number of drawings rendered at once.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/run_command.h"

namespace kova {
namespace {

namespace fs = std::filesystem;
using test::ReadWholeFile;
using test::RunCommand;
using test::TempDir;

// A square of side 31 on 6-bit axes turning through all 60 frames: every frame changes most of
// the screen.
constexpr const char* kTurningSquare =
    "header colour_mode=3\n"
    "  axis_x.grid_bits_code=1 axis_y.grid_bits_code=1\n"
    "  has_width_class=1 has_fill_flag=1\n"
    "Animation rotating=1\n"
    "Shape shape_type=Square x=15 y=15 side=31 colour=60 width_class=3\n";

// Peak resident size of one run of kova in bytes.
long PeakBytes(const std::vector<std::string>& args, const TempDir& dir) {
    const int null = open("/dev/null", O_WRONLY);
    test::Child child(KOVA_BINARY, args, null, (dir / "err").string());
    close(null);
    const int status = child.Wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadWholeFile(dir / "err");
    return child.usage().ru_maxrss * 1024L;
}

// A GIF that begins with its signature and ends with its trailer.
void ExpectGif(const fs::path& path) {
    const std::string bytes = ReadWholeFile(path);
    ASSERT_GT(bytes.size(), 6u) << path;
    EXPECT_EQ(bytes.substr(0, 6), "GIF89a") << path;
    EXPECT_EQ(bytes.back(), ';') << path;
}

TEST(KovaGifMemory, PeakDoesNotGrowWithFramesScaleOrJobs) {
    TempDir dir;
    const std::string text = (dir / "square.kvt").string();
    std::ofstream(text) << kTurningSquare;
    const std::string drawing = (dir / "square.kva").string();
    const auto compiled = RunCommand(KOVA_BINARY, {"compile", text, "-o", drawing});
    ASSERT_EQ(compiled.exit_code, 0) << compiled.err;

    // At 160 x 120 and scale 16 the GIF is 2560 x 1920: one enlarged screen is 14.7 MB of RGB
    // pixels. The 60 enlarged patches of this drawing are over 800 MB together, and four such
    // drawings at once over 3 GB: holding them is what this bound rules out.
    constexpr long kBound = 256L << 20;
    const std::vector<std::string> settings{"--format", "gif", "--size", "160x120", "--fps", "30",
                                            "--scale", "16"};

    std::vector<std::string> one{"render", drawing, "-o", (dir / "one.gif").string()};
    one.insert(one.end(), settings.begin(), settings.end());
    EXPECT_LT(PeakBytes(one, dir), kBound);
    ExpectGif(dir / "one.gif");

    std::vector<std::string> batch{"render"};
    for (int i = 0; i < 4; ++i) {
        const fs::path copy = dir / ("square" + std::to_string(i) + ".kva");
        fs::copy_file(drawing, copy);
        batch.push_back(copy.string());
    }
    batch.insert(batch.end(), {"-o", (dir / "out").string(), "--jobs", "4"});
    batch.insert(batch.end(), settings.begin(), settings.end());
    EXPECT_LT(PeakBytes(batch, dir), kBound);
    for (int i = 0; i < 4; ++i) ExpectGif(dir / "out" / ("square" + std::to_string(i) + ".gif"));
}

}  // namespace
}  // namespace kova
