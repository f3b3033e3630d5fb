// kova decompile: a drawing file (.kva) as its text form (.kvt).
#include <iostream>
#include <memory>
#include <string>

#include "authoring/authoring.h"
#include "commands.h"
#include "drawing_file.h"
#include "output_file.h"

namespace kova::tool {
namespace {

// Argument values that the parser fills in and the subcommand's callback then reads, to turn one
// drawing into text.
struct DecompileOptions {
    std::string path;
    std::string output;
};

}  // namespace

void AddDecompileCommand(CLI::App& app) {
    // Parsing writes into these members after this function has returned, so the callback's copy
    // of the pointer keeps them alive.
    auto options = std::make_shared<DecompileOptions>();
    CLI::App* decompile = app.add_subcommand("decompile", "Print a drawing file (.kva) as its text form (.kvt)");
    decompile->add_option("FILE", options->path, "The drawing file (.kva)")->required();
    decompile->add_option("-o,--output", options->output, "Write the text to this file (.kvt) instead of to standard output");
    decompile->callback([options] {
        // Runs before anything is read or written; without an output path the text goes to
        // standard output and there is nothing to compare.
        if (!options->output.empty()) RefuseOutputOverInput({options->path}, {options->output});
        const std::vector<uint8_t> bytes = ReadDrawingFile(options->path);
        const Decompiled result = DecompileDrawing(bytes, options->path);
        // Warnings go to standard error, so they never mix with text printed on standard output.
        for (const std::string& warning : result.warnings) {
            std::cerr << "kova: warning: " << options->path << ": " << warning << "\n";
        }
        WriteOutputFile(options->output.empty() ? "-" : options->output, result.text);
    });
}

}  // namespace kova::tool
