#include "layout/axis_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace kova {
namespace {

// An axis descriptor from its two stream bytes.
AxisDescriptor Descriptor(unsigned byte0, unsigned byte1) {
    AxisDescriptor axis{};
    axis.grid_bits_code = byte0 & 3;
    axis.focus_density_code = (byte0 >> 2) & 3;
    axis.focus_centre_code = (byte0 >> 4) & 15;
    axis.focus_width_code = byte1 & 3;
    axis.axis_spare = (byte1 >> 2) & 1;
    return axis;
}

AxisDescriptor Descriptor(int grid, int density, int centre, int width) {
    return Descriptor(grid | density << 2 | centre << 4, width);
}

std::vector<double> Values(const AxisTable& table) {
    return std::vector<double>(table.values, table.values + table.count);
}

// Within half a unit of the sixth decimal place.
void ExpectSixPlaces(const std::vector<double>& actual, const std::vector<double>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(actual[i], expected[i], 5e-7) << "position " << i;
    }
}

TEST(AxisBand, ParametersOfTheDescriptorCodes) {
    struct Case { int density, centre, width; float band_density, band_centre, band_width; };
    const Case cases[] = {
        {0, 0, 0, 1.0f, 0.0f, 0.3f},
        {1, 6, 1, 1.5f, 0.5f, 0.4f},
        {2, 12, 2, 2.0f, 1.0f, 0.5f},
        {3, 15, 3, 2.5f, 1.25f, 0.6f},
    };
    for (const Case& c : cases) {
        const AxisBand band = BandOf(Descriptor(0, c.density, c.centre, c.width));
        EXPECT_EQ(band.band_density, c.band_density);
        EXPECT_EQ(band.band_centre, c.band_centre);
        EXPECT_EQ(band.band_width, c.band_width);
    }
    // A twelfth is kept in single precision before the product, and so is the product.
    EXPECT_EQ(BandOf(Descriptor(0, 0, 1, 0)).band_centre, static_cast<float>(1.0 / 12));
}

TEST(AxisTable, CountFollowsTheGridWidth) {
    for (int grid = 0; grid < 4; ++grid) {
        EXPECT_EQ(AxisTableOf(Descriptor(grid, 0, 0, 0)).count, (1 << (grid + 4)) - 1);
    }
}

TEST(AxisTable, DensityOneIsUniformForEveryBand) {
    for (int grid = 0; grid < 4; ++grid) {
        for (int centre = 0; centre < 16; ++centre) {
            for (int width = 0; width < 4; ++width) {
                const AxisTable table = AxisTableOf(Descriptor(grid, 0, centre, width));
                std::vector<double> uniform;
                for (int i = 0; i < table.count; ++i) uniform.push_back(i / (table.count - 1.0));
                ExpectSixPlaces(Values(table), uniform);
            }
        }
    }
}

TEST(AxisTable, FocusBandsOfTheFourBitAxis) {
    // Density 1.5, centre 0.5, width 0.4: s = 0.3, w = 0.4, outer = 2/3.
    ExpectSixPlaces(Values(AxisTableOf(Descriptor(0x64, 0x01))),
                    {0, 0.107143, 0.214286, 0.309524, 0.357143, 0.404762, 0.452381, 0.5,
                     0.547619, 0.595238, 0.642857, 0.690476, 0.785714, 0.892857, 1});
    // Density 2.5, centre 0.5, width 0.3.
    ExpectSixPlaces(Values(AxisTableOf(Descriptor(0x6C, 0x00))),
                    {0, 0.2, 0.357143, 0.385714, 0.414286, 0.442857, 0.471429, 0.5, 0.528571,
                     0.557143, 0.585714, 0.614286, 0.642857, 0.8, 1});
}

TEST(AxisTable, BandCutAtTheFarEdge) {
    // Density 1.5, centre 1.0, width 0.6: the band runs from 0.7 to the edge (w = 0.3), outer =
    // (1 - 0.45) / 0.7, so a step outside is 1/14 / outer = 1/11 and one inside 1/14 / 1.5 = 1/21.
    // Seven steps reach 7/11 = 0.636364; the eighth spends 0.7 - 7/11 at the outer density, the
    // rest of its 1/14 in the band: 0.7 + (1/14 - (0.7 - 7/11) x 0.55/0.7) / 1.5 = 0.714286.
    std::vector<double> expected;
    for (int i = 0; i <= 7; ++i) expected.push_back(i / 11.0);
    for (int i = 8; i <= 14; ++i) expected.push_back(0.7 + 1.0 / 70 + (i - 8) / 21.0);
    ExpectSixPlaces(Values(AxisTableOf(Descriptor(0xC4, 0x03))), expected);
    EXPECT_NEAR(expected.back(), 1.0, 1e-12);
}

TEST(AxisTable, BandCutAtTheNearEdge) {
    // Density 1.5, width 0.4, centre c = 0 or 1/12: the band would start at c - 0.2 < 0, so it
    // runs from 0 to w = 0.2 + c, the part after it is e = 0.8 - c long, and outer = (1 - 1.5 w) /
    // e. The first steps lie in the band, 1/14 / 1.5 = 1/21 each; the step that crosses its end
    // at w spends w - t in the band and the rest of its 1/14 outside; the others are 1/14 / outer.
    // Centre 0: w = 0.2, outer = 0.875; four steps reach 4/21, the fifth lands on 0.2 + (1/14 -
    // 1/70) / 0.875 = 0.2 + 16/245, and nine steps of 4/49 end at 1. Centre 1/12: w = 0.283333,
    // outer = 69/86; five steps reach 5/21, the sixth crosses.
    for (int centre : {0, 1}) {
        SCOPED_TRACE(centre);
        const double c = centre / 12.0;
        const double w = 0.2 + c;
        const double outer = (1 - 1.5 * w) / (0.8 - c);
        const int inside = centre == 0 ? 4 : 5;   // whole steps in the band
        std::vector<double> expected;
        for (int i = 0; i <= inside; ++i) expected.push_back(i / 21.0);
        const double crossed = w + (1.0 / 14 - (w - inside / 21.0) * 1.5) / outer;
        for (int i = inside + 1; i <= 14; ++i) expected.push_back(crossed + (i - inside - 1) / 14.0 / outer);
        ExpectSixPlaces(Values(AxisTableOf(Descriptor(0, 1, centre, 1))), expected);
        EXPECT_NEAR(expected.back(), 1.0, 1e-6);
    }
    EXPECT_NEAR(0.2 + 16.0 / 245, 0.2 + (1.0 / 14 - (0.2 - 4.0 / 21) * 1.5) / 0.875, 1e-12);
}

TEST(AxisTable, BandBeyondTheFarEdge) {
    // Density 2.5, centre 1.25, width 0.3: s = 1.1, w = -0.1, outer = 1.25 / 1.1: every position
    // lies before the band, in uniform steps of 1/14 / outer = 0.062857, ending at 0.88.
    std::vector<double> expected;
    for (int i = 0; i <= 14; ++i) expected.push_back(i * 0.88 / 14);
    ExpectSixPlaces(Values(AxisTableOf(Descriptor(0xFC, 0x00))), expected);
}

TEST(AxisTable, BandFillingTheWholeAxisGivesTheUniformTable) {
    // Density 2 over a band of 0.5, or density 2.5 over 0.4, lying wholly inside the axis, fills
    // it alone: nothing is left outside, and the axis is spaced exactly uniformly.
    struct Case { int density, width; };
    for (const Case c : {Case{2, 2}, Case{3, 1}}) {
        for (int centre = 3; centre <= 9; ++centre) {
            for (int grid = 0; grid < 4; ++grid) {
                const AxisTable table = AxisTableOf(Descriptor(grid, c.density, centre, c.width));
                for (int i = 0; i < table.count; ++i) {
                    EXPECT_EQ(table.values[i], static_cast<float>(i / (table.count - 1.0)))
                        << "density " << c.density << " centre " << centre << " position " << i;
                }
            }
        }
    }
}

TEST(AxisTable, EveryDescriptorGivesFinitePositions) {
    for (int byte0 = 0; byte0 < 256; ++byte0) {
        for (int width = 0; width < 4; ++width) {
            const AxisTable table = AxisTableOf(Descriptor(byte0, width));
            for (int i = 0; i < table.count; ++i) {
                EXPECT_TRUE(std::isfinite(table.values[i])) << byte0 << " " << width << " " << i;
            }
        }
    }
}

TEST(AxisTable, BandNeedingMoreThanTheAxisIsComputedAsWritten) {
    // Density 2.5, centre 0.5, width 0.6: s = 0.2, w = 0.6, outer = (1 - 1.5) / 0.4 = -1.25. The
    // steps before the band go backwards by 1/14 / 1.25 = 0.8/14 and never reach it.
    std::vector<double> expected;
    for (int i = 0; i <= 14; ++i) expected.push_back(-i * 0.8 / 14);
    ExpectSixPlaces(Values(AxisTableOf(Descriptor(0, 3, 6, 3))), expected);
}

}  // namespace
}  // namespace kova
