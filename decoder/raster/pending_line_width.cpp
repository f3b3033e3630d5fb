/*
 * Maps width classes to pen widths of 0 to 16 pixels, reading the options only for classes 1 to 3.
 */
#include "raster/pending_line_width.h"

namespace kova {

uint8_t LineWidth(const RenderOptions* options, uint8_t width_class) {
    if (width_class < 1 || width_class > 3) return 1;
    const uint8_t cell = static_cast<uint8_t>(options->line_width[width_class]);
    return cell > 16 ? 16 : cell;
}

}  // namespace kova
