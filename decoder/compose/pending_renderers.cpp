// Renderers not built yet: they draw nothing and let the walk go on.
#include "compose/renderers.h"

namespace kova {

const DrawingElement* DrawInstance(RenderContext&, const DrawingElement& element) {
    return element.next;
}

const DrawingElement* DrawMaskedGroup(RenderContext&, const DrawingElement* first, unsigned count) {
    for (; first && count > 0; --count) first = first->next;
    return first;
}

const DrawingElement* DrawAnimation(RenderContext&, const DrawingElement& anim) {
    return anim.next ? anim.next->next : nullptr;
}

}  // namespace kova
