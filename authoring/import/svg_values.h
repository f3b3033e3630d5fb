// Internal helpers of the import's value parsers, shared by its other parts.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kova::tool {

// Longer number tokens are refused: no real coordinate needs them.
constexpr std::size_t kMaxNumberChars = 100;

// Reads SVG numbers from a text, one at a time.
struct NumberReader {
    std::string_view text;
    std::size_t pos = 0;

    void SkipSeparators();  // white space and commas
    void SkipSpaces();
    bool AtNumber() const;
    // The number at pos, moving past it; none (and the reason in fault) for a malformed, overlong,
    // non-finite or absurd one.
    std::optional<double> Read(std::string* fault);
};

std::string_view Trim(std::string_view text);

// One number, or an ImportError naming what it was for.
double ParseNumber(std::string_view text, const char* what);

// A length with an optional unit (px, pt, pc, mm, cm, in, em, ex, %), in user units.
double ParseLength(std::string_view text, double percent_of, const char* what);

// "name: value; ..." as lower-case names and trimmed values.
std::vector<std::pair<std::string, std::string>> ParseDeclarations(std::string_view text);

}  // namespace kova::tool
