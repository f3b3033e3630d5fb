// kova-viewer [FILE.kva]: the desktop viewer. With a file, the viewer opens it at start as if it
// had been chosen with "Browse...".
#include <cstring>
#include <iostream>

#include "app.h"
#include "platform/qt/qt_backend.h"

int main(int argc, char** argv) {
    // Help and version are answered before any window system is reached, so they work anywhere.
    // The help keeps the layout of kova's, from which the manual page and completion are made.
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::cout << "kova-viewer: show Kova line drawings (.kva) and play their animations\n"
                     "Usage: kova-viewer [OPTIONS] [FILE]\n\n"
                     "Positionals:\n"
                     "  FILE TEXT                   The drawing file to open at start (.kva)\n\n"
                     "Options:\n"
                     "  -h,--help                   Print this help message and exit\n"
                     "  --version                   Display program version information and exit\n";
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::cout << "kova-viewer " KOVA_VERSION "\n";
        return 0;
    }
    const std::string start_path = argc > 1 ? argv[1] : "";
    return kova::ui::RunQtApplication(argc, argv, [&] {
        kova::CViewerApp app(start_path);
        app.InitInstance();
    });
}
