/*
 * Gives the small build one out-of-line copy of each reader, forwarding to the shared inline
 * bodies.
 */
#include "reader/bit_cursor.h"

namespace kova {

#ifdef KOVA_DECODER_SMALL
uint8_t ReadBits(const uint8_t* data, BitCursor& cursor, int n) { return BitsAt(data, cursor, n); }
uint8_t ReadBit(const uint8_t* data, BitCursor& cursor) { return BitAt(data, cursor); }
uint8_t ReadByte(const uint8_t* data, BitCursor& cursor) { return ByteFrom(data, cursor); }
#endif

}  // namespace kova
