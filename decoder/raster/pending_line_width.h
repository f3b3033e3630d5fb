// Stand-in for the pen-width lookup of the render context until it lands.
#pragma once

#include <cstdint>

#include "decoder.h"

namespace kova {

uint8_t LineWidth(const RenderOptions* options, uint8_t width_class);

}  // namespace kova
