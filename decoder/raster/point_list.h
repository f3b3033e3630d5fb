// Point-list painting: the square pen, clipping, fills, drop shadows and dirty tracking.
#pragma once

#include "decoder.h"
#include "raster/element_style.h"
#include "raster/fill.h"

namespace kova {

// The shared list outlines are collected in before painting, one outline at a time, of
// ScratchPointCapacity points.
inline Point* ScratchPoints(const RenderContext& context) { return context.state->outline_points; }

// While nonzero, painting grows the current frame's dirty rectangle.
inline uint8_t& TrackDirtyRect(const RenderContext& context) { return context.state->track_dirty_rect; }

// Writes the positions of a square pen of the given width with cut corners, centred on centre
// (an even width reaches one further right and down); returns their number, at most width².
int MakeBrushStamp(Point centre, int width, Point* out);

// Paints points (screen coordinates) with the element's pen, fill, shadow and colour. May change
// style.fill_colour (shadow pass) and style.colour (width class 0) for the rest of the element.
// The work is charged at once; the painting is handed to QueuePaint, which may defer it.
void DrawPointList(RenderContext& context, ElementStyle& style, const Point* points, int count);

// The painting of one point list, with everything it depends on: paints only write the pixels
// they cover and read none, so a paint's effect is fixed by these fields alone.
struct PointListPaint {
    uint8_t* pixels;          // the target buffer of stride × height pixels at bits_per_pixel
    DirtyRect* dirty;         // the rectangle painting grows, null when untracked
    int32_t stride;
    int32_t height;
    int32_t bits_per_pixel;
    int32_t pen;              // the stamp's width
    int32_t colour;           // the stamps' colour
    uint8_t filled;           // the inside of the outline is filled first
    int32_t fill_colour;      // 0 when not filled
    int32_t offset;           // stamps and fill move down and right by this
    OutlineBox box;           // of the points before the move; found from them
    const Point* points;
    int32_t count;
};

// Paints the fill, then the stamps, then grows the dirty rectangle (even by an empty box).
void PaintPointList(DecoderState& state, const PointListPaint& paint);

}  // namespace kova
