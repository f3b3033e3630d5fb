// The parsed header and elements as JSON objects keyed by their field names.
#pragma once

#include <nlohmann/json.hpp>

#include "decoder.h"

namespace kova::tool {

using Json = nlohmann::ordered_json;

const char* KindName(ElementKind kind);
const char* ShapeTypeName(ShapeType type);

Json HeaderJson(const DrawingHeader& header);

// Every field of the element's kind (and of its shape type), points as [[x, y], ...].
Json ElementJson(const DrawingElement& element);

// The same for an element mapped to pixels, whose shape angles hold degrees instead of codes.
Json MappedElementJson(const DrawingElement& element);

}  // namespace kova::tool
