/*
 * Places an offset around an origin, working in doubles and rounding once, and measures distances
 * between points.
 */
#include "raster/pending_shapes.h"

#include <cmath>

#include "round_half_away.h"

namespace kova {

Point TransformPoint(Point offset, int origin_x, int origin_y, double angle, uint8_t mirror_x,
                     double scale_x, uint8_t mirror_y, double scale_y) {
    const double phi = angle * 0.017453333333333335;
    const double s = std::sin(phi);
    const double c = std::cos(phi);
    const double px = offset.x;
    const double py = offset.y;
    // Scaling acts on the offset's own axes before the turn: (10, 0) at 90 degrees with scale_x 2
    // gives (0, 20).
    const double x = px * c * scale_x - py * s * scale_y;
    const double y = px * s * scale_x + py * c * scale_y;
    const int32_t rx = RoundHalfAway(x);
    const int32_t ry = RoundHalfAway(y);
    // Mirroring subtracts the already rounded values, so before the 16-bit wrap a mirrored point
    // is an exact reflection about the origin.
    return {static_cast<int16_t>(mirror_x ? origin_x - rx : origin_x + rx),
            static_cast<int16_t>(mirror_y ? origin_y - ry : origin_y + ry)};
}

double Distance(double x0, double y0, double x1, double y1) {
    const double dy = y0 - y1;
    const double dx = x0 - x1;
    return std::sqrt(dy * dy + dx * dx);
}

}  // namespace kova
