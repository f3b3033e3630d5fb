/*
 * Keeps one drawing callback per decoder state, shared by the contexts that point to it.
 */
#include "raster/element_drawer.h"

namespace kova {

void SetElementDrawer(DecoderState& state, ElementDrawer d) { state.drawer = d; }

const DrawingElement* DrawThroughDispatcher(RenderContext& context, const DrawingElement* element) {
    // Read once, so test and call use one pointer.
    const ElementDrawer drawer = context.state->drawer;
    return drawer ? drawer(context, element) : nullptr;
}

}  // namespace kova
