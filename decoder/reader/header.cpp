/*
 * Decodes the bit fields at the front of a drawing and the colour values coded in its colour mode.
 * Each read moves the one shared cursor, so the order of the calls is the file format: swapping
 * two reads shifts every field after them. ReadHeader settles the colour mode and palette first,
 * because ReadColour depends on both, already for the default colours later in the same header.
 */
#include "reader/header.h"

namespace kova {
namespace {

constexpr uint8_t kDefaultPalette[4] = {0, 48, 12, 3};  // black, red, green, blue

// An axis takes 11 bits, 2 + 2 + 4 + 2 + 1, and the spare bit is read too so that the next field
// starts at the right place.
void ReadAxis(const uint8_t* data, BitCursor& cursor, AxisDescriptor& axis) {
    axis.grid_bits_code = ReadBits(data, cursor, 2);
    axis.focus_density_code = ReadBits(data, cursor, 2);
    axis.focus_centre_code = ReadBits(data, cursor, 4);
    axis.focus_width_code = ReadBits(data, cursor, 2);
    axis.axis_spare = ReadBit(data, cursor);
}

}  // namespace

// The index is not checked and must be 0 to 3; ReadColour passes a 2-bit value, which keeps to
// that.
uint8_t PaletteColour(const DrawingHeader& header, int index) {
    return header.has_palette ? header.palette[index] : kDefaultPalette[index];
}

uint8_t ReadColour(const uint8_t* data, BitCursor& cursor, const DrawingHeader& header) {
    switch (header.colour_mode) {
        case 1: return ReadBits(data, cursor, 2);
        // With the default palette, coded bits 10 give index 2 and so colour 12.
        case 2: return PaletteColour(header, ReadBits(data, cursor, 2));
        case 3: return ReadBits(data, cursor, 6);
        default: return 0;  // a single-colour drawing codes no colour values
    }
}

void ReadColourPair(const uint8_t* data, BitCursor& cursor, const DrawingHeader& header,
                    uint8_t& first, uint8_t& second) {
    first = ReadBit(data, cursor) ? ReadColour(data, cursor, header) : 0;
    second = ReadBit(data, cursor) ? ReadColour(data, cursor, header) : 0;
}

void ReadHeader(const uint8_t* data, BitCursor& cursor, DrawingHeader& header) {
    header.colour_mode = ReadBits(data, cursor, 2);
    // Modes 1 and 3 code no palette bit, so the flag and entries are cleared here rather than left
    // from an earlier use of the header.
    header.has_palette = 0;
    header.palette[0] = header.palette[1] = header.palette[2] = header.palette[3] = 0;
    if (header.colour_mode == 0 || header.colour_mode == 2) header.has_palette = ReadBit(data, cursor);
    if (header.has_palette) {
        header.palette[0] = ReadBits(data, cursor, 6);
        // In mode 0 a palette holds just entry 0, and the other three stay 0.
        if (header.colour_mode == 2) {
            for (int i = 1; i < 4; ++i) header.palette[i] = ReadBits(data, cursor, 6);
        }
    }

    // Without a layout block a drawing is landscape 4:3.
    header.portrait = 0;
    header.aspect_code = 1;
    header.wide_bulges = 0;
    header.layout_spare = 0;
    if (ReadBit(data, cursor)) {
        header.portrait = ReadBit(data, cursor);
        header.aspect_code = ReadBits(data, cursor, 2);
        header.wide_bulges = ReadBit(data, cursor);
        header.layout_spare = ReadBits(data, cursor, 2);
    }

    ReadColourPair(data, cursor, header, header.default_colour, header.default_fill_colour);
    // The background is a direct colour whatever the colour mode.
    header.background_colour = ReadBit(data, cursor) ? ReadBits(data, cursor, 6) : 63;

    ReadAxis(data, cursor, header.axis_x);
    ReadAxis(data, cursor, header.axis_y);

    header.own_scale_allowed = ReadBit(data, cursor);
    header.stream_spare = ReadBit(data, cursor);
    header.strokes_only = ReadBit(data, cursor);
    header.no_bulges = ReadBit(data, cursor);

    header.has_width_class = ReadBit(data, cursor);
    header.has_line_type = ReadBit(data, cursor);
    header.has_fill_flag = ReadBit(data, cursor);
    header.has_shadow_flag = ReadBit(data, cursor);
}

}  // namespace kova
