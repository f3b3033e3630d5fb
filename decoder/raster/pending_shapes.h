// Stand-ins for the point transform and the distance of the raster primitives until they land.
#pragma once

#include <cstdint>

#include "decoder.h"

namespace kova {

// Rotates offset by angle degrees (counter-clockwise in y-up coordinates), scales and mirrors it
// and adds the origin; each coordinate keeps its low 16 bits.
Point TransformPoint(Point offset, int origin_x, int origin_y, double angle, uint8_t mirror_x,
                     double scale_x, uint8_t mirror_y, double scale_y);

double Distance(double x0, double y0, double x1, double y1);

}  // namespace kova
