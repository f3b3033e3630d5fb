#include "raster/shapes.h"

#include <cstring>

#include "raster/bulge_arc.h"
#include "raster/line.h"
#include "raster/pixels.h"
#include "raster/point_list.h"
#include "raster/work_budget.h"

namespace kova {

namespace {

// TraceSolidLine of a segment between neighbouring rows, a to b as packed points (b's row is a's
// plus or minus one) whose horizontal extent is dx, with its charge added to work instead of made.
// The walk moves along the row and its error reaches zero halfway, at half the row's extent
// rounded up, where it steps once to the other row; at an extent of one or none the two ends are
// all.
[[gnu::always_inline]] inline int TraceRowStep(uint32_t a, uint32_t b, int32_t dx, Point* out,
                                               int room, uint64_t& work) {
    if (room <= 0) return 0;
    const int32_t adx = dx < 0 ? -dx : dx;
    if (adx <= 1) {
        work += kTraceWork + 2 * kTraceStepWork;
        std::memcpy(out, &a, sizeof a);
        if (room == 1) return 1;
        std::memcpy(out + 1, &b, sizeof b);
        return 2;
    }
    work += kTraceWork + kTraceStepWork * (static_cast<uint64_t>(adx) + 1);
    const int32_t n = adx < room ? adx + 1 : room;
    const int32_t half = (adx + 1) / 2;
    // Only the low 16 bits of x stay; the rows' fields are the high 16 bits of the ends.
    const uint32_t sx = dx > 0 ? 1u : ~0u;
    uint32_t x = a;
    int32_t i = 0;
    for (; i < n && i < half; ++i, x += sx) StorePoint(out + i, x, a >> 16);
    for (; i < n; ++i, x += sx) StorePoint(out + i, x, b >> 16);
    return n;
}

// The horizontal extent from a to b, packed points, as their 16-bit x fields give it.
[[gnu::always_inline]] inline int32_t PackedExtent(uint32_t a, uint32_t b) {
    return static_cast<int16_t>(b) - static_cast<int16_t>(a);
}

// Stores a and b, the whole of TraceRowStep from a to b at a horizontal extent of one or none.
[[gnu::always_inline]] inline void StorePointPair(Point* out, uint32_t a, uint32_t b) {
    const uint64_t both = a | static_cast<uint64_t>(b) << 32;
    std::memcpy(out, &both, sizeof both);
}

// NextEllipseRow, with one division where the turn's sine is 0: t is then a zero, so -t - root is
// -(root - t) and the left offset is the right one negated (the rounding is symmetric within the
// int32 range; beyond it, and for NaN, the left offset is rounded by itself).
[[gnu::always_inline]] inline void NextEllipseRowOnce(const EllipseRows& r, double& v, int32_t& left,
                                                      int32_t& right) {
    double t, root;
    StepEllipseRow(r, v, t, root);
    if (t == 0) {
        const double x = root / r.q;
        right = RoundHalfAway(x);
        left = std::fabs(x) < 2147483647.0 ? -right : RoundHalfAway(-x);
        return;
    }
    left = RoundHalfAway((-t - root) / r.q);
    right = RoundHalfAway((root - t) / r.q);
}

// The outline segment by segment, each charged by itself.
int TraceEllipseBySegments(const RenderContext& context, const ShapeRecord& shape, int32_t surface_height, Point* out,
                           int room) {
    int used = 0;
    ForEachEllipseSegment(context, shape, surface_height, [&](Point a, Point b) {
        used += TraceSolidLine(context, a, b, out + used, room - used);
    });
    return used;
}

}  // namespace

int TraceSolidEllipse(const RenderContext& context, const ShapeRecord& shape, int32_t surface_height, Point* out, int room) {
    const EllipseRows r = StartEllipseRows(shape, surface_height, false);
    // Every segment joins neighbouring rows unless a row wraps around the 16-bit coordinates.
    if (r.cy + static_cast<int64_t>(r.n) > INT16_MAX || r.cy - static_cast<int64_t>(r.n) < INT16_MIN) {
        return TraceEllipseBySegments(context, shape, surface_height, out, room);
    }
    if (r.n <= 0) return 0;
    uint64_t work = kEllipseRowWork * static_cast<uint64_t>(r.n);
    const auto at = [](int32_t x, int32_t y) {
        return PackedPoint(static_cast<uint32_t>(x), static_cast<uint32_t>(y));
    };
    double v = r.e;
    // The ends of the previous row's four segments (left, right and their mirror images), where
    // this row's start.
    uint32_t ends[4] = {at(r.cx + r.x0, r.cy + r.n), at(r.cx + r.x0, r.cy + r.n),
                        at(r.cx - r.x0, r.cy - r.n), at(r.cx - r.x0, r.cy - r.n)};
    int used = 0;
    // Once the list is full no segment stores or charges anything more.
    for (int32_t k = r.n - 1; k >= 0 && used < room; --k) {
        int32_t left;
        int32_t right;
        NextEllipseRowOnce(r, v, left, right);
        const uint32_t next[4] = {at(r.cx + left, r.cy + k), at(r.cx + right, r.cy + k),
                                  at(r.cx - left, r.cy - k), at(r.cx - right, r.cy - k)};
        int32_t dx[4];
        // The squares of the extents, in 32 bits as none exceeds 0xFFFF: at most 1 where every
        // extent is one or none, and then each segment stores its two ends.
        uint32_t squares = 0;
        for (int j = 0; j < 4; ++j) {
            dx[j] = PackedExtent(ends[j], next[j]);
            squares |= static_cast<uint32_t>(dx[j]) * static_cast<uint32_t>(dx[j]);
        }
        if (squares <= 1 && room - used >= 8) {
            for (int j = 0; j < 4; ++j) StorePointPair(out + used + 2 * j, ends[j], next[j]);
            used += 8;
            work += 4 * (kTraceWork + 2 * kTraceStepWork);
        } else {
            for (int j = 0; j < 4; ++j) {
                used += TraceRowStep(ends[j], next[j], dx[j], out + used, room - used, work);
            }
        }
        for (int j = 0; j < 4; ++j) ends[j] = next[j];
    }
    // One charge for the whole outline is the same as its pieces one by one when all of them
    // fit; otherwise the pieces are charged again one by one, which charges those that fit.
    if (ChargeWorkIfAllFit(context, work)) return used;
    return TraceEllipseBySegments(context, shape, surface_height, out, room);
}

namespace {

// One straight piece of an outline: the solid trace inlined, or the patterned one.
[[gnu::always_inline]] inline int TraceOutlineLine(RenderContext& context,
                                                   const ElementStyle& style,
                                                   const DashPattern& pattern, bool solid, Point a,
                                                   Point b, Point* out, int room, int& dashPhase) {
    if (solid) return TraceSolidLine(context, a, b, out, room);
    return TracePatternedLine(context, style, pattern, a, b, out, room, dashPhase);
}

// The list a circle's or ellipse's outline is collected in, and its room. A dotted line draws each
// dot as a Circle while its own outline is being collected in the shared list, so a circle that
// DotListHolds uses the state's dot list, which its outline never fills; every other circle or
// ellipse uses the shared list. Those are drawn by the walk, when no outline is being collected,
// or are dots whose outline wraps around the 16-bit coordinates, drawn while a dotted outline is
// traced: a dotted outline collects nothing (it draws its dots instead), so the shared list holds
// nothing of it then, as the dot list holds nothing of a small dotted circle whose dots it serves.
// Both are kept off the stack, which the address sanitizer would mark and clear at every call.
struct EllipseList {
    Point* points;
    int room;
};

EllipseList EllipseListOf(const RenderContext& context, const ShapeRecord& shape) {
    if (DotListHolds(shape, context.height)) return {context.state->dot_points, kDotOutlineCapacity};
    return {ScratchPoints(context), ScratchPointCapacity};
}

// A patterned outline: a dotted one draws each dot as a Circle meanwhile.
void DrawPatternedEllipse(RenderContext& context, const DrawingElement& shape, ElementStyle& style,
                          const DashPattern& pattern) {
    const EllipseList list = EllipseListOf(context, shape.shape);
    int used = 0;
    int dashPhase = 0;
    ForEachEllipseSegment(context, shape.shape, context.height, [&](Point a, Point b)
                                                           __attribute__((always_inline)) {
        used += TracePatternedLine(context, style, pattern, a, b, list.points + used,
                                   list.room - used, dashPhase);
    });
    DrawPointList(context, style, list.points, used);
}

}  // namespace

int DrawEllipseShape(RenderContext& context, const DrawingElement& shape, ElementStyle& style) {
    const DashPattern pattern = LinePattern(context, style);
    if (!TracedSolid(context, style, pattern)) {
        DrawPatternedEllipse(context, shape, style, pattern);
        return 0;
    }
    // A solid outline draws nothing while it is traced.
    const EllipseList list = EllipseListOf(context, shape.shape);
    const int used = TraceSolidEllipse(context, shape.shape, context.height, list.points, list.room);
    DrawPointList(context, style, list.points, used);
    return 0;
}

namespace {

// A solid filled outline draws nothing while it is traced, so its sides are charged at once where
// the budget has room for all of them, and one by one otherwise, which charges those that fit.
// Side i runs from ends[step * i] to ends[step * i + 1].
template <class Ends>
void DrawSolidFilledSides(RenderContext& context, ElementStyle& style, const Ends& ends,
                          int sides, int step) {
    Point* scratch = ScratchPoints(context);
    uint64_t work = 0;
    int used = 0;
    Point from = ends[0];
    for (int i = 0; i < sides; ++i) {
        const Point to = ends[step * i + 1];
        used += TraceSolidLineAdding(from, to, scratch + used, ScratchPointCapacity - used, work);
        // Where each end is listed once (step 1), the next side starts where this one ends.
        if (i + 1 < sides) from = step == 1 ? to : ends[step * (i + 1)];
    }
    if (!ChargeWorkIfAllFit(context, work)) {
        used = 0;
        for (int i = 0; i < sides; ++i) {
            used += TraceSolidLine(context, ends[step * i], ends[step * i + 1], scratch + used,
                                   ScratchPointCapacity - used);
        }
    }
    DrawPointList(context, style, scratch, used);
}

}  // namespace

int DrawRectangleShape(RenderContext& context, const DrawingElement& shape, ElementStyle& style) {
    const RectangleOutline outline = MakeRectangleOutline(
        shape.shape, context.height, Straightforward(context) ? nullptr : &context.state->rectangle);
    const Point* p = outline.points;
    const DashPattern pattern = LinePattern(context, style);
    const bool solid = TracedSolid(context, style, pattern);
    if (solid && style.filled && !shape.shape.rounded) {
        DrawSolidFilledSides(context, style, p, 4, 2);
        return 0;
    }
    Point* scratch = ScratchPoints(context);
    int used = 0;
    int dashPhase = 0;
    for (int i = 0; i < 4; ++i) {
        // An unfilled outline is painted side by side, each edge with the corner after it.
        if (!style.filled) used = 0;
        used += TraceOutlineLine(context, style, pattern, solid, p[2 * i], p[2 * i + 1],
                                 scratch + used, ScratchPointCapacity - used, dashPhase);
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
    DecoderState& state = *context.state;
    const PolygonVertices vertices = StartPolygonVertices(
        shape.shape, context.height, star, Straightforward(context) ? nullptr : &state.polygon);
    const int count = vertices.count;
    if (!ChargeWork(context, kVertexWork * static_cast<uint64_t>(count))) return 0;
    const DashPattern pattern = LinePattern(context, style);
    const bool solid = TracedSolid(context, style, pattern);
    if (solid && style.filled) {
        DrawSolidFilledSides(context, style, vertices, count - 1, 1);
        return 0;
    }
    Point* scratch = ScratchPoints(context);
    int used = 0;
    int dashPhase = 0;
    Point from = count > 0 ? vertices[0] : Point{};
    for (int i = 0; i + 1 < count; ++i) {
        if (!style.filled) used = 0;
        const Point to = vertices[i + 1];
        used += TraceOutlineLine(context, style, pattern, solid, from, to, scratch + used,
                                 ScratchPointCapacity - used, dashPhase);
        if (!style.filled) DrawPointList(context, style, scratch, used);
        from = to;
    }
    if (style.filled) DrawPointList(context, style, scratch, used);
    return 0;
}

}  // namespace kova
