#include "image_files.h"

#include <gif_lib.h>
#include <png.h>

#include <cstring>

namespace kova::tool {
namespace {

// Palette index of an expanded 6-bit colour: the colour itself.
GifPixelType SixBitIndex(const Rgb& c) {
    return static_cast<GifPixelType>((c.r / 85) << 4 | (c.g / 85) << 2 | (c.b / 85));
}

int AppendBytes(GifFileType* gif, const GifByteType* bytes, int length) {
    auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
    out->insert(out->end(), bytes, bytes + length);
    return length;
}

// Closes the encoder on every path out of EncodeGif.
struct GifCloser {
    GifFileType* gif;
    ~GifCloser() {
        int ignored = 0;
        if (gif) EGifCloseFile(gif, &ignored);
    }
};

bool PutLoopForever(GifFileType* gif) {
    static const GifByteType kName[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
    static const GifByteType kForever[] = {1, 0, 0};  // sub-block 1, loop count 0
    return EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
           EGifPutExtensionBlock(gif, sizeof kName, kName) == GIF_OK &&
           EGifPutExtensionBlock(gif, sizeof kForever, kForever) == GIF_OK &&
           EGifPutExtensionTrailer(gif) == GIF_OK;
}

bool PutPatch(GifFileType* gif, const GifPatch& patch, int delay_cs, bool timed) {
    if (timed) {
        GraphicsControlBlock control{};
        control.DisposalMode = DISPOSE_DO_NOT;  // the next patch is painted over this picture
        control.DelayTime = delay_cs;
        control.TransparentColor = NO_TRANSPARENT_COLOR;
        GifByteType bytes[4];
        const std::size_t length = EGifGCBToExtension(&control, bytes);
        if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), bytes) != GIF_OK) {
            return false;
        }
    }
    const FrameImage& image = patch.image;
    if (EGifPutImageDesc(gif, patch.left, patch.top, image.width, image.height, false, nullptr) !=
        GIF_OK) {
        return false;
    }
    std::vector<GifPixelType> line(static_cast<std::size_t>(image.width));
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) line[x] = SixBitIndex(image.at(x, y));
        if (EGifPutLine(gif, line.data(), image.width) != GIF_OK) return false;
    }
    return true;
}

}  // namespace

FrameImage Enlarge(const FrameImage& image, int factor) {
    if (factor == 1) return image;
    FrameImage large;
    large.width = image.width * factor;
    large.height = image.height * factor;
    large.pixels.reserve(static_cast<std::size_t>(large.width) * large.height);
    for (int y = 0; y < large.height; ++y) {
        for (int x = 0; x < large.width; ++x) large.pixels.push_back(image.at(x / factor, y / factor));
    }
    return large;
}

std::vector<uint8_t> EncodePng(const FrameImage& image) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = PNG_FORMAT_RGB;
    static_assert(sizeof(Rgb) == 3, "rows of Rgb are rows of RGB bytes");
    const png_int_32 row = image.width * 3;
    png_alloc_size_t size = 0;
    if (!png_image_write_get_memory_size(png, size, 0, image.pixels.data(), row, nullptr)) {
        png_image_free(&png);
        return {};
    }
    std::vector<uint8_t> bytes(size);
    if (!png_image_write_to_memory(&png, bytes.data(), &size, 0, image.pixels.data(), row, nullptr)) {
        png_image_free(&png);
        return {};
    }
    bytes.resize(size);
    return bytes;
}

std::vector<uint8_t> EncodeGif(int width, int height, const std::vector<GifPatch>& patches,
                               int delay_ms) {
    std::vector<uint8_t> bytes;
    int error = 0;
    GifCloser closer{EGifOpen(&bytes, AppendBytes, &error)};
    GifFileType* gif = closer.gif;
    if (!gif) return {};

    GifColorType colours[64];
    for (int v = 0; v < 64; ++v) {
        const Rgb c = ExpandColour(v);
        colours[v] = {c.r, c.g, c.b};
    }
    ColorMapObject* map = GifMakeMapObject(64, colours);
    if (!map) return {};
    EGifSetGifVersion(gif, true);
    const bool described = EGifPutScreenDesc(gif, width, height, 6, 0, map) == GIF_OK;
    GifFreeMapObject(map);
    if (!described) return {};

    const bool timed = patches.size() > 1;
    if (timed && !PutLoopForever(gif)) return {};
    // GIF delays count hundredths of a second: the nearest one.
    const int delay_cs = (delay_ms + 5) / 10;
    for (const GifPatch& patch : patches) {
        if (!PutPatch(gif, patch, delay_cs, timed)) return {};
    }
    closer.gif = nullptr;
    if (EGifCloseFile(gif, &error) != GIF_OK) return {};
    return bytes;
}

}  // namespace kova::tool
