// The checks on an SVG text before it is parsed, and trees handed over as lists.
#include "svg_import.h"

namespace kova::tool {

void CheckSvgText(std::string_view text) {
    if (text.size() > kMaxSvgBytes) {
        throw ImportError("the file is larger than " + std::to_string(kMaxSvgBytes >> 20) + " MB");
    }
    // Internal entities could expand without end (a billion laughs) and external ones would read
    // other files: no declaration is accepted at all.
    if (text.find("<!ENTITY") != std::string_view::npos) {
        throw ImportError("the document declares entities, which are never expanded or read");
    }
}

SvgNode SvgTreeFromList(std::vector<SvgListedNode> nodes) {
    if (nodes.empty()) throw ImportError("the document has no root element");
    if (nodes[0].depth != 1) throw ImportError("the element list does not start at its root");
    if (nodes.size() > kMaxSvgElements) throw ImportError("more than " + std::to_string(kMaxSvgElements) + " elements");
    SvgNode root;
    // The open elements from the root down, as positions in their parents' child lists.
    std::vector<SvgNode*> open;
    for (SvgListedNode& listed : nodes) {
        if (listed.depth > kMaxSvgDepth) {
            throw ImportError("elements nest deeper than " + std::to_string(kMaxSvgDepth) + " levels");
        }
        if (listed.depth < 1 || listed.depth > int(open.size()) + 1 || (listed.depth == 1 && !open.empty())) {
            throw ImportError("the element list is not a tree");
        }
        open.resize(listed.depth - 1);
        SvgNode* node = &root;
        if (!open.empty()) {
            open.back()->children.emplace_back();
            node = &open.back()->children.back();
        }
        node->name = std::move(listed.name);
        node->attributes = std::move(listed.attributes);
        node->text = std::move(listed.text);
        open.push_back(node);
    }
    if (root.name != "svg") throw ImportError("the root element is <" + root.name + ">, not <svg>");
    return root;
}

}  // namespace kova::tool
