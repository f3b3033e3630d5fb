// The style and local coordinate system that a Style element hands to the elements after it.
#pragma once

#include "decoder.h"

namespace kova {

struct CarriedStyle {
    StyleRecord style;  // the last Style element's fields; its origin is in grid values while
                        // parsing and in pixels while the layout maps the elements
    int carried_count;  // following elements that still inherit it; 0 = no carried style active
};

// This thread's carried style.
CarriedStyle& Carried();

}  // namespace kova
