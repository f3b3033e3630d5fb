// Strokes: straight and arc segments, filled outlines and arrow heads.
#include <utility>

#include "compose/renderers.h"
#include "raster/bulge_arc.h"
#include "raster/line.h"
#include "raster/line_width.h"
#include "raster/point_list.h"
#include "round_half_away.h"

namespace kova {
namespace {

// Element coordinates count rows from the bottom; the primitives count them from the top.
Point ToScreen(const RenderContext& context, Point p) {
    return {p.x, static_cast<int16_t>(context.height - 1 - p.y)};
}

bool SamePoint(Point a, Point b) { return a.x == b.x && a.y == b.y; }

// Traces one segment, a bulge arc where the segment's level differs from the neutral one.
int TraceSegment(RenderContext& context, const ElementStyle& style, const DashPattern& pattern,
                 bool solid, const StrokeRecord& stroke, int i, int neutral, Point* out, int room,
                 int& dashPhase) {
    const Point a = ToScreen(context, stroke.points[i]);
    const Point b = ToScreen(context, stroke.points[i + 1]);
    if (stroke.has_bulges && stroke.bulges[i] != neutral) {
        // Levels 0 and 2 * neutral give half circles to either side.
        const double level = stroke.bulges[i] - neutral;
        const float bulge = static_cast<float>(level / neutral * 0.5);
        return TraceBulgeArc(context, style, a, b, bulge, out, room, dashPhase);
    }
    if (solid) return TraceSolidLine(context, a, b, out, room);
    return TracePatternedLine(context, style, pattern, a, b, out, room, dashPhase);
}

// A filled triangle in the stroke colour, 4 * pen long and as wide, whose tip is the last point.
void DrawArrowHead(RenderContext& context, const StrokeRecord& stroke, ElementStyle& style,
                   const DashPattern& pattern, int pen, int& dashPhase) {
    const Point p = stroke.points[stroke.point_count - 1];
    const Point q = stroke.points[stroke.point_count - 2];
    const double k = 4 * pen / Distance(p.x, p.y, q.x, q.y);
    const double bx = p.x + k * (q.x - p.x);
    const double by = p.y + k * (q.y - p.y);
    const auto rounded = [](double x, double y) {
        return Point{static_cast<int16_t>(RoundHalfAway(x)),
                     static_cast<int16_t>(RoundHalfAway(y))};
    };
    const Point tip = ToScreen(context, p);
    const Point barb1 = ToScreen(context, rounded(bx + (p.y - by) / 2, by - (p.x - bx) / 2));
    const Point barb2 = ToScreen(context, rounded(bx - (p.y - by) / 2, by + (p.x - bx) / 2));
    Point* scratch = ScratchPoints(context);
    int used = 0;
    for (const auto& [from, to] : {std::pair{tip, barb1}, {barb1, barb2}, {barb2, tip}}) {
        used += TracePatternedLine(context, style, pattern, from, to, scratch + used,
                                   ScratchPointCapacity - used, dashPhase);
    }
    style.filled = 1;
    style.fill_colour = style.colour;
    DrawPointList(context, style, scratch, used);
}

}  // namespace

const DrawingElement* DrawStroke(RenderContext& context, const DrawingElement& copy,
                                 ElementStyle& style) {
    const StrokeRecord& stroke = copy.stroke;
    const int pen = LineWidth(context.options, static_cast<uint8_t>(style.width_class));
    if (style.line_type == 1) {
        context.options->dash_on = 5 * pen;
        context.options->dash_off = 3 * pen;
    }
    if (stroke.point_count <= 0) return copy.next;

    // The pattern is looked up once: nothing drawn while the stroke is traced changes it.
    const DashPattern pattern = LinePattern(context, style);
    const bool solid = TracedSolid(context, style, pattern);
    int dashPhase = 0;
    int used = 0;
    const int neutral = context.header->wide_bulges ? 15 : 7;
    Point* scratch = ScratchPoints(context);
    // A filled stroke's segments gather into one outline; otherwise each segment is painted by
    // itself, so it may use the whole list. One call of TraceSegment, which is then inlined.
    const bool gathered = style.filled != 0;
    for (int i = 0; i + 1 < stroke.point_count; ++i) {
        const int count = TraceSegment(context, style, pattern, solid, stroke, i, neutral,
                                       scratch + used, ScratchPointCapacity - used, dashPhase);
        if (gathered) used += count;
        else DrawPointList(context, style, scratch, count);
    }
    if (style.filled) {
        const Point first = stroke.points[0];
        const Point last = stroke.points[stroke.point_count - 1];
        if (!SamePoint(first, last)) {
            used += TracePatternedLine(context, style, pattern, ToScreen(context, last),
                                       ToScreen(context, first), scratch + used,
                                       ScratchPointCapacity - used, dashPhase);
        }
        DrawPointList(context, style, scratch, used);
    }
    // A head needs a direction: a last segment of some length.
    if (copy.line_type == 3 && stroke.point_count >= 2 &&
        !SamePoint(stroke.points[stroke.point_count - 1], stroke.points[stroke.point_count - 2])) {
        DrawArrowHead(context, stroke, style, pattern, pen, dashPhase);
    }
    return copy.next;
}

}  // namespace kova
