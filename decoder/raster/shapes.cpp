#include "raster/shapes.h"

#include "raster/bulge_arc.h"
#include "raster/line.h"
#include "raster/pixels.h"
#include "raster/point_list.h"
#include "raster/work_budget.h"

namespace kova {

int DrawEllipseShape(RenderContext& context, const DrawingElement& shape, ElementStyle& style) {
    Point list[ScratchPointCapacity];  // the outline, collected apart from the shared list
    int used = 0;
    int dashPhase = 0;
    const DashPattern pattern = LinePattern(context, style);
    // A solid outline's segments, a few pixels each, are traced inline, four to a row.
    const bool solid = pattern.on == 1 && pattern.off == 0 && style.line_type != 2 &&
                       !StraightforwardPaths();
    ForEachEllipseSegment(shape.shape, context.height, [&](Point a, Point b)
                                                           __attribute__((always_inline)) {
        const int room = ScratchPointCapacity - used;
        used += solid ? TraceSolidLine(a, b, list + used, room)
                      : TracePatternedLine(context, style, pattern, a, b, list + used, room,
                                           dashPhase);
    });
    DrawPointList(context, style, list, used);
    return 0;
}

int DrawRectangleShape(RenderContext& context, const DrawingElement& shape, ElementStyle& style) {
    const RectangleOutline outline = MakeRectangleOutline(shape.shape, context.height);
    const Point* p = outline.points;
    Point* scratch = ScratchPoints();
    int used = 0;
    int dashPhase = 0;
    for (int i = 0; i < 4; ++i) {
        // An unfilled outline is painted side by side, each edge with the corner after it.
        if (!style.filled) used = 0;
        used += TraceLine(context, style, p[2 * i], p[2 * i + 1], scratch + used,
                          ScratchPointCapacity - used, dashPhase);
        if (shape.shape.rounded) {
            used += TraceBulgeArc(context, style, p[2 * i + 1], p[2 * i + 2], CornerBulge,
                                  scratch + used, ScratchPointCapacity - used, dashPhase);
        }
        if (!style.filled) DrawPointList(context, style, scratch, used);
    }
    if (style.filled) DrawPointList(context, style, scratch, used);
    return 0;
}

int DrawPolygonShape(RenderContext& context, const DrawingElement& shape, ElementStyle& style,
                     uint8_t star) {
    Point vertices[PolygonOutlineCapacity];
    const int count = MakePolygonOutline(shape.shape, context.height, star, vertices);
    if (!ChargeWork(kVertexWork * static_cast<uint64_t>(count))) return 0;
    Point* scratch = ScratchPoints();
    int used = 0;
    int dashPhase = 0;
    for (int i = 0; i + 1 < count; ++i) {
        if (!style.filled) used = 0;
        used += TraceLine(context, style, vertices[i], vertices[i + 1], scratch + used,
                          ScratchPointCapacity - used, dashPhase);
        if (!style.filled) DrawPointList(context, style, scratch, used);
    }
    if (style.filled) DrawPointList(context, style, scratch, used);
    return 0;
}

}  // namespace kova
