// The text-form compiler on arbitrary text. A text either compiles or is refused with a TextError;
// anything else (another exception, a crash, undefined behaviour) is a fault. A drawing it
// compiles is at most 1024 bytes, and when it parses whole its decompiled text compiles back to
// the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "authoring/authoring.h"
#include "reader/parse_drawing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    using namespace kova;
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<uint8_t> bytes;
    try {
        bytes = tool::CompileText(text);
    } catch (const tool::TextError&) {
        return 0;
    }
    if (bytes.size() > 1024) {
        std::fprintf(stderr, "compiled %zu bytes, over the limit of 1024\n", bytes.size());
        std::abort();
    }
    DrawingHeader header{};
    header.styled = 1;
    ParseReport report{};
    ParseDrawing(bytes.data(), static_cast<uint16_t>(bytes.size()), header, &report);
    if (report.result != 0 || report.dropped_last) return 0;
    const tool::Decompiled decompiled = tool::DecompileDrawing(bytes, "fuzz input");
    std::vector<uint8_t> again;
    try {
        again = tool::CompileText(decompiled.text);
    } catch (const tool::TextError& error) {
        std::fprintf(stderr, "the decompiled text does not compile: line %d: %s\n", error.pos.line,
                     error.what());
        std::abort();
    }
    if (again != bytes || !decompiled.warnings.empty()) {
        std::fprintf(stderr, "a compiled drawing of %zu bytes does not round trip\n", bytes.size());
        for (const std::string& warning : decompiled.warnings) std::fprintf(stderr, "  %s\n", warning.c_str());
        std::abort();
    }
    return 0;
}
