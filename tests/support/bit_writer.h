// Builds drawing bytes field by field, most significant bit first, so that a test shows the bits
// it means.
#pragma once

#include <cstdint>
#include <vector>

namespace kova::test {

class BitWriter {
public:
    // Appends the low `width` bits (at most 64) of value, highest first.
    BitWriter& Put(uint64_t value, int width) {
        for (int i = width - 1; i >= 0; --i) PutBit((value >> i) & 1);
        return *this;
    }

    BitWriter& PutBit(unsigned bit) {
        if (bits_ % 8 == 0) bytes_.push_back(0);
        if (bit) bytes_.back() |= static_cast<uint8_t>(0x80 >> (bits_ % 8));
        ++bits_;
        return *this;
    }

    // Appends zero bits up to the next byte boundary.
    BitWriter& Pad() {
        while (bits_ % 8 != 0) PutBit(0);
        return *this;
    }

    int bits() const { return bits_; }
    const std::vector<uint8_t>& bytes() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
    int bits_ = 0;
};

// Stream flags and style mask bits in the order they stand in the stream.
constexpr unsigned kOwnScaleAllowed = 0b1000;
constexpr unsigned kStrokesOnly = 0b0010;
constexpr unsigned kNoBulges = 0b0001;
constexpr unsigned kHasWidthClass = 0b1000;
constexpr unsigned kHasLineType = 0b0100;
constexpr unsigned kHasFillFlag = 0b0010;
constexpr unsigned kHasShadowFlag = 0b0001;

// The smallest header: colour mode 3, no layout, colour or background blocks, both axes 4 bits
// wide with uniform spacing (36 bits), with the given stream flags and style mask.
inline BitWriter& PutPlainHeader(BitWriter& w, unsigned stream_flags = 0, unsigned style_mask = 0) {
    w.Put(3, 2);             // colour mode
    w.Put(0, 1);             // no layout
    w.Put(0, 1);             // no default colour
    w.Put(0, 1);             // no default fill colour
    w.Put(0, 1);             // no background
    w.Put(0, 11);            // axis x
    w.Put(0, 11);            // axis y
    w.Put(stream_flags, 4);
    w.Put(style_mask, 4);
    return w;
}

}  // namespace kova::test
