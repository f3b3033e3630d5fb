// Small drawings shared by the tests of the viewer core and of kova render.
#pragma once

#include <cstdint>
#include <vector>

#include "support/bit_writer.h"

namespace kova::test {

// A Stroke through grid points (2, 5) and (9, 5) and a Circle at (7, 7) with diameter 4, both of
// width class 1 in the default black, after a 36-bit header: colour mode 3, no layout block (a
// 4:3 drawing), no colour or background blocks (a white background), 4-bit uniform axes.
inline const std::vector<uint8_t> kStrokeAndCircle{0xC0, 0x00, 0x00, 0x00, 0x00,
                                                   0x25, 0x95, 0xF4, 0x3B, 0xA0};

// The same two elements after a timed Animation over the whole frame count: the first quarter
// for four quarters, neither rotating, scaling nor moving.
inline std::vector<uint8_t> TimedStrokeAndCircle() {
    const auto bit = [](int i) {
        return static_cast<unsigned>(kStrokeAndCircle[i / 8] >> (7 - i % 8) & 1);
    };
    BitWriter w;
    for (int i = 0; i < 36; ++i) w.PutBit(bit(i));
    w.Put(0b1111, 4);    // Animation
    w.Put(1, 1);         // timed
    w.Put(0, 2);         // start quarter
    w.Put(3, 2);         // duration code: four quarters
    w.Put(0, 3);         // not rotating, not scaling, not moving
    for (int i = 36; i < 78; ++i) w.PutBit(bit(i));  // the stroke and the circle
    return w.Pad().bytes();
}

}  // namespace kova::test
