// Packed pixel buffers at 1, 2 or 6 bits per pixel, and the rectangles drawing touches.
#pragma once

#include <cstdint>

#include "decoder.h"

namespace kova {

// Two-bit brightness of a colour: black, dim, bright (some channel at full level), white.
inline int GreyLevel(int c) {
    if (c == 63) return 3;
    if (c == 0) return 0;
    const bool full = ((c >> 4) & 3) == 3 || ((c >> 2) & 3) == 3 || (c & 3) == 3;
    return full ? 2 : 1;
}

// Writes the 6-bit pixel at bit position pos (0, 2, 4 or 6) of byte b: four pixels in three
// bytes, so at positions 4 and 6 the value runs on into the next byte.
inline void PutSixBits(uint8_t* b, int pos, int c) {
    switch (pos) {
    case 0: b[0] = static_cast<uint8_t>((b[0] & 0x03) | (c << 2)); break;
    case 2: b[0] = static_cast<uint8_t>((b[0] & 0xC0) | c); break;
    case 4:
        b[0] = static_cast<uint8_t>((b[0] & 0xF0) | (c >> 2));
        b[1] = static_cast<uint8_t>((b[1] & 0x3F) | ((c & 3) << 6));
        break;
    default:
        b[0] = static_cast<uint8_t>((b[0] & 0xFC) | (c >> 4));
        b[1] = static_cast<uint8_t>((b[1] & 0x0F) | ((c & 15) << 4));
        break;
    }
}

// Writes pixel p of a buffer of stride pixels per row, reducing the 6-bit colour to the depth.
// No clipping: the caller keeps p on the surface. Depths other than 1, 2 and 6 write nothing.
// Inline: outlines and thin pens plot their pixels one by one.
inline void PlotPixel(uint8_t* buffer, int stride, Point p, int colour, int bits_per_pixel) {
    // Colours are six bits; masking keeps a stray high bit out of the neighbouring pixel.
    const int c = colour & 63;
    // 64-bit so that no surface size can overflow the offset; unsigned, as p is on the surface.
    const uint64_t o = static_cast<uint64_t>(bits_per_pixel) *
                       (static_cast<uint64_t>(p.x) + static_cast<uint64_t>(stride) * static_cast<uint64_t>(p.y));
    uint8_t* b = buffer + o / 8;
    const int pos = static_cast<int>(o % 8);
    switch (bits_per_pixel) {
    case 1:
        if (c == 63) *b = static_cast<uint8_t>(*b & ~(0x80 >> pos));
        else *b = static_cast<uint8_t>(*b | (0x80 >> pos));
        break;
    case 2: {
        const int shift = 6 - pos;
        *b = static_cast<uint8_t>((*b & ~(3 << shift)) | (GreyLevel(c) << shift));
        break;
    }
    case 6:
        PutSixBits(b, pos, c);
        break;
    default:
        break;
    }
}

// Paints pixels x0 .. x1 of row y in colour: the pixels PlotPixel would write one by one, written
// a byte or a run of bytes at a time. No clipping: the caller keeps the run on the surface.
void PaintRow(uint8_t* buffer, int stride, int y, int x0, int x1, int colour, int bits_per_pixel);

// The box of the pixels painted: left > right while none is.
struct CoveredBox {
    int left, top, right, bottom;
};

// Paints in colour the covered pixels of rows y .. y + rows - 1: pixel x + i of row y + r is
// covered when bit i % 64 of word r × pitch + i / 64 of bits is set, for i below 64 × words, the
// last word of each row counting only the bits of last_mask. These are the pixels PlotPixel would
// write one by one, written eight at a time. x and stride are multiples of 8; no clipping: every
// covered pixel must be on the surface. When box is given, widens it by the covered pixels, even
// at the depths other than 1, 2 and 6, which write nothing.
void PaintCoveredRows(uint8_t* buffer, int stride, int y, int rows, int x, const uint64_t* bits, int pitch,
                      int words, uint64_t last_mask, int colour, int bits_per_pixel, CoveredBox* box);

// Fills the whole three-byte groups of a 6-bit buffer of frame_size bytes with colour, four
// pixels in every group.
void FillSixBitColour(uint8_t* buffer, uint32_t frame_size, int colour);

// When set, the decoder takes its straightforward paths (pixel by pixel, whole-surface masks)
// instead of the faster ones that paint the same pixels; tests compare the two.
inline uint8_t& StraightforwardPaths(const RenderContext& context) {
    return context.state->straightforward_paths;
}

// Whether the decoder takes its straightforward paths. A build for small devices
// (KOVA_DECODER_SMALL) always takes them, so the fast paths, which paint the same pixels with the
// same charges, are left out of it.
inline bool Straightforward(const RenderContext& context) {
#ifdef KOVA_DECODER_SMALL
    (void)context;
    return true;
#else
    return context.state->straightforward_paths != 0;
#endif
}

// Widens the box (min, max) to include p.
inline void GrowBox(Point p, Point& min, Point& max) {
    if (p.x < min.x) min.x = p.x;
    if (p.y < min.y) min.y = p.y;
    if (p.x > max.x) max.x = p.x;
    if (p.y > max.y) max.y = p.y;
}

// Merges the box (min, max) into a frame's dirty rectangle; an untracked one (left -1) takes it.
void MergeDirtyRect(DirtyRect& rect, Point min, Point max);

// True when p lies on the surface: 0 <= x < stride and 0 <= y < height.
inline bool OnSurface(const RenderContext& context, Point p) {
    return p.x >= 0 && p.x < context.stride && p.y >= 0 && p.y < context.height;
}

}  // namespace kova
