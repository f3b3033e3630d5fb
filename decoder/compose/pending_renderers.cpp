// Renderers not built yet: they draw nothing and let the walk go on.
#include "compose/renderers.h"

namespace kova {

const DrawingElement* DrawStroke(RenderContext&, DrawingElement& copy, ElementStyle&) {
    return copy.next;
}

const DrawingElement* DrawShape(RenderContext&, DrawingElement& copy, ElementStyle&) {
    return copy.next;
}

}  // namespace kova
