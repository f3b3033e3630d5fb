// kova compile: a drawing text (.kvt) into a drawing file (.kva).
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "commands.h"
#include "drawing_file.h"
#include "drawing_text.h"

namespace kova::tool {
namespace {

struct CompileOptions {
    std::string source;
    std::string output;
};

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw ToolError(path + ": cannot be read");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

void WriteFileAtomically(const std::string& path, const std::string& contents) {
    // A temporary file beside the target, renamed over it once complete, so that a failed write
    // leaves nothing behind and never a half-written file.
    const std::string temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << contents;
        out.close();
        if (!out) {
            std::remove(temporary.c_str());
            throw ToolError(path + ": cannot be written");
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        throw ToolError(path + ": cannot be written");
    }
}

void AddCompileCommand(CLI::App& app) {
    auto options = std::make_shared<CompileOptions>();
    CLI::App* compile = app.add_subcommand("compile", "Compile a drawing text (.kvt) into a drawing file (.kva)");
    compile->add_option("SRC", options->source, "The drawing text (.kvt)")->required();
    compile->add_option("-o,--output", options->output, "The drawing file to write (.kva)")->required();
    compile->callback([options] {
        std::vector<uint8_t> bytes;
        try {
            bytes = CompileText(ReadText(options->source));
        } catch (const TextError& error) {
            throw ToolError(options->source + ":" + std::to_string(error.pos.line) + ":" +
                            std::to_string(error.pos.column) + ": " + error.what());
        }
        WriteFileAtomically(options->output, std::string(bytes.begin(), bytes.end()));
    });
}

}  // namespace kova::tool
