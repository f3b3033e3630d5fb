/*
 * Runs the compile command on sources it must refuse and checks exit code 1, the exact text on
 * standard error and that no output file appears. One test feeds it a value too large for its
 * field, the other a missing file and a folder.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/run_command.h"

namespace kova::tool {
namespace {

TEST(CompileErrors, TheToolWritesNothingAndNamesTheSourceLineAndColumn) {
    test::TempDir dir;
    // The third line holds the error. Its x= starts at column 22, so the value 200 starts at
    // column 24, both counted from 1; the message points at the value, not at the field name.
    std::ofstream(dir / "bad.kvt") << "header\nStroke points=(1, 1)\nShape shape_type=Dot x=200 y=1\n";
    const auto r = test::RunCommand(KOVA_BINARY, {"compile", (dir / "bad.kvt").string(), "-o", (dir / "bad.kva").string()});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "kova: " + (dir / "bad.kvt").string() +
                         ":3:24: x 200 does not fit in its 7 bits (0..127)\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "bad.kva"));
    // No partial output may remain under the temporary name either.
    EXPECT_FALSE(std::filesystem::exists(dir / "bad.kva.tmp"));
}

TEST(CompileErrors, UnreadableSourcesNameTheFileAndTheReason) {
    test::TempDir dir;
    const std::string missing = (dir / "missing.kvt").string();
    const std::string folder = dir.path().string();
    // A folder can be opened for reading on Linux and fails at the first read, so this pair covers
    // both an open error and a read error.
    for (const auto& [source, reason] : {std::pair{missing, std::string("No such file or directory")},
                                         std::pair{folder, std::string("Is a directory")}}) {
        const auto r = test::RunCommand(KOVA_BINARY, {"compile", source, "-o", (dir / "out.kva").string()});
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(r.err, "kova: " + source + ": " + reason + "\n");
        EXPECT_FALSE(std::filesystem::exists(dir / "out.kva"));
    }
}

}  // namespace
}  // namespace kova::tool
