// Decompiling arbitrary drawing bytes, then compiling the text. For every file that parses whole
// (result 0, no record dropped) the text must compile back to the very same bytes; for the others
// decompiling must still succeed, with warnings that say why the text differs.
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
    if (size > 1024) return -1;   // no drawing file is longer
    const std::vector<uint8_t> bytes(data, data + size);
    const tool::Decompiled decompiled = tool::DecompileDrawing(bytes, "fuzz input");

    DrawingHeader header{};
    header.styled = 1;
    ParseReport report{};
    ParseDrawing(bytes.data(), static_cast<uint16_t>(bytes.size()), header, &report);
    const bool whole = report.result == 0 && !report.dropped_last;
    if (!whole) {
        if (decompiled.warnings.empty()) {
            std::fprintf(stderr, "a file that does not parse whole is decompiled without a warning\n");
            std::abort();
        }
        return 0;
    }
    std::vector<uint8_t> again;
    try {
        again = tool::CompileText(decompiled.text);
    } catch (const tool::TextError& error) {
        std::fprintf(stderr, "the decompiled text does not compile: line %d: %s\n", error.pos.line,
                     error.what());
        std::abort();
    }
    if (again != bytes || !decompiled.warnings.empty()) {
        std::fprintf(stderr, "a file of %zu bytes that parses whole does not round trip\n", size);
        for (const std::string& warning : decompiled.warnings) std::fprintf(stderr, "  %s\n", warning.c_str());
        std::abort();
    }
    return 0;
}
