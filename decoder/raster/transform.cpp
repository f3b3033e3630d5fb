/*
 * Turns one point by an angle in degrees: the sine and cosine are found first and handed to the
 * inline TurnPoint, which does the arithmetic.
 */
#include "raster/transform.h"

#include <cmath>

#include "raster/shape_geometry.h"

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

}  // namespace kova
