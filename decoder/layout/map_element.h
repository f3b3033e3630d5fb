// Mapping elements from stream values (grid positions, relative codes, sizes in grid units,
// angle codes) to pixel positions, pixel sizes and degrees of the fitted target.
#pragma once

#include <cstdint>

#include "decoder.h"
#include "layout/axis_table.h"

namespace kova {

// Pixels per local unit are the smaller usable side divided by the divisor of a 3-bit scale code.
constexpr int kScaleDivisor[8] = {27, 32, 38, 48, 64, 85, 128, 160};

// Signed step of a relative code of the given width (3 or 4 bits): codes below half step forward,
// half steps back by half - 1 and codes above half step back by code - half.
int RelativeStep(int code, int width);

// Rewrites one element in place into pixels of a usable area of usable_width x usable_height
// whose bottom-left corner is at (x_offset, y_offset). Re-runs the carried style: a Style element
// hands its origin on in pixels, and every element a carried style governs is mapped in its
// local coordinate system.
// carried_style is the state's carried style, which the mapping pass re-runs from the start.
void MapElement(CarriedStyle& carried_style, DrawingElement& element, const DrawingHeader& header,
                const AxisTable& horizontal, const AxisTable& vertical, uint16_t usable_height,
                uint16_t usable_width, int x_offset, int y_offset);

}  // namespace kova
