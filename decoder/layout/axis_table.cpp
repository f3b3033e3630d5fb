#include "layout/axis_table.h"

#include <cmath>

namespace kova {
namespace {

// Every position i / (count - 1): the spacing of an axis without a usable band.
void FillUniform(float* values, int count) {
    const int n = count - 1;
    for (int i = 0; i < count; ++i) values[i] = static_cast<float>(static_cast<double>(i) / n);
}

}  // namespace

int AxisGridCount(const AxisDescriptor& axis) { return (1 << ((axis.grid_bits_code & 3) + 4)) - 1; }

AxisBand BandOf(const AxisDescriptor& axis) {
    // Each parameter is worked out in double and kept in single precision; a twelfth is itself
    // kept in single precision before it is multiplied.
    const double twelfth = static_cast<float>(1.0 / 12.0);
    AxisBand band{};
    band.band_density = static_cast<float>(1.0 + 0.5 * axis.focus_density_code);
    band.band_centre = static_cast<float>(axis.focus_centre_code * twelfth);
    band.band_width = static_cast<float>(0.1 * axis.focus_width_code + 0.3);
    return band;
}

void BuildAxisTable(float* values, int count, float band_density, float band_centre,
                    float band_width) {
    const double density = band_density;
    const double centre = band_centre;
    const double half_width = static_cast<double>(band_width) / 2;

    double s = static_cast<float>(centre - half_width);  // where the band starts
    if (s < 0) s = 0;
    double e = 1 - centre - half_width;                   // axis length after the band
    if (e < 0) e = 0;
    // The part of the band inside the axis; negative when the band lies beyond the far edge.
    const double w = static_cast<float>(1 - (e + s));
    // Density outside the band, so that the steps inside and outside add up to the whole axis.
    double outer = centre;
    if (e + s > 0.001) outer = static_cast<float>((1 - w * density) / (e + s));
    // When the band alone fills the axis there is no outside to step through, and the steps
    // below would divide by (nearly) zero: such an axis is spaced uniformly.
    if (std::fabs(outer) < 0.001) {
        FillUniform(values, count);
        return;
    }

    const int n = count - 1;
    const double step_in = static_cast<float>(1 / density / n);
    const double step_out = 1 / outer / n;
    const double band_end = s + w;

    // Each index step covers 1/n of the grid at the local density; a step that crosses a band
    // edge covers the part before the edge at one density and the rest at the other.
    double t = 0;
    for (int i = 0; i < count; ++i) {
        values[i] = static_cast<float>(t);
        double next;
        if (t < s) {
            next = t + step_out;
            if (next > s) next = s + (1.0 / n - (s - t) * outer) / density;
        } else if (t < band_end) {
            next = t + step_in;
            if (next > band_end) next = band_end + (1.0 / n - (band_end - t) * density) / outer;
        } else {
            next = t + step_out;
        }
        t = next;
    }
}

AxisTable AxisTableOf(const AxisDescriptor& axis) {
    // Only values 0 .. count - 1 are written and ever read, so the rest is not cleared.
    AxisTable table;
    table.count = AxisGridCount(axis);
    const AxisBand band = BandOf(axis);
    BuildAxisTable(table.values, table.count, band.band_density, band.band_centre,
                   band.band_width);
    return table;
}

}  // namespace kova
