// The XML of an SVG text, read by tinyxml2 into the import's own tree. tinyxml2 is small, kept in
// Debian, never reads anything but the text it is given (no DTD, no external entity), and stops at
// a fixed nesting depth; entity declarations are refused before it runs, so no expansion can grow.
#include <tinyxml2.h>

#include <cstring>
#include <string>

#include "svg_import.h"

namespace kova::tool {
namespace {

std::string LocalName(const char* name) {
    // Elements of the SVG namespace may carry a prefix; other prefixes stay, so that an editor's
    // private elements are never taken for SVG ones.
    if (std::strncmp(name, "svg:", 4) == 0) return name + 4;
    return name;
}

void Convert(const tinyxml2::XMLElement& element, SvgNode& node, int depth, std::size_t& count) {
    if (depth > kMaxSvgDepth) {
        throw ImportError("elements nest deeper than " + std::to_string(kMaxSvgDepth) + " levels");
    }
    if (++count > kMaxSvgElements) throw ImportError("more than " + std::to_string(kMaxSvgElements) + " elements");
    node.name = LocalName(element.Name());
    for (const tinyxml2::XMLAttribute* a = element.FirstAttribute(); a; a = a->Next()) {
        node.attributes.emplace_back(a->Name(), a->Value());
    }
    for (const tinyxml2::XMLNode* child = element.FirstChild(); child; child = child->NextSibling()) {
        if (const tinyxml2::XMLElement* e = child->ToElement()) {
            node.children.emplace_back();
            Convert(*e, node.children.back(), depth + 1, count);
        } else if (const tinyxml2::XMLText* text = child->ToText()) {
            node.text += text->Value();
        }
    }
}

}  // namespace

SvgNode ParseSvgXml(std::string_view text) {
    CheckSvgText(text);
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    const tinyxml2::XMLError error = document.Parse(text.data(), text.size());
    if (error == tinyxml2::XML_ELEMENT_DEPTH_EXCEEDED) {
        throw ImportError("elements nest deeper than " + std::to_string(kMaxSvgDepth) + " levels");
    }
    if (error != tinyxml2::XML_SUCCESS) {
        std::string why = document.ErrorStr() ? document.ErrorStr() : "malformed XML";
        throw ImportError("malformed XML: " + why);
    }
    const tinyxml2::XMLElement* root = document.RootElement();
    if (!root) throw ImportError("the document has no root element");
    SvgNode node;
    std::size_t count = 0;
    Convert(*root, node, 1, count);
    if (node.name != "svg") throw ImportError("the root element is <" + node.name + ">, not <svg>");
    return node;
}

}  // namespace kova::tool

namespace kova::tool {

ImportResult ImportSvgText(std::string_view text, const ImportOptions& options) {
    return ImportSvg(ParseSvgXml(text), options);
}

}  // namespace kova::tool
