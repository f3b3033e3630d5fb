/*
 * Turns screen images into PNG or GIF bytes. A PNG is built whole in memory, while a GIF passes
 * through giflib to the caller's sink as its lines are put. An encoder is constructed, given
 * patches with Put and ended with Finish; ok_ carries the outcome between them, so one failure
 * makes the later calls return false.
 */
#include "image_files.h"

#include <gif_lib.h>
#include <png.h>

#include <cstring>
#include <utility>

namespace kova::tool {
namespace {

// Palette index of an expanded 6-bit colour: the colour itself.
GifPixelType SixBitIndex(const Rgb& c) {
    // Each channel is 0, 85, 170 or 255 and divides down to 0 to 3. For example (255, 85, 0) gives
    // 3 << 4 | 1 << 2 | 0 = 52.
    return static_cast<GifPixelType>((c.r / 85) << 4 | (c.g / 85) << 2 | (c.b / 85));
}

int SinkBytes(GifFileType* gif, const GifByteType* bytes, int length) {
    const auto& sink = *static_cast<const GifEncoder::Sink*>(gif->UserData);
    // giflib takes a count other than length as a failed write, so 0 reports the sink's refusal.
    return sink(bytes, static_cast<std::size_t>(length)) ? length : 0;
}

bool PutLoopForever(GifFileType* gif) {
    static const GifByteType kName[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
    static const GifByteType kForever[] = {1, 0, 0};  // sub-block 1, loop count 0
    return EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
           EGifPutExtensionBlock(gif, sizeof kName, kName) == GIF_OK &&
           EGifPutExtensionBlock(gif, sizeof kForever, kForever) == GIF_OK &&
           EGifPutExtensionTrailer(gif) == GIF_OK;
}

}  // namespace

FrameImage Enlarge(const FrameImage& image, int factor) {
    if (factor == 1) return image;
    FrameImage large;
    large.width = image.width * factor;
    large.height = image.height * factor;
    large.pixels.reserve(static_cast<std::size_t>(large.width) * large.height);
    for (int y = 0; y < large.height; ++y) {
        // Integer division repeats the source pixels: with factor 3, x 0 to 2 read column 0 and x
        // 3 to 5 read column 1.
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
    // This first pass only measures, so that the buffer can be allocated before the second pass
    // fills it.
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

// For example 33 ms becomes 38 / 10 = 3 and 35 ms becomes 4.
GifEncoder::GifEncoder(int width, int height, bool animation, int delay_ms, Sink sink)
    // GIF delays count hundredths of a second: the nearest one.
    : sink_(std::move(sink)), animation_(animation), delay_cs_((delay_ms + 5) / 10) {
    int error = 0;
    // giflib keeps this pointer to the member, so the encoder must stay at one address; copying is
    // deleted.
    gif_ = EGifOpen(&sink_, SinkBytes, &error);
    if (!gif_) return;
    GifColorType colours[64];
    for (int v = 0; v < 64; ++v) {
        const Rgb c = ExpandColour(v);
        // Entry v holds the expansion of colour v, the order SixBitIndex relies on.
        colours[v] = {c.r, c.g, c.b};
    }
    ColorMapObject* map = GifMakeMapObject(64, colours);
    if (!map) return;
    // Must come before the screen descriptor, which writes the version; the extension blocks need
    // GIF89a.
    EGifSetGifVersion(gif_, true);
    const bool described = EGifPutScreenDesc(gif_, width, height, 6, 0, map) == GIF_OK;
    GifFreeMapObject(map);
    ok_ = described && (!animation || PutLoopForever(gif_));
}

GifEncoder::~GifEncoder() {
    int ignored = 0;
    // Still open only when Finish was not called. Closing may call the sink once more, so whatever
    // the sink refers to must outlive the encoder.
    if (gif_) EGifCloseFile(gif_, &ignored);
}

bool GifEncoder::Put(const FrameImage& image, int left, int top, int factor) {
    if (!ok_) return false;
    // Stays false through the early returns below, so a half-written patch ends the encoder's use.
    ok_ = false;
    if (animation_) {
        GraphicsControlBlock control{};
        control.DisposalMode = DISPOSE_DO_NOT;  // the next patch is painted over this picture
        control.DelayTime = delay_cs_;
        control.TransparentColor = NO_TRANSPARENT_COLOR;
        GifByteType bytes[4];
        const std::size_t length = EGifGCBToExtension(&control, bytes);
        if (EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), bytes) != GIF_OK) {
            return false;
        }
    }
    const int width = image.width * factor;
    const int height = image.height * factor;
    if (EGifPutImageDesc(gif_, left, top, width, height, false, nullptr) != GIF_OK) return false;
    // Enlarged one line at a time: no enlarged copy of the image is ever held.
    std::vector<GifPixelType> line(static_cast<std::size_t>(width));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) line[x] = SixBitIndex(image.at(x / factor, y / factor));
        if (EGifPutLine(gif_, line.data(), width) != GIF_OK) return false;
    }
    ok_ = true;
    return true;
}

bool GifEncoder::Finish() {
    // Taken out of gif_ first, so that the destructor does not close it again.
    GifFileType* gif = std::exchange(gif_, nullptr);
    int error = 0;
    const bool closed = gif && EGifCloseFile(gif, &error) == GIF_OK;
    ok_ = ok_ && closed;
    return ok_;
}

}  // namespace kova::tool
