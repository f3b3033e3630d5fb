#include "reader/bit_cursor.h"

#include <gtest/gtest.h>

namespace kova {
namespace {

struct Position {
    int index;
    int bit;
    bool operator==(const Position&) const = default;
};

Position At(const BitCursor& c) { return {c.index, c.bit}; }

TEST(BitCursor, ReadsAcrossBytesAndPastTheEnd) {
    const uint8_t data[] = {0xB4, 0x3C, 0x00};  // the byte past the end is never read
    BitCursor c{2, 0, 7};
    EXPECT_EQ(ReadBits(data, c, 3), 5);
    EXPECT_EQ(At(c), (Position{0, 4}));
    EXPECT_EQ(ReadBits(data, c, 6), 40);
    EXPECT_EQ(At(c), (Position{1, 6}));
    EXPECT_EQ(ReadByte(data, c), 120);  // its last bit comes from the zero byte past the end
    EXPECT_EQ(At(c), (Position{2, 6}));
    EXPECT_EQ(ReadBits(data, c, 4), 15);
    EXPECT_EQ(At(c), (Position{2, 6}));
    EXPECT_EQ(ReadBit(data, c), 0);
    EXPECT_EQ(At(c), (Position{2, 5}));
}

TEST(BitCursor, WholeByteAndExactRestOfByteEndOnTheNextByte) {
    const uint8_t data[] = {0xB4, 0xFF};
    BitCursor c{1, 0, 7};
    EXPECT_EQ(ReadBits(data, c, 8), 180);
    EXPECT_EQ(At(c), (Position{1, 7}));

    // n = bit + 1 takes exactly the bits left and touches only the current byte.
    BitCursor d{2, 0, 2};
    EXPECT_EQ(ReadBits(data, d, 3), 4);  // bits 2..0 of 0xB4 are 100
    EXPECT_EQ(At(d), (Position{1, 7}));
}

TEST(BitCursor, FieldRunningOffTheLastByteTakesZerosThenAllOnes) {
    const uint8_t data[] = {0xFF};
    BitCursor c{1, 0, 2};
    EXPECT_EQ(ReadBits(data, c, 5), 0b11100);
    EXPECT_EQ(c.index, 1);
    EXPECT_EQ(ReadBits(data, c, 5), 31);
    EXPECT_EQ(ReadBits(data, c, 2), 3);
    EXPECT_EQ(At(c), (Position{1, 5}));  // ReadBits at the end does not move
}

TEST(BitCursor, ReadByteOnAByteBoundaryReturnsTheByte) {
    const uint8_t data[] = {0x5A, 0xC3};
    BitCursor c{2, 0, 7};
    EXPECT_EQ(ReadByte(data, c), 0x5A);
    EXPECT_EQ(At(c), (Position{1, 7}));
    EXPECT_EQ(ReadByte(data, c), 0xC3);
    EXPECT_EQ(ReadByte(data, c), 0x00);  // past the end: zeros, and the index keeps moving
    EXPECT_EQ(At(c), (Position{3, 7}));
}

TEST(BitCursor, ReadBitPastTheEndGivesZerosAndAdvances) {
    const uint8_t data[] = {0x80};
    BitCursor c{1, 0, 7};
    EXPECT_EQ(ReadBit(data, c), 1);
    for (int i = 0; i < 15; ++i) EXPECT_EQ(ReadBit(data, c), 0);
    EXPECT_EQ(At(c), (Position{2, 7}));
}

}  // namespace
}  // namespace kova
