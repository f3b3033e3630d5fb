// The text-form compiler on arbitrary text. A text either compiles or is refused with a TextError;
// anything else (another exception, a crash, undefined behaviour) is a fault. A drawing it
// compiles is at most 1024 bytes, and when it parses whole it survives the round trip.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "round_trip.h"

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
    if (fuzz::ParsesWhole(bytes)) {
        fuzz::CheckRoundTrip(bytes, tool::DecompileDrawing(bytes, "fuzz input"));
    }
    return 0;
}
