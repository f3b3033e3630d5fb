// The drawing header and the colour fields coded in the drawing's colour mode.
#pragma once

#include "decoder.h"
#include "reader/bit_cursor.h"

namespace kova {

// Reads the header fields into header; styled and first_element are left to the caller.
void ReadHeader(const uint8_t* data, BitCursor& cursor, DrawingHeader& header);

// One colour value in the drawing's colour mode, as a 6-bit colour. Colour mode 0 reads no bits
// and yields 0.
uint8_t ReadColour(const uint8_t* data, BitCursor& cursor, const DrawingHeader& header);

// The drawing's palette entry, or the default palette's when the drawing has none.
uint8_t PaletteColour(const DrawingHeader& header, int index);

// Two colour fields, each behind its own presence bit; an absent one is 0.
void ReadColourPair(const uint8_t* data, BitCursor& cursor, const DrawingHeader& header,
                    uint8_t& first, uint8_t& second);

}  // namespace kova
