/*
 * Decodes headers from raw bytes or hand-written bits and checks the fields together with the
 * place where the cursor stops. Most blocks are optional and sit behind a presence bit, so one
 * misjudged bit moves all later fields; the end position catches that even where the values happen
 * to agree. Read runs ReadHeader from the first bit of a zeroed header, and ReadColour is also
 * tested alone, since its width depends on the colour mode.
 */
#include "reader/header.h"

#include <gtest/gtest.h>

#include "support/bit_writer.h"

namespace kova {
namespace {

using test::BitWriter;

// The cursor starts at the top bit of byte 0. Pass end to learn where the header stopped, which is
// where the first element record would begin.
DrawingHeader Read(const std::vector<uint8_t>& bytes, BitCursor* end = nullptr) {
    DrawingHeader header{};
    BitCursor cursor{static_cast<int16_t>(bytes.size()), 0, 7};
    ReadHeader(bytes.data(), cursor, header);
    if (end) *end = cursor;
    return header;
}

TEST(ReadHeader, DecodesTheSevenByteExample) {
    BitCursor end{};
    // Mode 2 bits, layout 1 + 6, default colour 1 + 6, absent fill colour 1, background 1 + 6, two
    // axes of 11 and 8 stream bits make 54. The background is present with value 0; an absent one
    // would be 63.
    const DrawingHeader h = Read({0xE4, 0x70, 0x40, 0x80, 0x12, 0xC8, 0x60}, &end);
    EXPECT_EQ(h.colour_mode, 3);
    EXPECT_EQ(h.has_palette, 0);
    EXPECT_EQ(h.portrait, 0);
    EXPECT_EQ(h.aspect_code, 1);
    EXPECT_EQ(h.wide_bulges, 0);
    EXPECT_EQ(h.layout_spare, 0);
    EXPECT_EQ(h.default_colour, 48);
    EXPECT_EQ(h.default_fill_colour, 0);
    EXPECT_EQ(h.background_colour, 0);
    EXPECT_EQ(h.axis_x.grid_bits_code, 2);
    EXPECT_EQ(h.axis_x.focus_density_code, 0);
    EXPECT_EQ(h.axis_x.focus_centre_code, 0);
    EXPECT_EQ(h.axis_x.focus_width_code, 0);
    EXPECT_EQ(h.axis_x.axis_spare, 0);
    EXPECT_EQ(h.axis_y.grid_bits_code, 2);
    EXPECT_EQ(h.axis_y.focus_density_code, 1);
    EXPECT_EQ(h.axis_y.focus_centre_code, 6);
    EXPECT_EQ(h.axis_y.focus_width_code, 1);
    EXPECT_EQ(h.axis_y.axis_spare, 0);
    EXPECT_EQ(h.own_scale_allowed, 0);
    EXPECT_EQ(h.stream_spare, 0);
    EXPECT_EQ(h.strokes_only, 0);
    EXPECT_EQ(h.no_bulges, 1);
    EXPECT_EQ(h.has_width_class, 1);
    EXPECT_EQ(h.has_line_type, 0);
    EXPECT_EQ(h.has_fill_flag, 0);
    EXPECT_EQ(h.has_shadow_flag, 0);
    EXPECT_EQ(end.index, 6);  // 54 bits
    EXPECT_EQ(end.bit, 1);
}

TEST(ReadHeader, AbsentBlocksTakeTheirDefaults) {
    BitWriter w;
    test::PutPlainHeader(w);
    BitCursor end{};
    const DrawingHeader h = Read(w.bytes(), &end);
    EXPECT_EQ(h.aspect_code, 1);  // landscape 4:3
    EXPECT_EQ(h.portrait, 0);
    EXPECT_EQ(h.background_colour, 63);
    EXPECT_EQ(h.default_colour, 0);
    EXPECT_EQ(h.default_fill_colour, 0);
    // The mode takes 2 bits, the absent layout 1, the three absent colours 3, the axes 22 and the
    // stream flags 8.
    EXPECT_EQ(end.index * 8 + 7 - end.bit, 36);
}

TEST(ReadHeader, PaletteBitOnlyInModesZeroAndTwo) {
    for (unsigned mode : {1u, 3u}) {
        BitWriter w;
        w.Put(mode, 2).PutBit(1);  // the 1 is the layout-present bit, not a palette bit
        // The data stops after the layout, so the later fields come from padding or from past the
        // end, and only the palette and the aspect are checked.
        w.PutBit(0).Put(2, 2).PutBit(0).Put(0, 2);  // portrait 0, aspect 2
        const DrawingHeader h = Read(w.bytes());
        EXPECT_EQ(h.has_palette, 0) << mode;
        EXPECT_EQ(h.aspect_code, 2) << mode;
    }
}

TEST(ReadHeader, SingleColourPaletteHoldsOneColourThenLayout) {
    BitWriter w;
    w.Put(0, 2).PutBit(1).Put(45, 6);  // mode 0, palette[0] = 45
    w.PutBit(1).PutBit(1).Put(0, 2).PutBit(0).Put(0, 2);  // portrait, aspect 0
    // Mode 0 colour fields read no bits even when present.
    w.PutBit(1).PutBit(1).PutBit(0);
    w.Put(0x1, 11).Put(0x2, 11).Put(0, 8);
    BitCursor end{};
    const DrawingHeader h = Read(w.bytes(), &end);
    EXPECT_EQ(h.has_palette, 1);
    EXPECT_EQ(h.palette[0], 45);
    EXPECT_EQ(h.palette[1], 0);
    EXPECT_EQ(h.portrait, 1);
    EXPECT_EQ(h.aspect_code, 0);
    EXPECT_EQ(h.default_colour, 0);
    EXPECT_EQ(h.default_fill_colour, 0);
    EXPECT_EQ(h.background_colour, 63);
    // The count is 2 + 1 + 6 + 7 + 3 + 30 = 49 bits. A colour read for either set presence bit
    // would add to it.
    EXPECT_EQ(end.index * 8 + 7 - end.bit, w.bits());
}

TEST(ReadColour, CodesEachColourMode) {
    const uint8_t twos[] = {0x80};    // first two bits: 2
    const uint8_t six[] = {0xB4};     // first six bits: 45
    struct Case {
        int mode;
        int has_palette;
        const uint8_t* data;
        int expected;
        int bits;
    };
    const Case cases[] = {
        {1, 0, twos, 2, 2},
        {2, 0, twos, 12, 2},   // default palette 0, 48, 12, 3
        {2, 1, twos, 33, 2},   // the drawing's own palette
        {3, 0, six, 45, 6},
        {0, 1, six, 0, 0},     // single colour: no bits
    };
    for (const Case& c : cases) {
        DrawingHeader h{};
        h.colour_mode = static_cast<uint8_t>(c.mode);
        h.has_palette = static_cast<uint8_t>(c.has_palette);
        // Set in every case, so the default-palette case also shows that this entry is ignored
        // while has_palette is 0: code 2 gives 12 there, not 33.
        h.palette[2] = 33;
        BitCursor cursor{1, 0, 7};
        EXPECT_EQ(ReadColour(c.data, cursor, h), c.expected) << c.mode;
        // This difference counts bits only while the cursor stays in the first byte, which holds
        // because a colour takes at most six.
        EXPECT_EQ(7 - cursor.bit, c.bits) << c.mode;
    }
}

TEST(ReadHeader, ShortFileReadsOnesAndZeros) {
    // Mode 2, layout 1, three colour bits and grid_bits_code 2 use up the eight bits, so
    // focus_density_code is the first field past the end. The background's presence bit is still
    // inside the byte and is 0, hence 63.
    const DrawingHeader h = Read({0x40});  // mode 1, then zeros, then past the end
    EXPECT_EQ(h.colour_mode, 1);
    EXPECT_EQ(h.axis_x.grid_bits_code, 0);      // the last two bits of the byte
    EXPECT_EQ(h.axis_x.focus_density_code, 3);  // multi-bit fields past the end are all ones
    EXPECT_EQ(h.axis_x.focus_centre_code, 15);
    EXPECT_EQ(h.axis_x.axis_spare, 0);          // single bits past the end are zero
    EXPECT_EQ(h.background_colour, 63);
}

}  // namespace
}  // namespace kova
