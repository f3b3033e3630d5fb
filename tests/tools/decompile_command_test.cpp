#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/bit_writer.h"
#include "support/run_command.h"

namespace kova::tool {
namespace {

TEST(KovaDecompile, WarnsWhenTheFileDropsItsLastRecord) {
    // Three empty relative strokes of 9 bits after the 36-bit header end at bit 63, so a Style
    // starts on the last bit of byte 7 of a 9-byte file. Its one-bit flags are read past the end,
    // and its count byte takes the cursor beyond the byte after the file: the Style is dropped.
    test::BitWriter w;
    test::PutPlainHeader(w);
    for (int i = 0; i < 3; ++i) w.Put(0b00, 2).Put(1, 1).Put(0, 1).Put(0, 1).Put(15, 4);
    w.Put(0b1100, 4).Put(0, 3).Put(0, 2);
    ASSERT_EQ(w.bits(), 72);
    test::TempDir dir;
    std::ofstream(dir / "cut.kva", std::ios::binary)
        << std::string(reinterpret_cast<const char*>(w.bytes().data()), w.bytes().size());
    const auto r = test::RunCommand(KOVA_BINARY, {"decompile", (dir / "cut.kva").string()});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_NE(r.err.find("warning"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("dropped"), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("Stroke relative=1"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Style"), std::string::npos) << r.out;
}

TEST(KovaDecompile, WritesATextThatCompilesBack) {
    test::TempDir dir;
    const std::string ten("\xC0\x00\x00\x00\x00\x25\x95\xF4\x3B\xA0", 10);
    std::ofstream(dir / "ten.kva", std::ios::binary) << ten;
    auto r = test::RunCommand(KOVA_BINARY, {"decompile", (dir / "ten.kva").string(), "-o", (dir / "ten.kvt").string()});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    r = test::RunCommand(KOVA_BINARY, {"compile", (dir / "ten.kvt").string(), "-o", (dir / "again.kva").string()});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    std::ifstream in(dir / "again.kva", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), ten);
}

}  // namespace
}  // namespace kova::tool
