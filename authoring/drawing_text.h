// Drawings as text: compiling a text form into drawing bytes, and decompiling drawing bytes into a
// text that compiles back to the same bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "stream_writer.h"
#include "text_form.h"

namespace kova::tool {

// The header an item states (a missing header item states the defaults).
DrawingHeader HeaderOfItem(const Item* item, HeaderChoices& choices);

// Writes one element item: its fields, the values its missing fields take, and the shortest
// coding of whatever the item leaves open. Returns the element as written.
AuthoredElement CompileItem(const Item& item, EncodeState& state, BitSink& out);

// The bytes of a drawing text, or a TextError naming the line and column of the first fault.
std::vector<uint8_t> CompileText(const std::string& text);

struct Decompiled {
    std::string text;
    std::vector<std::string> warnings;  // why compiling the text does not give the file back
};

// The text of a drawing file. The text states the header, every linked element, and the coding
// choices and padding the file makes, so that it compiles back to the same bytes whenever the file
// parses whole (result 0, no record dropped); otherwise the warnings say why not.
Decompiled DecompileDrawing(const std::vector<uint8_t>& bytes, const std::string& name);

}  // namespace kova::tool
