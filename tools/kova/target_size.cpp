/*
 * Cuts the text at its first x and parses each side on its own; a missing x and a bad side both
 * fall through to the one UsageError at the end.
 */
#include "target_size.h"

#include <charconv>
#include <optional>
#include <string_view>

#include "commands.h"

namespace kova::tool {
namespace {

// One side of a target size: a whole number from 1 to 65535.
std::optional<uint16_t> Side(std::string_view text) {
    unsigned value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // from_chars skips no spaces and takes no plus sign, and stop must reach the end: 160x120x2
    // leaves 120x2 as the height, which stops at the second x and fails.
    if (text.empty() || error != std::errc{} || stop != end || value == 0 || value > 65535) {
        return std::nullopt;
    }
    return static_cast<uint16_t>(value);
}

}  // namespace

TargetSize ParseTargetSize(const std::string& text) {
    const std::size_t x = text.find('x');
    if (x != std::string::npos) {
        const std::optional<uint16_t> width = Side(std::string_view(text).substr(0, x));
        const std::optional<uint16_t> height = Side(std::string_view(text).substr(x + 1));
        if (width && height) return {*width, *height};
    }
    throw UsageError("invalid --size \"" + text +
                     "\": expected WxH, two whole numbers from 1 to 65535");
}

}  // namespace kova::tool
