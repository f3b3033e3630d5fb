// The contact sheet of kova sheet, for the tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "player/player.h"

namespace kova::tool {

// One drawing's bytes at every screen preset in landscape and in portrait (a square preset once),
// in black and white, 2-bit grey and full colour: a row per colour depth, a column per target,
// each cell its setting in two lines of text over the screen as the viewer first shows it. path
// names the drawing in messages.
FrameImage ContactSheet(const std::vector<uint8_t>& bytes, const std::string& path);

}  // namespace kova::tool
