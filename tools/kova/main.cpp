// kova: inspect, render and author line drawings.
#include <csignal>
#include <exception>
#include <iostream>
#include <string>

#include "commands.h"
#include "drawing_file.h"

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

}  // namespace

int main(int argc, char** argv) {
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
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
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
