// The subcommands of the kova tool; each adds itself to the application.
#pragma once

#include <CLI/CLI.hpp>

namespace kova::tool {

void AddInfoCommand(CLI::App& app);
void AddRenderCommand(CLI::App& app);

}  // namespace kova::tool
