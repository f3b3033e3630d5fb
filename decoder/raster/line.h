// Straight segments traced into point lists, with the solid, dashed and dotted patterns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "decoder.h"
#include "raster/element_style.h"
#include "raster/pixels.h"
#include "raster/work_budget.h"

namespace kova {

// Pixels on and off of a line type's pattern. A position is emitted while the running phase is
// below on; the phase returns to 0 when it reaches on + off.
struct DashPattern {
    int on;
    int off;
};

DashPattern LinePattern(const RenderContext& context, const ElementStyle& style);

// Whether lines of this style and pattern are traced by TraceSolidLine, inlined by their callers:
// solid and not dotted, outside the straightforward paths.
inline bool TracedSolid(const RenderContext& context, const ElementStyle& style, const DashPattern& pattern) {
    return pattern.on == 1 && pattern.off == 0 && style.line_type != 2 && !Straightforward(context);
}

// Advances the running phase by one position of the pattern.
inline void StepDashPhase(const DashPattern& pattern, int& dashPhase) {
    dashPhase += 1;
    if (dashPhase == pattern.on + pattern.off) dashPhase = 0;
}

// Draws one dot of a dotted line at screen position p: a filled Circle element of diameter
// 2 * pen in the line's colour, handed to the element dispatcher.
void DrawLineDot(RenderContext& context, const ElementStyle& style, Point p);

// Traces a to b (both included) and stores at most room positions at out; returns how many it
// stored. Dotted lines store nothing and draw their dots instead. dashPhase runs on across the
// segments of one element.
int TraceLine(RenderContext& context, const ElementStyle& style, Point a, Point b, Point* out,
              int room, int& dashPhase);

// TraceLine with the style's pattern looked up once by the caller, for the many segments of one
// outline.
int TracePatternedLine(RenderContext& context, const ElementStyle& style,
                       const DashPattern& pattern, Point a, Point b, Point* out, int room,
                       int& dashPhase);

// The walk of a line by Bresenham's rule: each step moves one pixel along the major axis and, once
// the error turns non-negative, one along the minor axis too. Starting the error at -major rounds
// the minor coordinate to the nearest pixel, an exact half stepping forward. The helpers are
// always inlined, so that the walk stays in registers in every build (instrumented builds inline
// less).
struct LineWalk {
    int32_t x;
    int32_t y;
    int32_t err;
    int32_t major_x;  // the step along the major axis
    int32_t major_y;
    int32_t minor_x;  // the extra step along the minor axis
    int32_t minor_y;
    int32_t gain;     // twice the minor extent, added every step
    int32_t loss;     // twice the major extent, taken back at every minor step
};

// The walk from a to b, which it reaches after major steps.
[[gnu::always_inline]] inline LineWalk StartLineWalk(Point a, Point b, int32_t& major) {
    const int32_t dx = b.x - a.x;
    const int32_t dy = b.y - a.y;
    const int32_t adx = dx < 0 ? -dx : dx;
    const int32_t ady = dy < 0 ? -dy : dy;
    const int32_t sx = dx > 0 ? 1 : -1;
    const int32_t sy = dy > 0 ? 1 : -1;
    const bool x_major = adx >= ady;
    major = x_major ? adx : ady;
    return {a.x,
            a.y,
            -major,
            x_major ? sx : 0,
            x_major ? 0 : sy,
            x_major ? 0 : sx,
            x_major ? sy : 0,
            2 * (x_major ? ady : adx),
            2 * major};
}

[[gnu::always_inline]] inline void StepLineWalk(LineWalk& w) {
    w.x += w.major_x;
    w.y += w.major_y;
    w.err += w.gain;
    if (w.err >= 0) {
        w.x += w.minor_x;
        w.y += w.minor_y;
        w.err -= w.loss;
    }
}

// A position as the word of a Point's two 16-bit fields (x first, little-endian), so that it is
// stored by one write rather than two; each coordinate keeps its low 16 bits.
static_assert(sizeof(Point) == 4 && offsetof(Point, x) == 0 && offsetof(Point, y) == 2);
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__);
[[gnu::always_inline]] inline uint32_t PackedPoint(uint32_t x, uint32_t y) {
    return (x & 0xFFFFu) | (y << 16);
}

[[gnu::always_inline]] inline void StorePoint(Point* at, uint32_t x, uint32_t y) {
    const uint32_t word = PackedPoint(x, y);
    std::memcpy(at, &word, sizeof word);
}

// The walk in unsigned arithmetic, which instrumented builds need not check for overflow; its
// coordinates are those of the signed walk modulo 2^32, and so the same, as the signed walk never
// overflows. The error is kept raised by loss, in 0 .. loss - 1 (0 for a walk of no steps), so
// that it is never below 0.
struct UnsignedLineWalk {
    uint32_t x;
    uint32_t y;
    uint32_t raised_err;
    uint32_t major_x;
    uint32_t major_y;
    uint32_t minor_x;
    uint32_t minor_y;
    uint32_t gain;
    uint32_t loss;
};

[[gnu::always_inline]] inline void StepUnsignedLineWalk(UnsignedLineWalk& w) {
    w.x += w.major_x;
    w.y += w.major_y;
    w.raised_err += w.gain;
    if (w.raised_err >= w.loss) {
        w.x += w.minor_x;
        w.y += w.minor_y;
        w.raised_err -= w.loss;
    }
}

// The walk as its unsigned form, and back.
[[gnu::always_inline]] inline UnsignedLineWalk ToUnsignedLineWalk(const LineWalk& w) {
    return {static_cast<uint32_t>(w.x),       static_cast<uint32_t>(w.y),
            static_cast<uint32_t>(w.err + w.loss),
            static_cast<uint32_t>(w.major_x), static_cast<uint32_t>(w.major_y),
            static_cast<uint32_t>(w.minor_x), static_cast<uint32_t>(w.minor_y),
            static_cast<uint32_t>(w.gain),    static_cast<uint32_t>(w.loss)};
}

[[gnu::always_inline]] inline void FromUnsignedLineWalk(const UnsignedLineWalk& u, LineWalk& w) {
    w.x = static_cast<int32_t>(u.x);
    w.y = static_cast<int32_t>(u.y);
    w.err = static_cast<int32_t>(u.raised_err) - w.loss;
}

// Runs up to this long are skipped step by step, which costs less than a division.
constexpr int32_t kShortLineSkip = 8;

// Moves the walk on by n steps at once. Between steps the error stays in -loss .. -1 (it gains at
// most loss a step and loses loss at each minor step), so the minor steps of n steps are those
// that bring the error gained back into that range.
[[gnu::always_inline]] inline void SkipLineWalk(LineWalk& w, int32_t n) {
    if (w.loss == 0 || n <= kShortLineSkip) {
        // A walk of no steps (a equals b) has no error range: it steps as ever, as short runs do.
        UnsignedLineWalk u = ToUnsignedLineWalk(w);
        for (int32_t i = 0; i < n; ++i) StepUnsignedLineWalk(u);
        FromUnsignedLineWalk(u, w);
        return;
    }
    const int64_t gained = static_cast<int64_t>(w.err) + static_cast<int64_t>(n) * w.gain;
    const auto minor = static_cast<int32_t>((gained + w.loss) / w.loss);
    w.x += n * w.major_x + minor * w.minor_x;
    w.y += n * w.major_y + minor * w.minor_y;
    w.err = static_cast<int32_t>(gained - static_cast<int64_t>(minor) * w.loss);
}

// Whether the walk's x field stays within 0 .. 0xFFFF for its next n steps (x moves by at most one
// a step, towards the sign of its step, and not at all where x is the minor axis and gains
// nothing), so that stepping the packed word never carries between the fields; and n is below
// 0x8000, so that y's field tells its change by its low 16 bits.
[[gnu::always_inline]] inline bool PackedRunFits(const UnsignedLineWalk& w, int32_t n) {
    const uint32_t low = w.x & 0xFFFFu;
    const auto steps = static_cast<uint32_t>(n);
    if (steps >= 0x8000u) return false;
    if (w.major_x == 0 && w.gain == 0) return true;
    return (w.major_x | w.minor_x) == 1u ? low + steps <= 0xFFFFu : low >= steps;
}

// StoreLineRun on the packed word: each step adds the packed major step and, at a minor step,
// the packed minor one, the sums of the steps' fields modulo 2^32. PackedRunFits must hold.
[[gnu::always_inline]] inline void StorePackedLineRun(UnsignedLineWalk& w, Point* out, int32_t n) {
    const uint32_t start = PackedPoint(w.x, w.y);
    const uint32_t major = w.major_x + (w.major_y << 16);
    const uint32_t minor = w.minor_x + (w.minor_y << 16);
    const uint32_t gain = w.gain;
    const uint32_t loss = w.loss;
    uint32_t err = w.raised_err;
    uint32_t p = start;
    const auto step = [&]() __attribute__((always_inline)) {
        p += major;
        err += gain;
        if (err >= loss) {
            p += minor;
            err -= loss;
        }
    };
    int32_t i = 0;
    for (; i + 2 <= n; i += 2) {
        const uint64_t first = p;
        step();
        const uint64_t both = first | static_cast<uint64_t>(p) << 32;
        step();
        std::memcpy(out + i, &both, sizeof both);
    }
    if (i < n) {
        std::memcpy(out + i, &p, sizeof p);
        step();
    }
    // The fields' changes: x's never wrapped, y's is below 0x8000 either way.
    w.x += (p & 0xFFFFu) - (start & 0xFFFFu);
    w.y += static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>((p >> 16) - (start >> 16))));
    w.raised_err = err;
}

// Stores the next n positions of the walk at out, stepping after each; two positions a write.
[[gnu::always_inline]] inline void StoreLineRun(LineWalk& walk, Point* out, int32_t n) {
    // A local copy, kept in registers wherever the caller's walk lives.
    UnsignedLineWalk w = ToUnsignedLineWalk(walk);
    if (PackedRunFits(w, n)) {
        StorePackedLineRun(w, out, n);
        FromUnsignedLineWalk(w, walk);
        return;
    }
    int32_t i = 0;
    for (; i + 2 <= n; i += 2) {
        const uint64_t first = PackedPoint(w.x, w.y);
        StepUnsignedLineWalk(w);
        const uint64_t both = first | static_cast<uint64_t>(PackedPoint(w.x, w.y)) << 32;
        StepUnsignedLineWalk(w);
        std::memcpy(out + i, &both, sizeof both);
    }
    if (i < n) {
        StorePoint(out + i, w.x, w.y);
        StepUnsignedLineWalk(w);
    }
    FromUnsignedLineWalk(w, walk);
}

// Stores the first n positions of the walk from a to b, which ends after major steps. A walk of
// at most one step visits its two ends alone.
[[gnu::always_inline]] inline void StoreSolidLine(LineWalk& w, Point a, Point b, int32_t major,
                                                  Point* out, int32_t n) {
    if (major > 1) {
        StoreLineRun(w, out, n);
        return;
    }
    StorePoint(out, static_cast<uint32_t>(a.x), static_cast<uint32_t>(a.y));
    if (n == 2) StorePoint(out + 1, static_cast<uint32_t>(b.x), static_cast<uint32_t>(b.y));
}

// What TraceLine stores and charges for a solid pattern at phase 0 (which it leaves at 0), inlined
// into callers that trace many short segments.
[[gnu::always_inline]] inline int TraceSolidLine(const RenderContext& context, Point a, Point b, Point* out, int room) {
    if (room <= 0) return 0;
    int32_t major;
    LineWalk w = StartLineWalk(a, b, major);
    if (!ChargeWork(context, kTraceWork + kTraceStepWork * (static_cast<uint64_t>(major) + 1))) return 0;
    const int32_t n = major < room ? major + 1 : room;
    StoreSolidLine(w, a, b, major, out, n);
    return n;
}

// What TraceSolidLine stores, with the charge it would make added to work instead.
[[gnu::always_inline]] inline int TraceSolidLineAdding(Point a, Point b, Point* out, int room,
                                                       uint64_t& work) {
    if (room <= 0) return 0;
    int32_t major;
    LineWalk w = StartLineWalk(a, b, major);
    work += kTraceWork + kTraceStepWork * (static_cast<uint64_t>(major) + 1);
    const int32_t n = major < room ? major + 1 : room;
    StoreSolidLine(w, a, b, major, out, n);
    return n;
}

}  // namespace kova
