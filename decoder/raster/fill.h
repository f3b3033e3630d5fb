// Region filling: the outline goes into a 1-bit mask, a flood from the bottom-left pixel marks
// the outside, and what stays unflooded is painted as the inside.
#pragma once

#include <cstddef>
#include <cstdint>

#include "decoder.h"
#include "raster/element_style.h"

namespace kova {

// Masks are 1-bit buffers covering the whole surface: stride × height bits, row by row, in the
// depth-1 pixel layout (most significant bit first).

// Bytes of a whole-surface mask for the context's stride and height.
int64_t MaskBytes(const RenderContext& context);

// Returns the cleared bits of the state's whole-surface fill mask, or null when the state's
// buffers hold none for this surface.
uint8_t* ClearSurfaceMask(const RenderContext& context);

// Last-in-first-out flood seeds in the state's seed buffer, as packed 16-bit points. The buffer
// holds a seed for every pixel of the surface; when it is full, seeds that no longer matter (on
// pixels set since they were pushed, repeats) are dropped, which leaves the flood's result as it
// was, so no seed that matters is ever lost.
struct SeedStack {
    uint32_t* items;
    size_t capacity;
    size_t count;
    size_t kept;            // the first seeds, which may lie on set pixels: always kept
    const uint8_t* mask;    // the mask being flooded (null: a full stack keeps only the first)
    int stride, height;
};

// An empty stack over the state's seed buffer for a flood of mask.
SeedStack SeedStackOf(const RenderContext& context, const uint8_t* mask);

void PushSeed(SeedStack& seeds, Point p);
Point PopSeed(SeedStack& seeds);

// Empties the stack and pushes the bottom-left pixel (0, height - 1).
void PushCornerSeed(const RenderContext& context, SeedStack& seeds);

// Sets every clear mask bit 4-connected to a seed, until the stack is empty. Returns true.
bool FloodFillMask(const RenderContext& context, uint8_t* mask, SeedStack& seeds);

// Pushes, from left to right, one seed for every run of clear pixels of row y that meets
// xl .. xr: the run's rightmost pixel inside that range.
void ScanSeedRow(int xl, int y, int xr, const RenderContext& context, const uint8_t* mask,
                 SeedStack& seeds);

// Paints colour into destination (the context's format) at (x + dx, y + dy) for every mask
// pixel (x, y) that is set (paint_set nonzero) or clear (paint_set zero); shifted positions off
// the surface are not painted.
void PaintMask(const RenderContext& context, int colour, const uint8_t* mask, uint8_t* destination,
               int dx, int dy, int paint_set);

// The box of an outline's points on the surface, and whether a fill must flood the whole surface
// rather than the box grown by one pixel (and cut to the surface): when the box holds the
// bottom-left pixel or parts the rest of the surface in two.
struct OutlineBox {
    int x0, y0, x1, y1;
    bool empty;                   // no point lies on the surface: a fill paints nothing
    bool across_surface;
};
OutlineBox FindOutlineBox(const RenderContext& context, const Point* points, int count);

// The work units of a fill of an outline of count points with box b: its points, and the rows
// and bytes of the region it floods and paints (none, its grown box or the whole surface).
uint64_t FillWork(const RenderContext& context, const OutlineBox& b, int count);

// A masked group's painting: floods the outline mask from the bottom-left pixel, so that only the
// outline's inside stays clear, and paints colour wherever the content mask is set and the
// outline mask clear. Both masks cover the surface; the outline mask is changed.
void PaintMaskedContent(const RenderContext& context, uint8_t* outline, const uint8_t* content,
                        int colour, uint8_t* destination);

// Fills the inside of the closed outline through points with style.fill_colour, shifted by
// (dx, dy), into frame current_frame. A small outline is flooded within its own box.
void FillOutline(RenderContext& context, const ElementStyle& style, const Point* points, int count,
                 int dx, int dy);

// FillOutline with the outline's box already found.
void FillOutlineInBox(RenderContext& context, const ElementStyle& style, const Point* points,
                      int count, int dx, int dy, const OutlineBox& b);

// The same fill flooded across the whole surface, which FillOutline falls back on for outlines
// on or next to a surface edge.
void FillOutlineAcrossSurface(RenderContext& context, const ElementStyle& style, const Point* points,
                              int count, int dx, int dy);

}  // namespace kova
