// The --size option of the subcommands: a target screen as WxH.
#pragma once

#include <string>

#include "layout/fitting.h"

namespace kova::tool {

// Two whole numbers from 1 to 65535 around an x, or a UsageError naming the text.
TargetSize ParseTargetSize(const std::string& text);

}  // namespace kova::tool
