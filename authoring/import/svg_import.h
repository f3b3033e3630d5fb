// Importing SVG art as a drawing. An SVG document becomes a tree of elements (parsed from its
// text, or handed over already parsed, as a browser does), the tree becomes painted outlines on the
// drawing's plane, and the outlines become a commented drawing text fitted to the axis grid, the 64
// colours and the byte limit. Path data, transforms, colours and lengths are read by the small
// parsers below. Every fault of the input is an ImportError with one line saying why.
#pragma once

#include <array>
#include <cstdint>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kova::tool {

// A fault of the SVG input (malformed, too large, too deep, a value out of range, nothing to fit).
class ImportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Limits of what an import reads: larger files, deeper trees and absurd values are refused.
constexpr std::size_t kMaxSvgBytes = 16u << 20;
constexpr int kMaxSvgDepth = 100;
constexpr std::size_t kMaxSvgElements = 100000;
constexpr double kMaxSvgNumber = 1e9;

// One element of the document: its local name (namespace prefix dropped), its attributes in
// document order, its character data and its child elements.
struct SvgNode {
    std::string name;
    std::vector<std::pair<std::string, std::string>> attributes;
    std::string text;
    std::vector<SvgNode> children;

    const std::string* Attribute(std::string_view key) const;
};

// The root element of an SVG text. Refuses a text over kMaxSvgBytes, malformed XML, any entity
// declaration (internal ones could be a bomb; external ones are never read), nesting deeper than
// kMaxSvgDepth and more than kMaxSvgElements elements.
SvgNode ParseSvgXml(std::string_view text);

// The checks made on an SVG text before any XML parser reads it: its size, and no entity
// declarations. ImportError when it fails one.
void CheckSvgText(std::string_view text);

// A tree handed over as a list, as a browser's parser gives it: each element with its depth (the
// root 1), its children after it in document order. The name is the local name (no prefix of the
// SVG namespace). Refuses a list that is no tree (no single root, a depth that jumps), nesting
// deeper than kMaxSvgDepth and more than kMaxSvgElements elements.
struct SvgListedNode {
    int depth = 1;
    std::string name;
    std::vector<std::pair<std::string, std::string>> attributes;
    std::string text;
};
SvgNode SvgTreeFromList(std::vector<SvgListedNode> nodes);

// --- The parsers of attribute values -------------------------------------------------------------

struct Matrix {  // x' = a x + c y + e, y' = b x + d y + f
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
};
Matrix Multiply(const Matrix& outer, const Matrix& inner);  // inner first, then outer

// A transform list (matrix, translate, scale, rotate, skewX, skewY), applied right to left.
Matrix ParseTransform(std::string_view text);

// Path data as absolute commands: 'M' (x y), 'L' (x y), 'C' (x1 y1 x2 y2 x y), 'A' (rx ry
// rotation large sweep x y) and 'Z'. Relative commands, H, V, S, Q and T become these; a close
// is followed by the subpath's start as the current point. A fault stops the path where it is, as
// renderers do, and is reported through `fault` when given.
struct PathCommand {
    char type = 'M';
    std::array<double, 7> v{};
};
// At most max_commands commands are read; more are a fault.
std::vector<PathCommand> ParsePathData(std::string_view text, std::string* fault = nullptr,
                                       std::size_t max_commands = SIZE_MAX);

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};
// A CSS colour: a name, #rgb, #rrggbb, rgb(r, g, b) with numbers or percentages. None for
// anything else (none, url(...), currentColor are paints, not colours).
std::optional<Rgb> ParseColour(std::string_view text);

// The nearest of the 64 drawing colours (two bits a channel: 0, 85, 170, 255).
int NearestColour(Rgb colour);

// A list of numbers separated by white space and commas; ImportError on a malformed or absurd one.
std::vector<double> ParseNumberList(std::string_view text);

// --- The import -----------------------------------------------------------------------------------

struct ImportOptions {
    int max_bytes = 1024;       // 16 to 1024
    double tolerance = 0.35;    // in grid steps: how far an outline may move when it is simplified
    int grid_bits = 0;          // 4 to 7 bits an axis; 0 chooses
    std::string colour_mode = "auto";  // auto (a palette for four colours or fewer), direct (64)
    std::string name = "art.svg";      // named in the text's comments
};

struct ImportResult {
    std::string text;              // the drawing text, commented
    std::vector<uint8_t> bytes;    // the compiled drawing
    std::vector<std::string> report;  // every approximation and omission, one line each
    int simplification_steps = 0;  // 0 when the first fit was within the limits
    int grid_bits = 0;
    double tolerance = 0;
    int elements = 0;
    int dropped = 0;               // elements dropped to fit
};

// The drawing of an SVG document, within the limits of the options.
ImportResult ImportSvg(const SvgNode& root, const ImportOptions& options);
ImportResult ImportSvgText(std::string_view text, const ImportOptions& options);

}  // namespace kova::tool
