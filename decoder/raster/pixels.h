// Packed pixel buffers at 1, 2 or 6 bits per pixel, and the rectangles drawing touches.
#pragma once

#include <cstdint>

#include "decoder.h"

namespace kova {

// Writes pixel p of a buffer of stride pixels per row, reducing the 6-bit colour to the depth.
// No clipping: the caller keeps p on the surface. Depths other than 1, 2 and 6 write nothing.
void PlotPixel(uint8_t* buffer, int stride, Point p, int colour, int bits_per_pixel);

// Paints pixels x0 .. x1 of row y in colour: the pixels PlotPixel would write one by one, written
// a byte or a run of bytes at a time. No clipping: the caller keeps the run on the surface.
void PaintRow(uint8_t* buffer, int stride, int y, int x0, int x1, int colour, int bits_per_pixel);

// Paints in colour the pixels x + i of row y whose bit i is set in bits (bit i % 64 of word
// i / 64, i below 64 × words): the pixels PlotPixel would write one by one, eight at a time.
// x is a multiple of 8; no clipping: every bit set must be a pixel on the surface.
void PaintCoveredRow(uint8_t* buffer, int stride, int y, int x, const uint64_t* bits, int words,
                     int colour, int bits_per_pixel);

// Fills the whole three-byte groups of a 6-bit buffer of frame_size bytes with colour, four
// pixels in every group.
void FillSixBitColour(uint8_t* buffer, uint32_t frame_size, int colour);

// When set, the decoder takes its straightforward paths (pixel by pixel, whole-surface masks)
// instead of the faster ones that paint the same pixels; tests compare the two.
uint8_t& StraightforwardPaths();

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
