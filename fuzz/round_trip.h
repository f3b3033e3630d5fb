// The round trip of the text form, as the compile and round_trip targets check it: a drawing that
// parses whole decompiles, without a warning, into a text that compiles back to the very same
// bytes. A failure aborts, which libFuzzer reports with the input.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "authoring/authoring.h"
#include "reader/parse_drawing.h"

namespace kova::fuzz {

// The whole file is read (result 0) and no record was dropped at its end.
inline bool ParsesWhole(const std::vector<uint8_t>& bytes) {
    DrawingHeader header{};
    header.styled = 1;
    ParseReport report{};
    const auto parse_state = std::make_unique<DecoderState>();
    InitDecoderState(*parse_state);
    ParseDrawing(*parse_state, bytes.data(), static_cast<uint16_t>(bytes.size()), header, &report);
    return report.result == 0 && !report.dropped_last;
}

// For bytes that parse whole, given their decompiled text.
inline void CheckRoundTrip(const std::vector<uint8_t>& bytes, const tool::Decompiled& decompiled) {
    std::vector<uint8_t> again;
    try {
        again = tool::CompileText(decompiled.text);
    } catch (const tool::TextError& error) {
        std::fprintf(stderr, "the decompiled text does not compile: line %d: %s\n", error.pos.line,
                     error.what());
        std::abort();
    }
    if (again != bytes || !decompiled.warnings.empty()) {
        std::fprintf(stderr, "a file of %zu bytes that parses whole does not round trip\n",
                     bytes.size());
        for (const std::string& warning : decompiled.warnings) {
            std::fprintf(stderr, "  %s\n", warning.c_str());
        }
        std::abort();
    }
}

}  // namespace kova::fuzz
