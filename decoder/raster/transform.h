// The rotate-scale-mirror step of reused and animated elements.
#pragma once

#include <cstdint>

#include "decoder.h"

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

// TransformPoint with the turn found already.
Point TurnPoint(Point offset, int32_t origin_x, int32_t origin_y, const Turn& turn,
                uint8_t mirror_x, double scale_x, uint8_t mirror_y, double scale_y);

}  // namespace kova
