// kova: inspect, render and author line drawings.
#include <iostream>

#include "commands.h"
#include "drawing_file.h"

int main(int argc, char** argv) {
    CLI::App app{"kova: inspect, render and author Kova line drawings (.kva)"};
    app.require_subcommand(1);
    kova::tool::AddInfoCommand(app);
    kova::tool::AddRenderCommand(app);
    kova::tool::AddCompileCommand(app);
    kova::tool::AddDecompileCommand(app);
    kova::tool::AddSheetCommand(app);
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        std::cerr << "kova: " << e.what() << "\nRun 'kova --help' for usage.\n";
        return 2;
    } catch (const kova::tool::UsageError& e) {
        std::cerr << "kova: " << e.what() << "\n";
        return 2;
    } catch (const kova::tool::ToolError& e) {
        std::cerr << "kova: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
