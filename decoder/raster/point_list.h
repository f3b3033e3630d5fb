// Point-list painting: the square pen, clipping, fills, drop shadows and dirty tracking.
#pragma once

#include "decoder.h"
#include "raster/element_style.h"

namespace kova {

// The shared list outlines are collected in before painting, one outline at a time.
constexpr int ScratchPointCapacity = 1024;
Point* ScratchPoints();

// While nonzero, painting grows the current frame's dirty rectangle.
uint8_t& TrackDirtyRect();

// Writes the positions of a square pen of the given width with cut corners, centred on centre
// (an even width reaches one further right and down); returns their number, at most width².
int MakeBrushStamp(Point centre, int width, Point* out);

// Paints points (screen coordinates) with the element's pen, fill, shadow and colour. May change
// style.fill_colour (shadow pass) and style.colour (width class 0) for the rest of the element.
void DrawPointList(RenderContext& context, ElementStyle& style, const Point* points, int count);

}  // namespace kova
