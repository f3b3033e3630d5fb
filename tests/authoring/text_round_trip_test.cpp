#include <gtest/gtest.h>

#include <random>

#include "authoring/authoring.h"
#include "reader/parse_drawing.h"

namespace kova::tool {
namespace {

std::string Hex(const std::vector<uint8_t>& bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string s;
    for (uint8_t b : bytes) s += std::string{digits[b >> 4], digits[b & 15], ' '};
    return s;
}

// Any file that parses whole decompiles to a text that compiles back to the same bytes.
TEST(TextRoundTrip, RandomFilesThatParseWholeCompileBackByteForByte) {
    std::mt19937 random(20261222);
    int whole = 0;
    for (int n = 0; n < 12000; ++n) {
        std::vector<uint8_t> bytes(random() % 48);
        for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
        DrawingHeader header{};
        ParseReport report{};
        ParseDrawing(bytes.data(), static_cast<uint16_t>(bytes.size()), header, &report);
        if (report.result != 0 || report.dropped_last) continue;
        ++whole;
        const Decompiled text = DecompileDrawing(bytes, "random.kva");
        ASSERT_TRUE(text.warnings.empty()) << Hex(bytes) << "\n" << text.warnings.front() << "\n" << text.text;
        std::vector<uint8_t> again;
        try {
            again = CompileText(text.text);
        } catch (const TextError& e) {
            FAIL() << Hex(bytes) << "\n" << e.pos.line << ":" << e.pos.column << ": " << e.what() << "\n" << text.text;
        }
        ASSERT_EQ(again, bytes) << Hex(bytes) << "\n" << text.text;
    }
    EXPECT_GE(whole, 10000);
}

}  // namespace
}  // namespace kova::tool
