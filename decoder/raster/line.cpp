#include "raster/line.h"

#include <algorithm>
#include <cstdlib>

#include "raster/element_drawer.h"
#include "raster/line_width.h"
#include "raster/pixels.h"
#include "raster/work_budget.h"

namespace kova {

DashPattern LinePattern(const RenderContext& context, const ElementStyle& style) {
    switch (style.line_type) {
    case 1:
        return {static_cast<uint8_t>(context.options->dash_on),
                static_cast<uint8_t>(context.options->dash_off)};
    case 2: {
        const int pen = LineWidth(context.options, static_cast<uint8_t>(style.width_class));
        return {1, static_cast<uint8_t>(3 * pen)};
    }
    default:
        return {1, 0};
    }
}

void DrawLineDot(RenderContext& context, const ElementStyle& style, Point p) {
    const int pen = LineWidth(context.options, static_cast<uint8_t>(style.width_class));
    // The dot is an ordinary element, so the dispatcher gives it the style, shadow and
    // drawing rules of any Circle: colour 0, width class 0, filled in the line's colour. The
    // dispatcher only reads it, so one record of the state serves every dot, its other fields
    // zero, instead of a record cleared on the stack for each.
    DrawingElement& dot = context.state->dot;
    dot.kind = ElementKind::Shape;
    dot.filled = 1;
    dot.fill_colour = static_cast<uint8_t>(style.colour);
    dot.shape.shape_type = ShapeType::Circle;
    dot.shape.x = p.x;
    dot.shape.y = static_cast<int16_t>(context.height - 1 - p.y);
    dot.shape.diameter = static_cast<uint8_t>(2 * pen);
    DrawThroughDispatcher(context, &dot);
}

namespace {

// Passes over the positions of a gap between dashes or dots at once: to the end of the pattern's
// period or of the line, whichever comes first.
[[gnu::always_inline]] inline void SkipDashGap(LineWalk& w, int32_t period, int32_t& phase,
                                               int32_t& left) {
    const int32_t run = period - phase < left ? period - phase : left;
    SkipLineWalk(w, run);
    phase += run;
    left -= run;
}

// The patterned trace of positions 0 .. major by runs: a run of stored positions while the phase
// is below on, a run of passed-over ones after it. The phase must lie in 0 .. on + off - 1; the
// positions, the count and the phase left are those of the position-by-position loop.
[[gnu::always_inline]] inline int TraceLineRuns(LineWalk& w, int32_t major,
                                                const DashPattern& pattern, Point* out, int room,
                                                int& dashPhase) {
    const int32_t on = pattern.on;  // read once: each read of memory is checked
    const int32_t period = on + pattern.off;
    int32_t left = major + 1;  // positions still to walk
    if (period == on) {
        // Every position is stored: one run to the end of the line or of the list.
        const int32_t n = left < room ? left : room;
        StoreLineRun(w, out, n);
        dashPhase = (dashPhase + (n == room ? n - 1 : n)) % period;
        return n;
    }
    int count = 0;
    int32_t phase = dashPhase;
    while (left > 0) {
        if (phase < on) {
            // Plain comparisons: a list of three would be an array on the stack.
            int32_t run = on - phase;
            if (left < run) run = left;
            if (room - count < run) run = room - count;
            StoreLineRun(w, out + count, run);
            count += run;
            if (count == room) {
                // The loop returns on the position that fills the list, before stepping its phase.
                dashPhase = phase + run - 1;
                return count;
            }
            phase += run;
            left -= run;
        } else {
            SkipDashGap(w, period, phase, left);
        }
        if (phase == period) phase = 0;
    }
    dashPhase = phase;
    return count;
}

// The dotted trace of positions 0 .. major: a dot at each position whose phase is below on, the
// positions between dots passed over at once. The phase must lie in 0 .. on + off - 1; the dots
// and the phase left are those of the position-by-position loop.
// It starts the walk itself, so that its caller keeps no copy of the walk on the stack.
void DotLineRuns(RenderContext& context, const ElementStyle& style, Point a, Point b,
                 const DashPattern& pattern, int& dashPhase) {
    int32_t major;
    LineWalk w = StartLineWalk(a, b, major);
    const int32_t period = pattern.on + pattern.off;
    int32_t left = major + 1;  // positions still to walk
    int32_t phase = dashPhase;
    while (left > 0) {
        if (phase < pattern.on) {
            DrawLineDot(context, style, {static_cast<int16_t>(w.x), static_cast<int16_t>(w.y)});
            if (FrameWorkSpent(context)) {
                dashPhase = phase;
                return;
            }
            StepLineWalk(w);
            phase += 1;
            left -= 1;
        } else {
            SkipDashGap(w, period, phase, left);
        }
        if (phase == period) phase = 0;
    }
    dashPhase = phase;
}

}  // namespace

int TraceLine(RenderContext& context, const ElementStyle& style, Point a, Point b, Point* out,
              int room, int& dashPhase) {
    return TracePatternedLine(context, style, LinePattern(context, style), a, b, out, room,
                              dashPhase);
}

int TracePatternedLine(RenderContext& context, const ElementStyle& style,
                       const DashPattern& pattern, Point a, Point b, Point* out, int room,
                       int& dashPhase) {
    const bool dotted = style.line_type == 2;
    const bool fast = !Straightforward(context);
    if (fast && !dotted && pattern.on == 1 && pattern.off == 0 && dashPhase == 0) {
        return TraceSolidLine(context, a, b, out, room);
    }
    if (!dotted && room <= 0) return 0;

    int32_t x = a.x;
    int32_t y = a.y;
    const int32_t dx = b.x - a.x;
    const int32_t dy = b.y - a.y;
    const int32_t adx = std::abs(dx);
    const int32_t ady = std::abs(dy);
    const bool x_major = adx >= ady;
    const int32_t major = x_major ? adx : ady;
    const int32_t sx = dx > 0 ? 1 : -1;
    const int32_t sy = dy > 0 ? 1 : -1;
    // Charged for every step, although a full list stops the walk early.
    if (!ChargeWork(context, kTraceWork + kTraceStepWork * (static_cast<uint64_t>(major) + 1))) return 0;

    if (fast && dashPhase >= 0 && dashPhase < pattern.on + pattern.off) {
        if (dotted) {
            DotLineRuns(context, style, a, b, pattern, dashPhase);
            return 0;
        }
        int32_t steps;
        LineWalk w = StartLineWalk(a, b, steps);
        return TraceLineRuns(w, steps, pattern, out, room, dashPhase);
    }

    // Starting the error at -major rounds the minor coordinate to the nearest pixel, an exact
    // half stepping forward.
    int32_t err = -major;
    int count = 0;
    for (int32_t i = 0; i <= major; ++i) {
        if (dashPhase < pattern.on) {
            const Point p{static_cast<int16_t>(x), static_cast<int16_t>(y)};
            if (dotted) {
                DrawLineDot(context, style, p);
                // Once the frame's budget is spent no further dot draws anything.
                if (FrameWorkSpent(context)) return 0;
            } else {
                out[count] = p;
                count += 1;
                if (count == room) return count;
            }
        }
        StepDashPhase(pattern, dashPhase);
        if (x_major) {
            x += sx;
            err += 2 * ady;
            if (err >= 0) {
                y += sy;
                err -= 2 * adx;
            }
        } else {
            y += sy;
            err += 2 * adx;
            if (err >= 0) {
                x += sx;
                err -= 2 * ady;
            }
        }
    }
    return count;
}

}  // namespace kova
