// kova: inspect, render and author line drawings.
#include <csignal>
#include <exception>
#include <iostream>
#include <sstream>
#include <string>

#include "commands.h"
#include "drawing_file.h"
#include "output_file.h"

namespace {

// The parser's message, except for a first word that names no subcommand: that is said plainly,
// with the subcommands there are.
std::string UsageMessage(const CLI::App& app, int argc, char** argv, const CLI::ParseError& e) {
    if (argc < 2 || argv[1][0] == '-') return e.what();
    std::string names;
    for (const CLI::App* command : app.get_subcommands({})) {
        if (command->get_name() == argv[1]) return e.what();
        names += (names.empty() ? "" : ", ") + command->get_name();
    }
    return std::string("unknown subcommand \"") + argv[1] + "\"; the subcommands are " + names;
}

// Help and version texts go to standard output like any output, so that a failed write is
// reported; the exit code is the parser's, or 1 after a failed write.
int PrintExit(const CLI::App& app, const CLI::Error& e) {
    std::ostringstream out;
    std::ostringstream err;
    const int code = app.exit(e, out, err);
    std::cerr << err.str() << std::flush;
    try {
        kova::tool::WriteOutputFile("-", out.str());
    } catch (const kova::tool::ToolError& failure) {
        std::cerr << "kova: " << failure.what() << "\n";
        return 1;
    }
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    // A descriptor 0, 1 or 2 left closed would be taken by the next file opened.
    kova::tool::OpenStandardDescriptors();
    // A closed pipe on standard output is reported as a write error, not a silent death.
    std::signal(SIGPIPE, SIG_IGN);
    CLI::App app{"kova: inspect, render and author Kova line drawings (.kva)"};
    app.require_subcommand(1);
    app.set_version_flag("--version", "kova " KOVA_VERSION);
    kova::tool::AddInfoCommand(app);
    kova::tool::AddRenderCommand(app);
    kova::tool::AddCompileCommand(app);
    kova::tool::AddDecompileCommand(app);
    kova::tool::AddSheetCommand(app);
    kova::tool::AddImportCommand(app);
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return PrintExit(app, e);
    } catch (const CLI::CallForAllHelp& e) {
        return PrintExit(app, e);
    } catch (const CLI::CallForVersion& e) {
        return PrintExit(app, e);
    } catch (const CLI::ParseError& e) {
        std::cerr << "kova: " << UsageMessage(app, argc, argv, e)
                  << "\nRun 'kova --help' for usage.\n";
        return 2;
    } catch (const kova::tool::UsageError& e) {
        std::cerr << "kova: " << e.what() << "\n";
        return 2;
    } catch (const kova::tool::ToolError& e) {
        std::cerr << "kova: " << e.what() << "\n";
        return 1;
    } catch (const std::exception& e) {
        std::cerr << "kova: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
