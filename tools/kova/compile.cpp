// kova compile: a drawing text (.kvt) into a drawing file (.kva).
#include <memory>
#include <string>

#include "authoring/authoring.h"
#include "commands.h"
#include "drawing_file.h"
#include "output_file.h"

namespace kova::tool {
namespace {

// Registers a subcommand whose callback checks the paths, compiles the text wholly in memory and
// only then opens the output. A text that cannot be read or compiled therefore leaves an existing
// output untouched.
struct CompileOptions {
    std::string source;
    std::string output;
};

}  // namespace

void AddCompileCommand(CLI::App& app) {
    // Shared with the callback, because parsing fills these strings and runs the callback after
    // this function has returned.
    auto options = std::make_shared<CompileOptions>();
    CLI::App* compile = app.add_subcommand("compile", "Compile a drawing text (.kvt) into a drawing file (.kva)");
    compile->add_option("SRC", options->source, "The drawing text (.kvt)")->required();
    compile->add_option("-o,--output", options->output, "The drawing file to write (.kva)")->required();
    compile->callback([options] {
        RefuseOutputOverInput({options->source}, {options->output});
        std::vector<uint8_t> bytes;
        try {
            bytes = CompileText(ReadTextFile(options->source));
        } catch (const TextError& error) {
            // The position goes in front as file:line:column, for example a.kvt:3:7.
            throw ToolError(options->source + ":" + std::to_string(error.pos.line) + ":" +
                            std::to_string(error.pos.column) + ": " + error.what());
        }
        WriteOutputFile(options->output, bytes);
    });
}

}  // namespace kova::tool
