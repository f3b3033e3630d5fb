#include "image_files.h"

#include "drawing_file.h"
#include "output_file.h"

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

namespace {

void PngWrite(png_structp png, png_bytep bytes, png_size_t size) {
    const auto& sink = *static_cast<const PngSink*>(png_get_io_ptr(png));
    if (!sink(bytes, size)) png_error(png, "the output takes no more bytes");
}

void PngFlush(png_structp) {}

void PngFailure(png_structp png, png_const_charp) { png_longjmp(png, 1); }

void PngWarning(png_structp, png_const_charp) {}

// Writes the PNG after the libpng structures are made; setjmp lives here alone, with no C++
// object whose destructor a longjmp could skip.
bool WritePngRows(png_structp png, png_infop info, const FrameImage& image, int factor,
                  png_bytep row) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width) * static_cast<png_uint_32>(factor),
                 static_cast<png_uint_32>(image.height) * static_cast<png_uint_32>(factor), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // Enlarged rows repeat: the Up filter makes each repeat a run of zeros, and trying every filter
    // on every row would cost more than the encoding itself.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, factor > 1 ? PNG_FILTER_UP : PNG_ALL_FILTERS);
    png_write_info(png, info);
    for (int y = 0; y < image.height; ++y) {
        png_bytep at = row;
        for (int x = 0; x < image.width; ++x) {
            const Rgb& c = image.at(x, y);
            for (int k = 0; k < factor; ++k) {
                *at++ = c.r;
                *at++ = c.g;
                *at++ = c.b;
            }
        }
        for (int k = 0; k < factor; ++k) png_write_row(png, row);
    }
    png_write_end(png, info);
    return true;
}

}  // namespace

void WritePngFile(const std::string& path, const FrameImage& image, int factor) {
    OutputFile out(path);
    const bool encoded = EncodePng(image, factor, [&out](const uint8_t* bytes, std::size_t size) {
        out.Write(bytes, size);
        return out.ok();
    });
    // After a failed write Commit names it; otherwise the failure is the encoder's own.
    if (!encoded && out.ok()) throw ToolError(path + ": the PNG encoder failed");
    out.Commit();
}

bool EncodePng(const FrameImage& image, int factor, const PngSink& sink) {
    if (image.width <= 0 || image.height <= 0 || factor < 1) return false;
    std::vector<png_byte> row(static_cast<std::size_t>(image.width) * factor * 3);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngFailure, PngWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    bool written = false;
    if (info) {
        png_set_write_fn(png, const_cast<PngSink*>(&sink), PngWrite, PngFlush);
        written = WritePngRows(png, info, image, factor, row.data());
    }
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return written;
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
