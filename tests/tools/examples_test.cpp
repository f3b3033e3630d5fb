/*
 * Compares the gallery's committed drawings byte for byte with the ones the build made from their
 * text sources, then checks that no drawing lacks a source.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace kova {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string, so the caller checks first that both files
// exist; two missing files would otherwise compare equal.
std::string Contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every drawing of the gallery is committed both as text and as the file the build compiles it to.
TEST(Examples, CommittedDrawingsEqualTheirCompiledSources) {
    // Counted so that an empty folder fails the test instead of passing with nothing compared.
    int sources = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(KOVA_EXAMPLES_SOURCE)) {
        if (entry.path().extension() != ".kvt") continue;
        ++sources;
        // replace_extension changes the path it is called on, hence the copy of the entry's path.
        const fs::path committed = fs::path(entry.path()).replace_extension(".kva");
        const fs::path built = fs::path(KOVA_EXAMPLES_BUILT) / committed.filename();
        ASSERT_TRUE(fs::exists(committed)) << committed << " is not committed";
        ASSERT_TRUE(fs::exists(built)) << built << " was not built";
        EXPECT_EQ(Contents(committed), Contents(built)) << committed << " differs from its compiled source";
    }
    EXPECT_GE(sources, 12);
    for (const fs::directory_entry& entry : fs::directory_iterator(KOVA_EXAMPLES_SOURCE)) {
        if (entry.path().extension() != ".kva") continue;
        EXPECT_TRUE(fs::exists(fs::path(entry.path()).replace_extension(".kvt"))) << entry.path() << " has no source";
    }
}

}  // namespace
}  // namespace kova
