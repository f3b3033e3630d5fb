// Axis spacing tables: where each grid position of one axis lies, as a fraction of the axis from
// 0 (left or bottom edge) to 1 (right or top edge). A focus band packs grid positions closer
// together (or spreads them) in one stretch of the axis.
#pragma once

#include "decoder.h"

namespace kova {

// The widest axis has 2^7 - 1 grid positions.
constexpr int kAxisTableCapacity = 127;

struct AxisTable {
    int count;                            // grid positions 0 .. count - 1
    float values[kAxisTableCapacity];
};

// The focus band of an axis, in single precision as the layout stores it.
struct AxisBand {
    float band_density;   // grid steps per unit length inside the band, relative to a uniform grid
    float band_centre;    // centre of the band as a fraction of the axis (0 .. 1.25)
    float band_width;     // width of the band as a fraction of the axis (0.3 .. 0.6)
};

// Grid positions of the axis: 2^(grid_bits_code + 4) - 1.
int AxisGridCount(const AxisDescriptor& axis);

AxisBand BandOf(const AxisDescriptor& axis);

// Fills values[0 .. count - 1] (count at least 2).
void BuildAxisTable(float* values, int count, float band_density, float band_centre,
                    float band_width);

// The whole table of one axis; values past count are left unset.
AxisTable AxisTableOf(const AxisDescriptor& axis);

}  // namespace kova
