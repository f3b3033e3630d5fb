// Compares a reference picture with a drawing's frame: image_agreement REFERENCE.png FRAME.png.
// Both are read as RGBA and laid over white. A pixel is ink when some channel is nearer another
// of the drawing's four channel levels (0, 85, 170, 255) than 255, i.e. darker than 213; it is
// background otherwise. Prints the share of pixels whose class agrees, the mean RGB distance over
// the pixels both call ink, and the ink shares of both, on one line. Pictures of different sizes
// are compared over their centred common part.
//
// image_agreement --montage OUT.png A1.png B1.png [A2.png B2.png ...] writes the pairs side by
// side, a pair a row, on white, for looking at them.
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;  // over white
};

bool Read(const char* path, Picture& out) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path)) return false;
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) return false;
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    out.rgb.resize(std::size_t(out.width) * out.height * 3);
    for (std::size_t i = 0; i < std::size_t(out.width) * out.height; ++i) {
        const int a = rgba[i * 4 + 3];
        for (int c = 0; c < 3; ++c) out.rgb[i * 3 + c] = static_cast<uint8_t>((rgba[i * 4 + c] * a + 255 * (255 - a) + 127) / 255);
    }
    return true;
}

bool Ink(const uint8_t* p) { return p[0] < 213 || p[1] < 213 || p[2] < 213; }

}  // namespace

int Montage(int argc, char** argv) {
    std::vector<Picture> pictures;
    for (int i = 3; i < argc; ++i) {
        pictures.emplace_back();
        if (!Read(argv[i], pictures.back())) {
            std::fprintf(stderr, "image_agreement: cannot read %s\n", argv[i]);
            return 1;
        }
    }
    constexpr int kGap = 8;
    int cell_w = 0, cell_h = 0;
    for (const Picture& p : pictures) cell_w = std::max(cell_w, p.width), cell_h = std::max(cell_h, p.height);
    const int rows = int(pictures.size() + 1) / 2;
    const int width = 2 * cell_w + 3 * kGap, height = rows * cell_h + (rows + 1) * kGap;
    std::vector<uint8_t> out(std::size_t(width) * height * 3, 255);
    for (std::size_t k = 0; k < pictures.size(); ++k) {
        const Picture& p = pictures[k];
        const int left = kGap + int(k % 2) * (cell_w + kGap), top = kGap + int(k / 2) * (cell_h + kGap);
        for (int y = 0; y < p.height; ++y) {
            for (int x = 0; x < p.width; ++x) {
                for (int c = 0; c < 3; ++c) {
                    out[(std::size_t(top + y) * width + left + x) * 3 + c] = p.rgb[(std::size_t(y) * p.width + x) * 3 + c];
                }
            }
        }
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = PNG_FORMAT_RGB;
    if (!png_image_write_to_file(&image, argv[2], 0, out.data(), 0, nullptr)) {
        std::fprintf(stderr, "image_agreement: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}

int main(int argc, char** argv) {
    if (argc >= 5 && std::string(argv[1]) == "--montage" && argc % 2 == 1) return Montage(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: image_agreement REFERENCE.png FRAME.png\n"
                             "       image_agreement --montage OUT.png A1.png B1.png [A2.png B2.png ...]\n");
        return 2;
    }
    Picture a, b;
    if (!Read(argv[1], a) || !Read(argv[2], b)) {
        std::fprintf(stderr, "image_agreement: cannot read %s\n", !Read(argv[1], a) ? argv[1] : argv[2]);
        return 1;
    }
    const int w = std::min(a.width, b.width), h = std::min(a.height, b.height);
    const int ax = (a.width - w) / 2, ay = (a.height - h) / 2, bx = (b.width - w) / 2, by = (b.height - h) / 2;
    long agree = 0, both = 0, ink_a = 0, ink_b = 0;
    double distance = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = &a.rgb[(std::size_t(y + ay) * a.width + x + ax) * 3];
            const uint8_t* q = &b.rgb[(std::size_t(y + by) * b.width + x + bx) * 3];
            const bool i = Ink(p), j = Ink(q);
            agree += i == j;
            ink_a += i, ink_b += j;
            if (i && j) {
                ++both;
                distance += std::sqrt(double((p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]) +
                                             (p[2] - q[2]) * (p[2] - q[2])));
            }
        }
    }
    const double n = double(w) * h;
    std::printf("%.4f %.1f %.4f %.4f\n", agree / n, both ? distance / both : 0.0, ink_a / n, ink_b / n);
    return 0;
}
