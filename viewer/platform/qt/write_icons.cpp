// kova-viewer-icons FOLDER SIZE...: writes the viewer's icon as FOLDER/kova-viewer-SIZE.png for
// every size, for the desktop's icon theme.
#include <QGuiApplication>
#include <QImage>
#include <cstdio>
#include <string>

#include "viewer/resources.h"

// The exit code is 2 when the folder or the sizes are left out, 1 at the first file that cannot be
// written, which leaves the sizes before it in place, and 0 once every size is written.
int main(int argc, char** argv) {
    if (argc < 3) {
        std::fputs("usage: kova-viewer-icons FOLDER SIZE...\n", stderr);
        return 2;
    }
    for (int i = 2; i < argc; ++i) {
        const int size = std::stoi(argv[i]);
        const kova::ui::Picture picture = kova::DrawApplicationIcon(size);
        QImage image(size, size, QImage::Format_RGB32);
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                // The picture holds its rows one after another, size pixels each; y is widened
                // first so that the product is not computed in int.
                const kova::ui::Colour c = picture.pixels[static_cast<std::size_t>(y) * size + x];
                image.setPixel(x, y, qRgb(c.red, c.green, c.blue));
            }
        }
        const std::string path = std::string(argv[1]) + "/kova-viewer-" + argv[i] + ".png";
        if (!image.save(QString::fromStdString(path), "PNG")) {
            std::fprintf(stderr, "kova-viewer-icons: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
