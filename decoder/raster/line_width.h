// Pen widths of the four width classes.
#pragma once

#include <cstdint>

#include "decoder.h"

namespace kova {

// Pen width in pixels: classes 1-3 read their options cell (low byte, at most 16); class 0 and
// any other class give 1.
uint8_t LineWidth(const RenderOptions* options, uint8_t width_class);

}  // namespace kova
