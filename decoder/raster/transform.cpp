#include "raster/transform.h"

#include <cmath>

#include "raster/shape_geometry.h"
#include "round_half_away.h"

namespace kova {

Turn TurnOf(double angle) {
    const double phi = angle * DegreesToRadians;
    return {std::sin(phi), std::cos(phi)};
}

Point TransformPoint(Point offset, int32_t origin_x, int32_t origin_y, double angle,
                     uint8_t mirror_x, double scale_x, uint8_t mirror_y, double scale_y) {
    return TurnPoint(offset, origin_x, origin_y, TurnOf(angle), mirror_x, scale_x, mirror_y,
                     scale_y);
}

Point TurnPoint(Point offset, int32_t origin_x, int32_t origin_y, const Turn& turn,
                uint8_t mirror_x, double scale_x, uint8_t mirror_y, double scale_y) {
    const double s = turn.s;
    const double c = turn.c;
    const double px = offset.x;
    const double py = offset.y;
    const double x = px * c * scale_x - py * s * scale_y;
    const double y = px * s * scale_x + py * c * scale_y;
    // 64 bits, so that no rounded product can overflow the sum before its low bits are kept.
    const int64_t rx = RoundHalfAway(x);
    const int64_t ry = RoundHalfAway(y);
    return {static_cast<int16_t>(mirror_x ? origin_x - rx : origin_x + rx),
            static_cast<int16_t>(mirror_y ? origin_y - ry : origin_y + ry)};
}

}  // namespace kova
