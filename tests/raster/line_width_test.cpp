/*
 * Checks the pen width LineWidth gives for each kind of class, using options whose cell values
 * expose a read of the wrong cell.
 */
#include "raster/line_width.h"

#include <gtest/gtest.h>

namespace kova {
namespace {

TEST(LineWidth, ClassesOneToThreeReadTheirCellCappedAtSixteen) {
    // The low byte is taken before the cap: capping first would make 256 come out as 16, not 0.
    struct Case { int32_t cell; uint8_t width; };
    const Case cases[] = {
        {3, 3},
        {16, 16},
        {17, 16},
        {20, 16},
        {300, 16},  // low byte 44, capped
        {256, 0},   // low byte 0: a pen that stamps nothing
        {-1, 16},   // low byte 255
    };
    for (const Case& c : cases) {
        for (uint8_t cls = 1; cls <= 3; ++cls) {
            // No case expects 9, so reading another class's cell fails.
            RenderOptions options = {{9, 9, 9, 9}, 3, 3, 0, 5, 0};
            options.line_width[cls] = c.cell;
            EXPECT_EQ(LineWidth(&options, cls), c.width) << "class " << int{cls} << " cell " << c.cell;
        }
    }
}

TEST(LineWidth, EveryOtherClassIsOnePixel) {
    // No cell holds 1, so class 0 reading its own would give 5.
    const RenderOptions options = {{5, 7, 8, 9}, 3, 3, 0, 5, 0};
    for (uint8_t cls : {uint8_t{0}, uint8_t{4}, uint8_t{200}, uint8_t{255}}) {
        EXPECT_EQ(LineWidth(&options, cls), 1) << "class " << int{cls};
    }
}

}  // namespace
}  // namespace kova
