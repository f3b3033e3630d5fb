// kova import: SVG art (.svg) as a drawing text (.kvt) or a compiled drawing (.kva).
#include <iostream>
#include <memory>
#include <string>

#include "authoring/import/svg_import.h"
#include "commands.h"
#include "drawing_file.h"
#include "output_file.h"
#include "player/player.h"

namespace kova::tool {
namespace {

// Registers the import subcommand and runs it. The options struct is filled while the command line
// is parsed; the callback then reads the whole SVG into memory, converts it once, and writes
// either the compiled bytes or the text of that one result. Failures leave as exceptions, which
// main turns into exit code 2 for usage errors and 1 for the rest.
struct ImportCommandOptions {
    std::string source;
    std::string output;
    ImportOptions import;
    bool report = false;
};

// Only text is lowercased, so end must be given in lower case: "A.KVA" matches ".kva", but nothing
// matches ".KVA".
bool EndsWith(const std::string& text, const std::string& end) {
    if (text.size() < end.size()) return false;
    for (std::size_t i = 0; i < end.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[text.size() - end.size() + i])) != end[i]) return false;
    }
    return true;
}

// "art/logo.svg" gives "logo.svg"; a path without a slash comes back whole.
std::string BaseName(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

void AddImportCommand(CLI::App& app) {
    // Shared with the callback, because the parser fills these fields and runs the callback after
    // this function has returned.
    auto options = std::make_shared<ImportCommandOptions>();
    CLI::App* command = app.add_subcommand(
        "import", "Import SVG art (.svg) as a drawing text (.kvt) or a drawing file (.kva), fitted to 1024 bytes");
    command->add_option("ART", options->source, "The SVG file")->required();
    command->add_option("-o,--output", options->output,
                        "The drawing to write: a .kva file is compiled, anything else is text ('-': standard output)")
        ->required();
    command->add_option("--max-bytes", options->import.max_bytes, "The largest drawing to write, 16 to 1024 bytes")
        ->capture_default_str();
    command->add_option("--tolerance", options->import.tolerance,
                        "How far outlines may move when simplified, in grid steps (raised in steps to fit)")
        ->capture_default_str();
    command->add_option("--grid-bits", options->import.grid_bits, "Bits an axis, 4 to 7 (chosen to fit unless given)");
    command->add_option("--colour-mode", options->import.colour_mode,
                        "auto (a palette for four colours or fewer, else the 64 colours) or direct (the 64 always)")
        ->capture_default_str();
    command->add_flag("--report", options->report,
                      "List on standard error every approximation and omission, and what fitting cost");
    command->callback([options] {
        // Comes before any reading or writing. Files are compared by device and inode, so a link
        // to the source is caught too.
        RefuseOutputOverInput({options->source}, {options->output});
        std::string text;
        const FileRead read = ReadRegularFile(options->source, kMaxSvgBytes, text);
        // The shift turns bytes into whole megabytes for the message: 2097152 >> 20 is 2.
        if (read.too_large) {
            throw ToolError(options->source + ": larger than the " + std::to_string(kMaxSvgBytes >> 20) +
                            " MB limit of an SVG file");
        }
        if (!read.failed_step.empty()) throw ToolError(options->source + ": " + read.reason);
        options->import.name = BaseName(options->source);
        ImportResult result;
        try {
            result = ImportSvgText(text, options->import);
        } catch (const ImportError& error) {
            const std::string why = error.what();
            // A message that starts with "--" concerns an option, not the art, so it goes out as a
            // usage error without the file name.
            if (why.rfind("--", 0) == 0) throw UsageError(why);
            throw ToolError(options->source + ": " + why);
        }
        // "-" lacks the ending, so standard output gets the text form.
        if (EndsWith(options->output, ".kva")) {
            WriteOutputFile(options->output, result.bytes);
        } else {
            WriteOutputFile(options->output, result.text);
        }
        // Reached only once the output is written, since a failed write throws. The size shown is
        // that of the compiled form, even when text was written.
        if (options->report) {
            std::cerr << options->source << ": " << result.bytes.size() << " bytes, " << result.elements
                      << " elements, " << result.grid_bits << "-bit axes\n";
            for (const std::string& line : result.report) std::cerr << "  " << line << "\n";
        }
    });
}

}  // namespace kova::tool
