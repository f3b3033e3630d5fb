// The subcommands of the kova tool; each adds itself to the application.
#pragma once

#include <CLI/CLI.hpp>
#include <string>

namespace kova::tool {

void AddInfoCommand(CLI::App& app);
void AddCompileCommand(CLI::App& app);
void AddDecompileCommand(CLI::App& app);

// Writes a whole file through a temporary beside it, so that a failure leaves no file behind.
void WriteFileAtomically(const std::string& path, const std::string& contents);

}  // namespace kova::tool
