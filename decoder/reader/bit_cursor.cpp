#include "reader/bit_cursor.h"

namespace kova {
namespace {

// A position outside the file reads as zero. A negative index only arises when an index of a
// file of nearly 32767 bytes wraps; it counts as outside too.
bool InFile(const BitCursor& cursor, int index) { return index >= 0 && index < cursor.length; }

uint8_t ByteAt(const uint8_t* data, const BitCursor& cursor, int index) {
    return InFile(cursor, index) ? data[index] : 0;
}

}  // namespace

uint8_t ReadBits(const uint8_t* data, BitCursor& cursor, int n) {
    if (!InFile(cursor, cursor.index)) return static_cast<uint8_t>(255 >> (8 - n));
    unsigned value = static_cast<uint8_t>(data[cursor.index] << (7 - cursor.bit));
    if (n > cursor.bit + 1) {
        cursor.index = static_cast<int16_t>(cursor.index + 1);
        value |= ByteAt(data, cursor, cursor.index) >> (cursor.bit + 1);
        cursor.bit = static_cast<int16_t>(cursor.bit - n + 8);
    } else {
        cursor.bit = static_cast<int16_t>(cursor.bit - n);
    }
    // A field that ends exactly on a byte's last bit leaves the cursor on the next byte's first bit.
    if (cursor.bit == -1) {
        cursor.index = static_cast<int16_t>(cursor.index + 1);
        cursor.bit = 7;
    }
    return static_cast<uint8_t>((value & 0xFF) >> (8 - n));
}

uint8_t ReadBit(const uint8_t* data, BitCursor& cursor) {
    const uint8_t value = (ByteAt(data, cursor, cursor.index) >> cursor.bit) & 1;
    cursor.bit = static_cast<int16_t>(cursor.bit - 1);
    if (cursor.bit == -1) {
        cursor.index = static_cast<int16_t>(cursor.index + 1);
        cursor.bit = 7;
    }
    return value;
}

uint8_t ReadByte(const uint8_t* data, BitCursor& cursor) {
    unsigned value = static_cast<uint8_t>(ByteAt(data, cursor, cursor.index) << (7 - cursor.bit));
    cursor.index = static_cast<int16_t>(cursor.index + 1);
    if (cursor.bit < 7) value |= ByteAt(data, cursor, cursor.index) >> (cursor.bit + 1);
    return static_cast<uint8_t>(value);
}

}  // namespace kova
