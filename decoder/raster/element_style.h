// The style every renderer and primitive receives with an element.
#pragma once

#include <cstdint>

namespace kova {

struct ElementStyle {
    int32_t kind;          // the effective ElementKind: the element's own, or Stroke in plain mode
    int32_t width_class;   // 0..3, index for LineWidth
    uint8_t filled;        // the closed outline or shape is filled with fill_colour
    int32_t colour;        // stroke colour, 6 bits
    int32_t fill_colour;
    int32_t line_type;     // 0 solid, 1 dashed, 2 dotted, 3 solid with an arrow head
    uint8_t shadow;        // painted during the shadow pass
};

}  // namespace kova
