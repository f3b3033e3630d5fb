// The page's SVG import: the browser's XML parser reads the file and hands the tree over as a
// list of elements in JSON; the import is the same as kova import's.
#include <emscripten/emscripten.h>

#include <exception>
#include <nlohmann/json.hpp>
#include <string>

#include "authoring/import/svg_import.h"

namespace {

std::string import_reply;

}  // namespace

extern "C" {

// Imports the SVG text (UTF-8) whose elements the browser listed in elements_json: an array of
// [depth, name, [[attribute, value], ...], text]. Returns JSON: {"text", "bytes", "report"} or
// {"error"}, the error a line saying why.
EMSCRIPTEN_KEEPALIVE const char* kova_import_svg(const char* text, const char* elements_json, const char* name) {
    using namespace kova::tool;
    nlohmann::json reply;
    try {
        CheckSvgText(text);
        const nlohmann::json listed = nlohmann::json::parse(elements_json);
        std::vector<SvgListedNode> nodes;
        for (const nlohmann::json& e : listed) {
            SvgListedNode node;
            node.depth = e.at(0).get<int>();
            node.name = e.at(1).get<std::string>();
            for (const nlohmann::json& a : e.at(2)) node.attributes.emplace_back(a.at(0).get<std::string>(), a.at(1).get<std::string>());
            node.text = e.at(3).get<std::string>();
            nodes.push_back(std::move(node));
        }
        ImportOptions options;
        options.name = name;
        const ImportResult result = ImportSvg(SvgTreeFromList(std::move(nodes)), options);
        reply["text"] = result.text;
        reply["bytes"] = result.bytes.size();
        reply["report"] = result.report;
    } catch (const std::exception& error) {
        reply = {{"error", error.what()}};
    }
    import_reply = reply.dump();
    return import_reply.c_str();
}

}  // extern "C"
