// The subcommands of the kova tool; each adds itself to the application.
#pragma once

#include <CLI/CLI.hpp>
#include <string>

#include <stdexcept>

namespace kova::tool {

// A malformed argument value that the command line parser does not check: the message is one line
// naming the value, and the tool exits with status 2 as for any usage error.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

void AddInfoCommand(CLI::App& app);
void AddRenderCommand(CLI::App& app);
void AddCompileCommand(CLI::App& app);
void AddDecompileCommand(CLI::App& app);
void AddSheetCommand(CLI::App& app);
void AddImportCommand(CLI::App& app);

}  // namespace kova::tool
