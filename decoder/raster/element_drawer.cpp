/*
 * Stores one callback per thread and forwards elements to it.
 */
#include "raster/element_drawer.h"

namespace kova {
namespace {

// Starts null in each new thread, so every drawing thread needs its own SetElementDrawer call.
thread_local ElementDrawer drawer = nullptr;  // the composer's dispatcher

}  // namespace

void SetElementDrawer(ElementDrawer d) { drawer = d; }

const DrawingElement* DrawThroughDispatcher(RenderContext& context, const DrawingElement* element) {
    return drawer ? drawer(context, element) : nullptr;
}

}  // namespace kova
