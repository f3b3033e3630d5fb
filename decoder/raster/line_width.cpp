#include "raster/line_width.h"

namespace kova {

uint8_t LineWidth(const RenderOptions* options, uint8_t width_class) {
    if (width_class < 1 || width_class > 3) return 1;
    const auto cell = static_cast<uint8_t>(options->line_width[width_class]);  // keeps the low 8 bits
    return cell > 16 ? 16 : cell;
}

}  // namespace kova
