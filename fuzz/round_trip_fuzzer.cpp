// Decompiling arbitrary drawing bytes, then compiling the text. Every file that parses whole must
// come back byte for byte; the others must still decompile, with a warning that says why the text
// gives another file.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "round_trip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    using namespace kova;
    if (size > 1024) return -1;   // no drawing file is longer
    const std::vector<uint8_t> bytes(data, data + size);
    const tool::Decompiled decompiled = tool::DecompileDrawing(bytes, "fuzz input");
    if (fuzz::ParsesWhole(bytes)) {
        fuzz::CheckRoundTrip(bytes, decompiled);
    } else if (decompiled.warnings.empty()) {
        std::fprintf(stderr, "a file that does not parse whole is decompiled without a warning\n");
        std::abort();
    }
    return 0;
}
