#include <gtest/gtest.h>

#include "support/decoder_state.h"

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

// Decompiles bytes and compiles the text back: the same bytes, when the file parses whole. Returns
// whether it did.
bool RoundTrips(const std::vector<uint8_t>& bytes) {
    DrawingHeader header{};
    ParseReport report{};
    ParseDrawing(test::SharedState(), bytes.data(), static_cast<uint16_t>(bytes.size()), header, &report);
    if (report.result != 0 || report.dropped_last) return false;
    const Decompiled text = DecompileDrawing(bytes, "random.kva");
    EXPECT_TRUE(text.warnings.empty()) << Hex(bytes) << "\n" << text.warnings.front() << "\n" << text.text;
    std::vector<uint8_t> again;
    try {
        again = CompileText(text.text);
    } catch (const TextError& e) {
        ADD_FAILURE() << Hex(bytes) << "\n" << e.pos.line << ":" << e.pos.column << ": " << e.what() << "\n"
                      << text.text;
        return true;
    }
    EXPECT_EQ(again, bytes) << Hex(bytes) << "\n" << text.text;
    return true;
}

// Any file that parses whole decompiles to a text that compiles back to the same bytes.
TEST(TextRoundTrip, RandomFilesThatParseWholeCompileBackByteForByte) {
    std::mt19937 random(20261222);
    int whole = 0;
    for (int n = 0; n < 12000 && !::testing::Test::HasFailure(); ++n) {
        std::vector<uint8_t> bytes(random() % 48);
        for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
        whole += RoundTrips(bytes);
    }
    EXPECT_GE(whole, 10000);
}

// The same at the size limit, where the reader's all-ones bits past the end of the file may
// complete the last record.
TEST(TextRoundTrip, RandomFilesOf1000To1024BytesCompileBackByteForByte) {
    std::mt19937 random(20261223);
    int whole = 0;
    for (int n = 0; n < 1000 && !::testing::Test::HasFailure(); ++n) {
        std::vector<uint8_t> bytes(1000 + random() % 25);
        for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
        whole += RoundTrips(bytes);
    }
    EXPECT_GE(whole, 250);
}

// The leading comment names the file on one line, whatever characters the name holds, and the
// text still compiles back.
TEST(TextRoundTrip, ControlCharactersOfTheFileNameAreEscapedInTheLeadingComment) {
    // A stroke and a circle (a 36-bit header, then two elements, 10 bytes).
    const std::vector<uint8_t> bytes{0xC0, 0x00, 0x00, 0x00, 0x00, 0x25, 0x95, 0xF4, 0x3B, 0xA0};
    const Decompiled text = DecompileDrawing(bytes, "two\nlines\r\x01.kva");
    ASSERT_TRUE(text.warnings.empty()) << text.warnings.front();
    EXPECT_EQ(text.text.substr(0, text.text.find('\n')),
              "# decompiled from two\\nlines\\r\\x01.kva (10 bytes)");
    EXPECT_EQ(CompileText(text.text), bytes);
}

}  // namespace
}  // namespace kova::tool
