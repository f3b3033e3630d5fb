// The rotate-scale-mirror step of reused and animated elements.
#pragma once

#include <cstdint>

#include "decoder.h"
#include "round_half_away.h"

namespace kova {

// Turns offset (relative to the centre of rotation) by angle degrees, scales it, mirrors it
// where asked and adds it to the origin; keeps the low 16 bits of each coordinate.
Point TransformPoint(Point offset, int32_t origin_x, int32_t origin_y, double angle,
                     uint8_t mirror_x, double scale_x, uint8_t mirror_y, double scale_y);

// The sine and cosine of a turn by some degrees, found once for all the points it turns.
struct Turn {
    double s;
    double c;
};
Turn TurnOf(double angle);

// TransformPoint with the turn found already; inline, as strokes turn every point of every copy.
inline Point TurnPoint(Point offset, int32_t origin_x, int32_t origin_y, const Turn& turn,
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
