#include "raster/point_list.h"

#include "raster/fill.h"
#include "raster/line_width.h"
#include "raster/pixels.h"

namespace kova {
namespace {

thread_local Point scratch_points[ScratchPointCapacity];  // the outline being collected
thread_local uint8_t track_dirty_rect = 0;                // set while animated elements draw

constexpr int ShadowColour = 21;  // every channel at level 1
constexpr int StampRoom = 512;    // a 16-pixel pen needs 244 positions

}  // namespace

Point* ScratchPoints() { return scratch_points; }

uint8_t& TrackDirtyRect() { return track_dirty_rect; }

void DrawPointList(RenderContext& context, ElementStyle& style, const Point* points, int count) {
    const int pen = LineWidth(context.options, static_cast<uint8_t>(style.width_class));
    Point min = {static_cast<int16_t>(context.stride), static_cast<int16_t>(context.height)};
    Point max = {0, 0};
    FrameSlot& slot = context.frames[context.current_frame];
    const bool track = TrackDirtyRect() != 0;
    Point stamp[StampRoom];

    if (context.shadow_pass & 1) {
        // The shadow pass paints nothing but shadows, offset down and right by twice the pen.
        if (style.shadow) {
            const int offset = 2 * pen;
            if (style.filled) {
                style.fill_colour = ShadowColour;
                FillOutline(context, style, points, count, offset, offset);
            }
            for (int i = 0; i < count; ++i) {
                const int n = MakeBrushStamp(points[i], pen, stamp);
                for (int k = 0; k < n; ++k) {
                    const Point q = {static_cast<int16_t>(stamp[k].x + offset),
                                     static_cast<int16_t>(stamp[k].y + offset)};
                    if (!OnSurface(context, q)) continue;
                    PlotPixel(slot.pixels, context.stride, q, ShadowColour, context.bits_per_pixel);
                    if (track) GrowBox(q, min, max);
                }
            }
        }
    } else {
        // The fill goes first so that the outline's stamps cover its edge.
        if (style.filled) FillOutline(context, style, points, count, 0, 0);
        if (style.width_class == 0) style.colour = style.fill_colour;
        for (int i = 0; i < count; ++i) {
            const int n = MakeBrushStamp(points[i], pen, stamp);
            for (int k = 0; k < n; ++k) {
                if (!OnSurface(context, stamp[k])) continue;
                PlotPixel(slot.pixels, context.stride, stamp[k], style.colour, context.bits_per_pixel);
                if (track) GrowBox(stamp[k], min, max);
            }
        }
    }
    // Merged even when nothing was painted: an untracked rectangle then comes out inverted.
    if (track) MergeDirtyRect(slot.dirty, min, max);
}

}  // namespace kova
