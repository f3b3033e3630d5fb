// The page's SVG import: the browser's XML parser reads the file and hands its elements over as a
// list; the import is the same as kova import's.
#include <emscripten/emscripten.h>

#include <exception>
#include <string>
#include <string_view>

#include "authoring/import/svg_import.h"

namespace {

std::string import_reply;

// The fields of the element list: each element is its depth, its name, its attributes' names and
// values in turn, and its text, the fields ended by U+001F and each element by U+001E. XML text
// can hold neither character, so no field needs escaping.
std::vector<kova::tool::SvgListedNode> ListedElements(std::string_view list) {
    std::vector<kova::tool::SvgListedNode> nodes;
    while (!list.empty()) {
        const std::size_t end = list.find('\x1e');
        std::string_view element = list.substr(0, end);
        list = end == std::string_view::npos ? std::string_view() : list.substr(end + 1);
        std::vector<std::string> fields;
        while (!element.empty()) {
            const std::size_t stop = element.find('\x1f');
            fields.emplace_back(element.substr(0, stop));
            element = stop == std::string_view::npos ? std::string_view() : element.substr(stop + 1);
        }
        if (fields.size() < 3 || fields.size() % 2 == 0) throw kova::tool::ImportError("the element list is not a tree");
        kova::tool::SvgListedNode node;
        node.depth = std::stoi(fields[0]);
        node.name = fields[1];
        for (std::size_t i = 2; i + 2 < fields.size(); i += 2) node.attributes.emplace_back(fields[i], fields[i + 1]);
        node.text = fields.back();
        nodes.push_back(std::move(node));
    }
    return nodes;
}

}  // namespace

extern "C" {

// Imports the SVG text (UTF-8) whose elements the browser listed (see ListedElements). Returns the
// drawing text, a NUL, then the report, one line each; or a NUL, then the reason it failed.
EMSCRIPTEN_KEEPALIVE const char* kova_import_svg(const char* text, const char* elements, const char* name) {
    using namespace kova::tool;
    try {
        CheckSvgText(text);
        ImportOptions options;
        options.name = name;
        const ImportResult result = ImportSvg(SvgTreeFromList(ListedElements(elements)), options);
        import_reply = result.text;
        import_reply += '\0';
        for (const std::string& line : result.report) import_reply += line + "\n";
    } catch (const std::exception& error) {
        import_reply = std::string(1, '\0') + error.what();
    }
    return import_reply.c_str();
}

}  // extern "C"
