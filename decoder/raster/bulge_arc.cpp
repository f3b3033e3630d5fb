#include "raster/bulge_arc.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "raster/line.h"
#include "raster/pixels.h"
#include "raster/work_budget.h"
#include "round_half_away.h"

namespace kova {
namespace {

// Single-precision result of a sum formed in double precision.
float SingleSum(double x, double y) { return static_cast<float>(x + y); }

[[gnu::always_inline]] inline Point RoundedPoint(double x, double y) {
    return {static_cast<int16_t>(RoundHalfAway(x)), static_cast<int16_t>(RoundHalfAway(y))};
}

// Stores p while there is room; returns the new count.
int Append(Point* out, int count, int room, Point p) {
    if (count >= room) return count;
    out[count] = p;
    return count + 1;
}

// Beyond this radius single-precision steps of one pixel no longer move the walk.
constexpr double MaxWalkRadius = 8388608.0;

// The stretch of the arc in one quadrant, as offsets from the centre: the steep part of the
// quarter circle is judged by x, the flat part by y with some tolerance.
struct Stretch {
    double x_near;
    float x_far;
    double y_near;
    float y_far;
    uint8_t right;  // the quadrant lies right of the centre
    uint8_t down;   // and below it
};

Stretch MakeStretch(const QuadrantBounds& bounds, int q, float cx, float cy) {
    const auto from = [](float bound, float centre) {
        return std::fabs(static_cast<double>(bound) - centre);
    };
    Stretch s;
    s.x_near = from(bounds.x[2 * q + 1], cx);
    s.x_far = static_cast<float>(from(bounds.x[2 * q], cx));
    s.y_near = from(bounds.y[2 * q + 1], cy) - 0.15;
    s.y_far = static_cast<float>(from(bounds.y[2 * q], cy) + 0.27);
    s.right = q < 2;
    s.down = q == 1 || q == 2;
    return s;
}

// Whether the walk's offset (x, y), mirrored into the stretch's quadrant, lies on it.
bool OnStretch(const Stretch& s, float x, float y) {
    if (x < y) return s.x_near <= x && x <= s.x_far;
    return s.y_near <= y && y <= s.y_far;
}

// Moves the walk to the next position of the quarter circle: right, diagonally or down, by the
// sign of the error d. The tests and sums are taken in double and d is stored in single
// precision; x and y are stored as Position, single precision as the walk keeps them, or double
// where the fast path below holds them (there x + 1 and y - 1 are exact in single precision, so
// both give the same walk).
template <typename Position>
[[gnu::always_inline]] inline void StepCircleWalk(Position& x, Position& y, Position& d) {
    const double xd = x;
    const double yd = y;
    const double dd = d;
    enum { Right, Diagonal, Down } move;
    if (dd < 0) {
        move = 2 * (dd + yd) - 1 > 0 ? Diagonal : Right;
    } else if (dd == 0) {
        move = Diagonal;
    } else {
        move = 2 * (dd - xd) - 1 <= 0 ? Diagonal : Down;
    }
    switch (move) {
    case Right:
        x = static_cast<Position>(xd + 1);
        d = static_cast<float>(dd + (2 * static_cast<double>(x) + 1));
        break;
    case Diagonal:
        x = static_cast<Position>(xd + 1);
        y = static_cast<Position>(yd - 1);
        d = static_cast<float>(dd + 2 * (static_cast<double>(x) - y + 1));
        break;
    case Down:
        y = static_cast<Position>(yd - 1);
        d = static_cast<float>(dd + (1 - 2 * static_cast<double>(y)));
        break;
    }
}

// Stores the walk's position (x, y) mirrored into the stretch's quadrant.
[[gnu::always_inline]] inline Point MirroredPoint(const Stretch& s, float cx, float cy, double x,
                                                  double y) {
    const double px = s.right ? static_cast<double>(cx) + x : static_cast<double>(cx) - x;
    const double py = s.down ? static_cast<double>(cy) + y : static_cast<double>(cy) - y;
    return RoundedPoint(px, py);
}

// The walk of TraceCircleQuadrants for a solid pattern at phase 0, which stays 0, on the fast
// path (which stops looking once past every stretch), with at least one stretch, room for a
// point and a radius of at most MaxWalkRadius: the steep part (x < y), where the stretches are
// judged by x, then the flat part, where they are judged by y, as OnStretch judges them; each
// stops where that walk stops. Returns the number of points stored.
// The walk's x, y and d are held in double precision: x + 1 and y - 1 are exact in single
// precision, as x stays below 2^24, and y is the radius less a whole number, a multiple of the
// radius's last place, which is at most 1 below 2^23, so that y - 1 is one too while y is at
// least 0.5 or the radius at least 1. A y below 0.5 of a smaller radius steps below 0, rounded
// or not, which ends the walk. Only d is rounded to single precision, as in the walk itself.
int WalkSolidQuadrants(const Stretch* stretches, int active, double lowest_near, float r, float cx,
                       float cy, Point* out, int room) {
    double x = 0;
    double y = r;
    double d = static_cast<float>(2 * (1 - static_cast<double>(r)));
    int count = 0;
    while (y >= 0 && x < y) {
        for (int i = 0; i < active; ++i) {
            const Stretch& s = stretches[i];
            if (!(s.x_near <= x && x <= s.x_far)) continue;
            out[count] = MirroredPoint(s, cx, cy, x, y);
            count += 1;
            if (count == room) return count;
        }
        StepCircleWalk(x, y, d);
        if (x >= y && y < lowest_near) return count;
    }
    // From here on x >= y holds, as x only grows and y only shrinks.
    while (y >= 0) {
        for (int i = 0; i < active; ++i) {
            const Stretch& s = stretches[i];
            if (!(s.y_near <= y && y <= s.y_far)) continue;
            out[count] = MirroredPoint(s, cx, cy, x, y);
            count += 1;
            if (count == room) return count;
        }
        StepCircleWalk(x, y, d);
        if (y < lowest_near) return count;
    }
    return count;
}

}  // namespace

ArcCircle ArcCentre(Point a, Point b, float bulge) {
    const int32_t dx = b.x - a.x;
    const int32_t dy = b.y - a.y;
    // 64-bit, so that chords of wrapped coordinates cannot overflow the sum.
    const int64_t squares = static_cast<int64_t>(dx) * dx + static_cast<int64_t>(dy) * dy;
    const double l = std::sqrt(static_cast<double>(squares));
    const double h = std::fabs(static_cast<double>(bulge) * l);
    const double r = (4.0 * (h * h) + l * l) * 0.125 / h;

    double cx = (a.x + b.x) * 0.5;
    if (dy != 0) {
        const double t = std::abs(dy) * (r - h) / l;
        cx = (dy > 0 && bulge > 0) || (dy < 0 && bulge < 0) ? cx - t : cx + t;
    }
    double cy = (a.y + b.y) * 0.5;
    if (dx != 0) {
        const double t = std::abs(dx) * (r - h) / l;
        cy = (dx > 0 && bulge > 0) || (dx < 0 && bulge < 0) ? cy + t : cy - t;
    }
    return {static_cast<float>(cx), static_cast<float>(cy), static_cast<float>(r)};
}

QuadrantBounds ArcQuadrantBounds(Point a, Point b, float cx, float cy, float r, float bulge) {
    QuadrantBounds bounds{};
    std::fill(std::begin(bounds.y), std::end(bounds.y), -cy);
    std::fill(std::begin(bounds.x), std::end(bounds.x), -cx);
    const auto set = [&bounds](int q, float y_far, float y_near, float x_far, float x_near) {
        bounds.y[2 * q] = y_far;
        bounds.y[2 * q + 1] = y_near;
        bounds.x[2 * q] = x_far;
        bounds.x[2 * q + 1] = x_near;
        bounds.on_arc[q] = 1;
    };
    const float right_x = SingleSum(cx, r);
    const float left_x = SingleSum(cx, -static_cast<double>(r));
    const float bottom_y = SingleSum(cy, r);
    const float top_y = SingleSum(cy, -static_cast<double>(r));

    // A point on an axis counts for both sides of it.
    const bool both_right = a.x >= cx && b.x >= cx;
    const bool both_left = a.x <= cx && b.x <= cx;
    const bool both_up = a.y <= cy && b.y <= cy;
    const bool both_down = a.y >= cy && b.y >= cy;
    const float min_x = std::min(a.x, b.x), max_x = std::max(a.x, b.x);
    const float min_y = std::min(a.y, b.y), max_y = std::max(a.y, b.y);

    if (both_right && both_up) {
        set(0, min_y, max_y, max_x, min_x);
    } else if (both_left && both_up) {
        set(3, min_y, max_y, min_x, max_x);
    } else if (both_right && both_down) {
        set(1, max_y, min_y, max_x, min_x);
    } else if (both_left && both_down) {
        set(2, max_y, min_y, min_x, max_x);
    } else if (both_right || both_left) {
        // One point above the horizontal line, one below: the arc crosses it on one side.
        const Point up = a.y < b.y ? a : b;
        const Point down = a.y < b.y ? b : a;
        bool left = both_left;
        if (both_left && both_right) {
            left = !((a.y < b.y && bulge > 0) || (a.y > b.y && bulge < 0));
        }
        if (left) {
            set(2, down.y, cy, left_x, down.x);
            set(3, up.y, cy, left_x, up.x);
        } else {
            set(0, up.y, cy, right_x, up.x);
            set(1, down.y, cy, right_x, down.x);
        }
    } else {
        const Point rt = a.x > b.x ? a : b;
        const Point lf = a.x > b.x ? b : a;
        const bool opposite_rows = (a.y < cy && b.y > cy) || (a.y > cy && b.y < cy);
        if (!opposite_rows) {
            // Both above or both below: the arc crosses the vertical line.
            bool bottom = both_down;
            if (both_down && both_up) {
                bottom = !((a.x < b.x && bulge > 0) || (a.x > b.x && bulge < 0));
            }
            if (bottom) {
                set(1, bottom_y, rt.y, rt.x, cx);
                set(2, bottom_y, lf.y, lf.x, cx);
            } else {
                set(0, top_y, rt.y, rt.x, cx);
                set(3, top_y, lf.y, lf.x, cx);
            }
        } else if (rt.y < cy) {
            // Quadrants 0 and 2: the arc passes whole through quadrant 1 or 3.
            const Point p0 = rt;
            const Point p2 = lf;
            if ((a.x > b.x && bulge > 0) || (a.x < b.x && bulge < 0)) {
                set(0, p0.y, cy, right_x, p0.x);
                set(1, bottom_y, cy, right_x, cx);
                set(2, bottom_y, p2.y, p2.x, cx);
            } else {
                set(0, top_y, p0.y, p0.x, cx);
                set(3, top_y, cy, left_x, cx);
                set(2, p2.y, cy, left_x, p2.x);
            }
        } else {
            // Quadrants 1 and 3: the arc passes whole through quadrant 0 or 2.
            const Point p1 = rt;
            const Point p3 = lf;
            if ((a.x > b.x && bulge < 0) || (a.x < b.x && bulge > 0)) {
                set(0, top_y, cy, right_x, cx);
                set(1, p1.y, cy, right_x, p1.x);
                set(3, top_y, p3.y, p3.x, cx);
            } else {
                set(1, bottom_y, p1.y, p1.x, cx);
                set(2, bottom_y, cy, left_x, cx);
                set(3, p3.y, cy, left_x, p3.x);
            }
        }
    }
    return bounds;
}

int TraceCircleQuadrants(RenderContext& context, const ElementStyle& style, float r,
                         const QuadrantBounds& bounds, float cx, float cy, Point* out, int room,
                         int& dashPhase) {
    const DashPattern pattern = LinePattern(context, style);
    const bool dotted = style.line_type == 2;
    // The walk takes at most one step right and one down per pixel of the radius.
    if (!ChargeWork(context, kTraceWork + kWalkStepWork * (2 * static_cast<uint64_t>(r) + 2))) return 0;
    // The quadrants on the arc, in order. Once the walk is in the flat part (x >= y, which then
    // holds to its end, as x only grows and y only shrinks) and y is below every near bound, no
    // later position lies on the arc: the fast path stops looking there.
    const bool stop_early = !Straightforward(context);
    Stretch stretches[4];
    int active = 0;
    double lowest_near = 0;
    for (int q = 0; q < 4; ++q) {
        if (!bounds.on_arc[q]) continue;
        stretches[active] = MakeStretch(bounds, q, cx, cy);
        lowest_near = active == 0 ? stretches[active].y_near
                                  : std::min(lowest_near, stretches[active].y_near);
        active += 1;
    }
    // Without room nothing is stored and no dot is drawn.
    if (room <= 0) active = 0;
    if (stop_early && !dotted && pattern.on == 1 && pattern.off == 0 && dashPhase == 0 &&
        r <= MaxWalkRadius) {
        return active == 0 ? 0 : WalkSolidQuadrants(stretches, active, lowest_near, r, cx, cy, out, room);
    }
    float x = 0;
    float y = r;
    float d = static_cast<float>(2 * (1 - static_cast<double>(r)));
    int count = 0;
    int phase = dashPhase;  // kept in a register, stored back at the end
    while (y >= 0) {
        if (phase < pattern.on) {
            for (int i = 0; i < active; ++i) {
                const Stretch& s = stretches[i];
                if (!OnStretch(s, x, y)) continue;
                const double px = s.right ? static_cast<double>(cx) + x : static_cast<double>(cx) - x;
                const double py = s.down ? static_cast<double>(cy) + y : static_cast<double>(cy) - y;
                const Point p = RoundedPoint(px, py);
                if (dotted) {
                    DrawLineDot(context, style, p);
                    // Once the frame's budget is spent no further dot draws anything.
                    if (FrameWorkSpent(context)) {
                        dashPhase = phase;
                        return count;
                    }
                } else {
                    out[count] = p;
                    count += 1;
                    if (count == room) {
                        active = 0;
                        break;
                    }
                }
            }
        }
        StepDashPhase(pattern, phase);
        StepCircleWalk(x, y, d);
        if (stop_early && active > 0 && x >= y && y < lowest_near) active = 0;
        // With nothing left to store, only the phase still moves: a solid pattern's stays put.
        if (active == 0 && pattern.on == 1 && pattern.off == 0 && phase == 0) break;
    }
    dashPhase = phase;
    return count;
}

int TraceBulgeArc(RenderContext& context, const ElementStyle& style, Point a, Point b, float bulge,
                  Point* out, int room, int& dashPhase) {
    // The centre and the quadrant bounds, before any walk.
    if (!ChargeWork(context, kArcWork)) return 0;
    int n = 0;
    // Coincident end points have no circle: only they are kept.
    if (a.x == b.x && a.y == b.y) {
        n = Append(out, n, room, a);
        return Append(out, n, room, b);
    }
    const ArcCircle circle = ArcCentre(a, b, bulge);
    // A radius beyond the walk's precision (only from a bulge of 0 or far below any the drawings
    // use) would never end the walk: such an arc keeps its end points too.
    if (!(circle.r <= MaxWalkRadius)) {
        n = Append(out, n, room, a);
        return Append(out, n, room, b);
    }
    const float cx = circle.cx;
    const float cy = circle.cy;
    const float r = circle.r;
    const QuadrantBounds bounds = ArcQuadrantBounds(a, b, cx, cy, r, bulge);
    n = TraceCircleQuadrants(context, style, r, bounds, cx, cy, out, room, dashPhase);
    n = Append(out, n, room, a);
    n = Append(out, n, room, b);

    // The walk reaches the horizontal line exactly only for whole radii, so the points where
    // the arc meets the axes are added here.
    const double top = SingleSum(cy, -static_cast<double>(r));
    const double bottom = SingleSum(cy, r);
    const double right = SingleSum(cx, r);
    const double left = SingleSum(cx, -static_cast<double>(r));
    for (int q = 0; q < 4; ++q) {
        if (!bounds.on_arc[q]) continue;
        if (bounds.x[2 * q] == cx) {
            n = Append(out, n, room, RoundedPoint(cx, q == 0 || q == 3 ? top : bottom));
        }
        if (bounds.y[2 * q + 1] == cy) {
            n = Append(out, n, room, RoundedPoint(q < 2 ? right : left, cy));
        }
    }
    return n;
}

double Distance(double x0, double y0, double x1, double y1) {
    return std::sqrt((y0 - y1) * (y0 - y1) + (x0 - x1) * (x0 - x1));
}

}  // namespace kova
