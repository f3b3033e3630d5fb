// The bit-level encoder of drawings: the exact inverse of the stream reader. It writes the header
// and element records field by field, checks every value against its width and against what the
// header and the carried style let a record express, and makes the encoding choices that the
// records do not determine (which presence bits, palette entries, bulge codings and step codes).
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "decoder.h"

namespace kova::tool {

// A value that cannot be written, naming the field it belongs to ("" for the record as a whole).
class EncodeError : public std::runtime_error {
public:
    EncodeError(std::string field_name, const std::string& message)
        : std::runtime_error(message), field(std::move(field_name)) {}
    std::string field;
    int index = -1;  // the entry of a list field it concerns (a point), or -1
};

// Bits written so far. With `original` set the sink is in discovery mode: every encoding choice
// takes the candidate whose bits match the original stream at the write position.
struct BitSink {
    std::vector<uint8_t> bytes;
    int64_t bits = 0;
    const std::vector<uint8_t>* original = nullptr;

    void Put(uint32_t value, int width);
};

// Choices of the header that its record does not show. Unset means the shortest coding; after
// writing, every choice the header met is set to what was written.
struct HeaderChoices {
    std::optional<int> layout_present;
    std::optional<int> default_colour_present;
    std::optional<int> default_fill_colour_present;
    std::optional<int> background_present;
    std::optional<int> default_colour_index;       // palette entry, colour mode 2
    std::optional<int> default_fill_colour_index;
};

// Choices of one element record that the record does not show; as for HeaderChoices.
struct ElementChoices {
    std::optional<int> colour_index;               // palette entries, colour mode 2
    std::optional<int> fill_colour_index;
    std::optional<int> colour_present;             // a Style's two colour presence bits
    std::optional<int> fill_colour_present;
    std::optional<int> bulge_mode;                 // 1: each level behind a flag bit
    std::vector<int> explicit_levels;              // bulge mode 1: per segment, 1 = level written
    std::optional<int> end_with_level;             // bulge mode 1: the list ends with a level code
    std::set<int> alt_step_x;                      // points whose step of -(half - 1) takes the
    std::set<int> alt_step_y;                      // all-ones code instead of half
};

// One element as an author states it. Stroke points are positions: grid positions, local
// coordinates under a carried style, and for relative strokes point 0 plus the accumulated steps.
struct AuthoredElement {
    DrawingElement record{};                       // the reader's fields; stroke lists below
    std::vector<Point> points;
    std::vector<uint8_t> bulges;
    bool beyond_axis = false;                      // grid positions outside the axis may stand
    ElementChoices choices;
};

// What the writer tracks between records, as the reader does: the header, the carried style and
// the element arena's budget.
struct EncodeState {
    DrawingHeader header{};
    StyleRecord carried{};
    int carried_count = 0;
    int arena_top = 4096;
    int arena_bottom = 0;
};

void WriteHeader(BitSink& out, const DrawingHeader& header, HeaderChoices& choices);

// Writes one element record and advances the state past it.
void WriteElement(BitSink& out, EncodeState& state, AuthoredElement& element);

// The colours a style block takes when it sets none: the carried style's while one is active.
void DefaultColours(const EncodeState& state, uint8_t& colour, uint8_t& fill_colour);

// The step a relative code of width r stands for.
int RelativeStep(int code, int r);

// The positions of a parsed stroke's points: relative codes accumulated from point 0.
std::vector<Point> PointPositions(const DrawingElement& element);

}  // namespace kova::tool
