// kova info: the header and the parsed element list of a drawing, and with a target size its
// layout on that target and the elements mapped to its pixels.
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "authoring/authoring.h"
#include "commands.h"
#include "drawing_file.h"
#include "layout/fitting.h"
#include "output_file.h"
#include "reader/parse_drawing.h"
#include "target_size.h"

namespace kova::tool {
namespace {

struct InfoOptions {
    std::string path;
    bool json = false;
    std::string size;   // WxH, with --size
    bool plain = false;
};

Json ElementsJson(const DrawingHeader& header, Json (*element_json)(const DrawingElement&)) {
    Json elements = Json::array();
    int index = 0;
    for (const DrawingElement* e = header.first_element; e; e = e->next) {
        Json element{{"index", index++}};
        element.update(element_json(*e));
        elements.push_back(element);
    }
    return elements;
}

// The length of the well-formed UTF-8 sequence at text[i], or 0 when none starts there.
std::size_t Utf8Length(const std::string& text, std::size_t i) {
    const auto byte = [&text](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned c = byte(i);
    if (c < 0x80) return 1;
    std::size_t n = 0;
    unsigned low = 0x80, high = 0xBF;   // bounds of the second byte
    if (c >= 0xC2 && c <= 0xDF) n = 2;
    else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        if (c == 0xE0) low = 0xA0;
        if (c == 0xED) high = 0x9F;     // no surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        if (c == 0xF0) low = 0x90;
        if (c == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (i + n > text.size()) return 0;
    if (byte(i + 1) < low || byte(i + 1) > high) return 0;
    for (std::size_t k = 2; k < n; ++k) {
        if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
    }
    return n;
}

// A file name that is not UTF-8 in a form JSON holds from which its bytes come back: every byte
// that is not part of a UTF-8 character as \xHH, and a backslash as \\. Empty for a UTF-8 name.
std::string EscapedName(const std::string& path) {
    std::string escaped;
    bool needed = false;
    for (std::size_t i = 0; i < path.size();) {
        const std::size_t n = Utf8Length(path, i);
        if (n == 0) {
            static const char kHex[] = "0123456789ABCDEF";
            const auto c = static_cast<unsigned char>(path[i]);
            escaped += std::string("\\x") + kHex[c >> 4] + kHex[c & 15];
            needed = true;
            ++i;
        } else {
            escaped += path[i] == '\\' ? std::string("\\\\") : path.substr(i, n);
            i += n;
        }
    }
    return needed ? escaped : std::string();
}

Json InfoJson(const std::string& path, const std::vector<uint8_t>& bytes) {
    DrawingHeader header{};
    header.styled = 1;
    ParseReport report{};
    const auto parse_state = std::make_unique<DecoderState>();
    InitDecoderState(*parse_state);
    ParseDrawing(*parse_state, bytes.data(), static_cast<uint16_t>(bytes.size()), header, &report);

    return Json{{"file", path},
                {"file_size", bytes.size()},
                {"parse_result", report.result},
                {"elements_linked", report.linked},
                {"arena_exhausted", report.result != 0},
                {"dropped_last_record", report.dropped_last},
                {"header", HeaderJson(header)},
                {"elements", ElementsJson(header, ElementJson)}};
}

// "file" holds the name as text (a byte that is not UTF-8 becomes U+FFFD); beside it,
// "file_escaped" names the very file for a name that is not UTF-8.
void AddEscapedName(Json& info, const std::string& path) {
    const std::string escaped = EscapedName(path);
    if (!escaped.empty()) info["file_escaped"] = escaped;
}

// The drawing prepared for a target: its header as prepared, the layout on the target, and the
// elements in pixels.
void AddLayout(Json& info, const std::vector<uint8_t>& bytes, TargetSize target, bool styled) {
    DrawingHeader header{};
    uint16_t width = target.width;
    uint16_t height = target.height;
    const auto prepare_state = std::make_unique<DecoderState>();
    InitDecoderState(*prepare_state);
    PrepareDrawing(*prepare_state, bytes.data(), static_cast<uint16_t>(bytes.size()), styled, width,
                   height, header);
    // The same layout PrepareDrawing used; mapping leaves the width classes it depends on alone.
    const DrawingLayout layout = LayOut(header, target);

    info["header"] = HeaderJson(header);
    info.erase("elements");  // added back after the layout, in pixels
    info["requested_size"] = {{"width", target.width}, {"height", target.height}};
    info["drawing_size"] = {{"width", width}, {"height", height}};
    info["margins"] = {{"x", layout.margin_x}, {"y", layout.margin_y}};
    info["usable"] = {{"width", layout.usable_width}, {"height", layout.usable_height}};
    info["offsets"] = {{"x", layout.x_offset}, {"y", layout.y_offset}};
    info["elements"] = ElementsJson(header, MappedElementJson);
}

// A value as text: numbers as they are, a list of numbers separated by spaces, a list of points
// as (x, y) pairs, an object as its name-value pairs.
std::string Text(const Json& value) {
    std::ostringstream out;
    if (value.is_string()) return value.get<std::string>();
    if (value.is_object()) {
        const char* separator = "";
        for (const auto& [key, item] : value.items()) {
            out << separator << key << " " << Text(item);
            separator = ", ";
        }
        return out.str();
    }
    if (value.is_array()) {
        const char* separator = "";
        for (const Json& item : value) {
            if (item.is_array()) out << separator << "(" << item[0] << ", " << item[1] << ")";
            else out << separator << item;
            separator = " ";
        }
        return out.str();
    }
    out << value;
    return out.str();
}

std::string InfoText(const Json& info) {
    std::ostringstream out;
    out << info["file"].get<std::string>() << ": " << info["file_size"] << " bytes, "
        << info["elements_linked"] << " elements, parse result " << info["parse_result"] << "\n";
    const int linked = info["elements_linked"];
    if (info["arena_exhausted"]) {
        out << "parse stopped early: the 4096-byte element arena ran out";
        if (linked > 0) out << " after element " << linked - 1 << ", the last linked";
        else out << " before any element was linked";
        out << "\n";
    }
    if (info["dropped_last_record"]) {
        out << "the last record ran past the end of the file and was dropped\n";
    }
    out << "header:\n";
    for (const auto& [key, value] : info["header"].items()) out << "  " << key << " " << Text(value) << "\n";
    if (info.contains("drawing_size")) {
        const auto size = [](const Json& s) {
            return std::to_string(s["width"].get<int>()) + " x " + std::to_string(s["height"].get<int>());
        };
        out << "layout on " << size(info["requested_size"]) << ", "
            << (info["header"]["styled"] == 1 ? "styled" : "plain") << ":\n";
        out << "  drawing_size " << size(info["drawing_size"]) << "\n";
        out << "  margins " << Text(info["margins"]) << "\n";
        out << "  usable " << size(info["usable"]) << "\n";
        out << "  offsets " << Text(info["offsets"]) << "\n";
    }
    out << "elements:\n";
    for (const Json& element : info["elements"]) {
        out << "  [" << element["index"] << "] " << element["kind"].get<std::string>() << "\n";
        // Scalar fields share lines; point and level lists get a line each.
        std::string line;
        std::string lists;
        for (const auto& [key, value] : element.items()) {
            if (key == "index" || key == "kind") continue;
            const std::string field = key + " " + Text(value);
            if (value.is_array()) {
                lists += "      " + field + "\n";
                continue;
            }
            if (!line.empty() && line.size() + field.size() > 90) {
                out << "      " << line << "\n";
                line.clear();
            }
            line += (line.empty() ? "" : ", ") + field;
        }
        if (!line.empty()) out << "      " << line << "\n";
        out << lists;
    }
    return out.str();
}

}  // namespace

void AddInfoCommand(CLI::App& app) {
    auto options = std::make_shared<InfoOptions>();
    CLI::App* info = app.add_subcommand("info", "Print a drawing's header and element list");
    info->add_option("FILE", options->path, "The drawing file (.kva)")->required();
    info->add_flag("--json", options->json, "Print one JSON object instead of text");
    CLI::Option* size = info->add_option(
        "--size", options->size,
        "Prepare the drawing for a WxH target and show its layout and the elements in pixels");
    info->add_flag("--plain", options->plain, "With --size: plain rendering's fixed margins")
        ->needs(size);
    info->callback([options, size] {
        std::optional<TargetSize> target;
        if (size->count() > 0) target = ParseTargetSize(options->size);
        const std::vector<uint8_t> bytes = ReadDrawingFile(options->path);
        Json result = InfoJson(options->path, bytes);
        if (options->json) AddEscapedName(result, options->path);
        if (target) AddLayout(result, bytes, *target, !options->plain);
        // A file name need not be UTF-8: bytes JSON cannot hold become U+FFFD in "file".
        WriteOutputFile("-", options->json
                                 ? result.dump(2, ' ', false, Json::error_handler_t::replace) + "\n"
                                 : InfoText(result));
    });
}

}  // namespace kova::tool
