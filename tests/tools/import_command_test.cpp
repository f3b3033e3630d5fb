/*
 * Runs the import command of the kova binary on small SVG files and checks its exit code, its
 * messages and the files it leaves. Success is exit code 0, art that cannot be imported is 1, and
 * an option out of range is 2. The tests work in temporary folders of their own and have only the
 * circle's text in common. After a refusal they also check that no output file exists.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/run_command.h"

namespace kova::tool {
namespace {

const char* kCircle = "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 10 10'><circle cx='5' cy='5' r='3' fill='red'/></svg>";

// Importing to .kva must give the same bytes as importing to .kvt and compiling that, so the two
// routes cannot drift apart unnoticed.
TEST(ImportCommand, WritesTheTextOrByTheOutputsNameTheCompiledDrawing) {
    test::TempDir dir;
    std::ofstream(dir / "art.svg") << kCircle;
    const auto text = test::RunCommand(KOVA_BINARY, {"import", (dir / "art.svg").string(), "-o", (dir / "art.kvt").string()});
    ASSERT_EQ(text.exit_code, 0) << text.err;
    EXPECT_EQ(text.err, "");
    // Searching backwards from position 0 can match only at the start, so the result is 0 for a
    // prefix and npos otherwise.
    EXPECT_EQ(test::ReadWholeFile(dir / "art.kvt").rfind("# imported from art.svg by kova import\n", 0), 0u);
    const auto drawing = test::RunCommand(KOVA_BINARY, {"import", (dir / "art.svg").string(), "-o", (dir / "art.kva").string()});
    ASSERT_EQ(drawing.exit_code, 0) << drawing.err;
    // The drawing is the compiled text.
    const auto compiled = test::RunCommand(KOVA_BINARY, {"compile", (dir / "art.kvt").string(), "-o", (dir / "again.kva").string()});
    ASSERT_EQ(compiled.exit_code, 0) << compiled.err;
    EXPECT_EQ(test::ReadWholeFile(dir / "art.kva"), test::ReadWholeFile(dir / "again.kva"));
    // With "-" the text goes to standard output while the report goes to standard error, so the
    // text must still equal the file's bytes.
    const auto out = test::RunCommand(KOVA_BINARY, {"import", (dir / "art.svg").string(), "-o", "-", "--report"});
    EXPECT_EQ(out.exit_code, 0);
    EXPECT_EQ(out.out, test::ReadWholeFile(dir / "art.kvt"));
    EXPECT_EQ(out.err.rfind((dir / "art.svg").string() + ": ", 0), 0u) << out.err;
}

TEST(ImportCommand, BadArtIsOneLineNamingTheFileAndNothingIsWritten) {
    test::TempDir dir;
    std::string deep = "<circle r='1'/>";
    // 150 groups inside the svg element are well past the limit of 100 levels.
    for (int i = 0; i < 150; ++i) deep = "<g>" + deep + "</g>";
    const std::pair<std::string, std::string> cases[] = {
        {"<svg viewBox='0 0 1 1'><g></svg>", "malformed XML: "},
        {"<!DOCTYPE svg [<!ENTITY a 'x'><!ENTITY b '&a;&a;'>]><svg viewBox='0 0 1 1'>&b;</svg>",
         "the document declares entities, which are never expanded or read"},
        {"<svg viewBox='0 0 1 1'>" + deep + "</svg>", "elements nest deeper than 100 levels"},
        {"<svg viewBox='0 0 -1 1'><circle r='1'/></svg>", "the viewBox has a zero or negative size"},
        {"<svg viewBox='0 0 1 1'><circle r='1e999'/></svg>", "r \"1e999\": the number 1e999 is out of range"},
        {"<svg viewBox='0 0 1 1'><path d=''/></svg>", "nothing to draw: no visible shape with a fill or a stroke"},
    };
    for (const auto& [art, reason] : cases) {
        // The temporary stream closes at the end of the statement, so the art is complete before
        // kova reads it.
        std::ofstream(dir / "bad.svg", std::ios::trunc) << art;
        for (const char* name : {"out.kva", "out.kvt"}) {
            const auto r = test::RunCommand(KOVA_BINARY, {"import", (dir / "bad.svg").string(), "-o", (dir / name).string()});
            EXPECT_EQ(r.exit_code, 1) << art;
            // Just the start of the message is compared, as a reason such as "malformed XML: "
            // goes on with details.
            const std::string start = "kova: " + (dir / "bad.svg").string() + ": " + reason;
            EXPECT_EQ(r.err.substr(0, start.size()), start) << r.err;
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
            EXPECT_EQ(test::Names(dir.path()), std::set<std::string>{"bad.svg"});
        }
    }
}

TEST(ImportCommand, RefusesFilesOverSixteenMegabytesAndNonRegularOnes) {
    test::TempDir dir;
    {
        std::ofstream big(dir / "big.svg");
        big << kCircle;
        // The spaces bring the file to 16777217 bytes, one over 16 MB. They follow a complete
        // document, so its size is what gets it refused. The enclosing block closes the stream
        // before the run.
        big << std::string((16u << 20) - std::string(kCircle).size() + 1, ' ');
    }
    const auto big = test::RunCommand(KOVA_BINARY, {"import", (dir / "big.svg").string(), "-o", (dir / "out.kva").string()});
    EXPECT_EQ(big.exit_code, 1);
    EXPECT_EQ(big.err, "kova: " + (dir / "big.svg").string() + ": larger than the 16 MB limit of an SVG file\n");
    const auto folder = test::RunCommand(KOVA_BINARY, {"import", dir.path().string(), "-o", (dir / "out.kva").string()});
    EXPECT_EQ(folder.exit_code, 1);
    EXPECT_FALSE(std::filesystem::exists(dir / "out.kva"));
}

TEST(ImportCommand, OptionsOutOfRangeAreUsageErrors) {
    test::TempDir dir;
    std::ofstream(dir / "art.svg") << kCircle;
    const std::vector<std::string> cases[] = {{"--grid-bits", "9"}, {"--max-bytes", "2000"}, {"--tolerance", "0"},
                                              {"--colour-mode", "sepia"}};
    for (const auto& option : cases) {
        std::vector<std::string> args{"import", (dir / "art.svg").string(), "-o", (dir / "out.kva").string()};
        args.insert(args.end(), option.begin(), option.end());
        const auto r = test::RunCommand(KOVA_BINARY, args);
        EXPECT_EQ(r.exit_code, 2) << option[0];
        // The message must begin with the option at fault, for example "kova: --grid-bits".
        EXPECT_EQ(r.err.rfind("kova: " + option[0], 0), 0u) << r.err;
        EXPECT_FALSE(std::filesystem::exists(dir / "out.kva"));
    }
}

}  // namespace
}  // namespace kova::tool
