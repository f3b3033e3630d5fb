// kova-viewer [FILE.kva]: the desktop viewer. With a file, the viewer opens it at start as if it
// had been chosen with "Browse...".
#include "app.h"
#include "platform/qt/qt_backend.h"

int main(int argc, char** argv) {
    const std::string start_path = argc > 1 ? argv[1] : "";
    return kova::ui::RunQtApplication(argc, argv, [&] {
        kova::CViewerApp app(start_path);
        app.InitInstance();
    });
}
