// Read position in a drawing's bit stream, most significant bit of each byte first.
#pragma once

#include <cstdint>

namespace kova {

struct BitCursor {
    int16_t length;  // bytes of the file
    int16_t index;   // byte holding the next unread bit; may run beyond length
    int16_t bit;     // next unread bit in that byte: 7 is the most significant
};

// A position outside the file reads as zero. A negative index only arises when an index of a
// file of nearly 32767 bytes wraps; it counts as outside too.
inline bool InFile(const BitCursor& cursor, int index) { return index >= 0 && index < cursor.length; }

inline uint8_t ByteAt(const uint8_t* data, const BitCursor& cursor, int index) {
    return InFile(cursor, index) ? data[index] : 0;
}

// The readers' bodies. Parsing reads every field through them, so the fast build has them inline
// (a reader that keeps its cursor in a local then keeps it in registers); the small build keeps
// one copy of each out of line (bit_cursor.cpp).
inline uint8_t BitsAt(const uint8_t* data, BitCursor& cursor, int n) {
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

inline uint8_t BitAt(const uint8_t* data, BitCursor& cursor) {
    const uint8_t value = (ByteAt(data, cursor, cursor.index) >> cursor.bit) & 1;
    cursor.bit = static_cast<int16_t>(cursor.bit - 1);
    if (cursor.bit == -1) {
        cursor.index = static_cast<int16_t>(cursor.index + 1);
        cursor.bit = 7;
    }
    return value;
}

inline uint8_t ByteFrom(const uint8_t* data, BitCursor& cursor) {
    unsigned value = static_cast<uint8_t>(ByteAt(data, cursor, cursor.index) << (7 - cursor.bit));
    cursor.index = static_cast<int16_t>(cursor.index + 1);
    if (cursor.bit < 7) value |= ByteAt(data, cursor, cursor.index) >> (cursor.bit + 1);
    return static_cast<uint8_t>(value);
}

#ifdef KOVA_DECODER_SMALL
uint8_t ReadBits(const uint8_t* data, BitCursor& cursor, int n);
uint8_t ReadBit(const uint8_t* data, BitCursor& cursor);
uint8_t ReadByte(const uint8_t* data, BitCursor& cursor);
#else
// The next n bits (1 <= n <= 8) as an unsigned value. At the end of the data: all ones, and the
// cursor stays where it is.
inline uint8_t ReadBits(const uint8_t* data, BitCursor& cursor, int n) { return BitsAt(data, cursor, n); }

// The next bit; bytes at or past the end read as zero and the cursor keeps advancing.
inline uint8_t ReadBit(const uint8_t* data, BitCursor& cursor) { return BitAt(data, cursor); }

// The next eight bits from the current bit position; past the end they read as zero.
inline uint8_t ReadByte(const uint8_t* data, BitCursor& cursor) { return ByteFrom(data, cursor); }
#endif

}  // namespace kova
