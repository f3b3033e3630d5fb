// The SVG import on arbitrary text. A text either imports or is refused with an ImportError;
// anything else (another exception, a crash, undefined behaviour, a run past the time limit) is a
// fault. A drawing it imports is within the byte limit and is its text compiled.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "authoring/authoring.h"
#include "authoring/import/svg_import.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    using namespace kova;
    const std::string text(reinterpret_cast<const char*>(data), size);
    tool::ImportOptions options;
    // The first byte chooses a byte limit, so that the fitting steps are reached on small inputs.
    if (size > 0) options.max_bytes = 16 + data[0] * 4;
    tool::ImportResult result;
    try {
        result = tool::ImportSvgText(text, options);
    } catch (const tool::ImportError&) {
        return 0;
    }
    if (int(result.bytes.size()) > options.max_bytes) {
        std::fprintf(stderr, "imported %zu bytes, over the limit of %d\n", result.bytes.size(), options.max_bytes);
        std::abort();
    }
    if (tool::CompileText(result.text) != result.bytes) {
        std::fprintf(stderr, "the imported text does not compile to the imported bytes\n");
        std::abort();
    }
    return 0;
}
