// Read position in a drawing's bit stream, most significant bit of each byte first.
#pragma once

#include <cstdint>

namespace kova {

struct BitCursor {
    int16_t length;  // bytes of the file
    int16_t index;   // byte holding the next unread bit; may run beyond length
    int16_t bit;     // next unread bit in that byte: 7 is the most significant
};

// The next n bits (1 <= n <= 8) as an unsigned value. At the end of the data: all ones, and the
// cursor stays where it is.
uint8_t ReadBits(const uint8_t* data, BitCursor& cursor, int n);

// The next bit; bytes at or past the end read as zero and the cursor keeps advancing.
uint8_t ReadBit(const uint8_t* data, BitCursor& cursor);

// The next eight bits from the current bit position; past the end they read as zero.
uint8_t ReadByte(const uint8_t* data, BitCursor& cursor);

}  // namespace kova
