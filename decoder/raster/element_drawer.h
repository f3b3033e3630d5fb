// The element dispatcher as the primitives see it. Dotted lines and arcs draw each dot as a
// Circle element through it; the composer installs its dispatcher in the state before drawing, so
// the primitives do not depend on the composer.
#pragma once

#include "decoder.h"

namespace kova {

// Installs the state's dispatcher (null: dots draw nothing).
void SetElementDrawer(DecoderState& state, ElementDrawer drawer);

// Hands element to the installed dispatcher; returns what it returns, or null when none is set.
const DrawingElement* DrawThroughDispatcher(RenderContext& context, const DrawingElement* element);

}  // namespace kova
