#include "raster/point_list.h"

#include <algorithm>

#include "raster/fill.h"
#include "raster/line_width.h"
#include "raster/pixels.h"
#include "raster/work_budget.h"

namespace kova {
namespace {

thread_local Point scratch_points[ScratchPointCapacity];  // the outline being collected
thread_local uint8_t track_dirty_rect = 0;                // set while animated elements draw

constexpr int ShadowColour = 21;  // every channel at level 1
constexpr int StampRoom = 512;    // a 16-pixel pen needs 244 positions

// The pen's positions as one run per row, offsets from the stamp's centre.
struct PenRows {
    int count;
    int dy[16];
    int x0[16];
    int x1[16];
};

PenRows MakePenRows(int pen) {
    PenRows rows = {};
    Point stamp[StampRoom];
    const int n = MakeBrushStamp({0, 0}, pen, stamp);
    // The stamp lists each column top to bottom; every row of it is one unbroken run.
    for (int k = 0; k < n; ++k) {
        int r = 0;
        while (r < rows.count && rows.dy[r] != stamp[k].y) ++r;
        if (r == rows.count) {
            rows.dy[r] = stamp[k].y;
            rows.x0[r] = rows.x1[r] = stamp[k].x;
            ++rows.count;
        }
        rows.x0[r] = std::min<int>(rows.x0[r], stamp[k].x);
        rows.x1[r] = std::max<int>(rows.x1[r], stamp[k].x);
    }
    return rows;
}

// Stamps the pen centred on centre one position at a time, each wrapped to 16 bits as the stamp
// gives it.
void StampByPixels(RenderContext& context, Point centre, int pen, int colour, bool track,
                   Point& min, Point& max) {
    Point stamp[StampRoom];
    const int n = MakeBrushStamp(centre, pen, stamp);
    uint8_t* pixels = context.frames[context.current_frame].pixels;
    for (int k = 0; k < n; ++k) {
        if (!OnSurface(context, stamp[k])) continue;
        PlotPixel(pixels, context.stride, stamp[k], colour, context.bits_per_pixel);
        if (track) GrowBox(stamp[k], min, max);
    }
}

// The same pixels row by row. Near the 16-bit wrap, where a run could wrap round, it falls back
// on the positions one by one.
void StampByRows(RenderContext& context, const PenRows& rows, Point centre, int pen, int colour,
                 bool track, Point& min, Point& max) {
    const int h = (pen - 1) / 2;
    if (centre.x - h < -32768 || centre.x + pen - h > 32767 || centre.y - h < -32768 ||
        centre.y + pen - h > 32767) {
        StampByPixels(context, centre, pen, colour, track, min, max);
        return;
    }
    uint8_t* pixels = context.frames[context.current_frame].pixels;
    for (int r = 0; r < rows.count; ++r) {
        const int y = centre.y + rows.dy[r];
        if (y < 0 || y >= context.height) continue;
        const int x0 = std::max(centre.x + rows.x0[r], 0);
        const int x1 = std::min(centre.x + rows.x1[r], context.stride - 1);
        if (x0 > x1) continue;
        PaintRow(pixels, context.stride, y, x0, x1, colour, context.bits_per_pixel);
        if (track) {
            GrowBox({static_cast<int16_t>(x0), static_cast<int16_t>(y)}, min, max);
            GrowBox({static_cast<int16_t>(x1), static_cast<int16_t>(y)}, min, max);
        }
    }
}

// The work units of stamping the points with a pen of width pen, moved by (offset, offset): each
// point, and each row and position of its stamp that falls on a surface row and column range.
uint64_t StampWork(const RenderContext& context, const Point* points, int count, int pen,
                   int offset) {
    const int w = pen > 1 ? pen : 1;
    const int h = (w - 1) / 2;
    uint64_t rows = 0;
    for (int i = 0; i < count; ++i) {
        const int x0 = points[i].x + offset - h;
        const int y0 = points[i].y + offset - h;
        if (x0 + w <= 0 || x0 >= context.stride) continue;
        const int top = std::max(y0, 0);
        const int bottom = std::min(y0 + w, context.height);
        if (top < bottom) rows += static_cast<uint64_t>(bottom - top);
    }
    return kStampPointWork * static_cast<uint64_t>(count > 0 ? count : 0) +
           (kStampRowWork + kStampWork * static_cast<uint64_t>(w)) * rows;
}

}  // namespace

Point* ScratchPoints() { return scratch_points; }

uint8_t& TrackDirtyRect() { return track_dirty_rect; }

void DrawPointList(RenderContext& context, ElementStyle& style, const Point* points, int count) {
    const int pen = LineWidth(context.options, static_cast<uint8_t>(style.width_class));
    Point min = {static_cast<int16_t>(context.stride), static_cast<int16_t>(context.height)};
    Point max = {0, 0};
    FrameSlot& slot = context.frames[context.current_frame];
    const bool track = TrackDirtyRect() != 0;

    // The shadow pass paints only the shadows.
    const bool shadow_pass = context.shadow_pass & 1;
    if (!shadow_pass || style.shadow) {
        const uint64_t fill = style.filled ? FillWork(context, points, count) : 0;
        if (!ChargeWork(kPaintWork + StampWork(context, points, count, pen, shadow_pass ? 2 * pen : 0) +
                        fill)) {
            return;
        }
    }

    int offset = 0;
    int colour = style.colour;
    if (shadow_pass) {
        // The shadow pass paints nothing but shadows, offset down and right by twice the pen.
        if (!style.shadow) {
            count = 0;
        } else {
            offset = 2 * pen;
            colour = ShadowColour;
            if (style.filled) {
                style.fill_colour = ShadowColour;
                FillOutline(context, style, points, count, offset, offset);
            }
        }
    } else {
        // The fill goes first so that the outline's stamps cover its edge.
        if (style.filled) FillOutline(context, style, points, count, 0, 0);
        if (style.width_class == 0) style.colour = style.fill_colour;
        colour = style.colour;
    }
    const bool by_pixels = StraightforwardPaths() != 0;
    const PenRows rows = by_pixels ? PenRows{} : MakePenRows(pen);
    for (int i = 0; i < count; ++i) {
        const Point centre = {static_cast<int16_t>(points[i].x + offset),
                              static_cast<int16_t>(points[i].y + offset)};
        if (by_pixels) StampByPixels(context, centre, pen, colour, track, min, max);
        else StampByRows(context, rows, centre, pen, colour, track, min, max);
    }
    // Merged even when nothing was painted: an untracked rectangle then comes out inverted.
    if (track) MergeDirtyRect(slot.dirty, min, max);
}

}  // namespace kova
