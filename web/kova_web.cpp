// The web page's entry points into the decoder's C interface, the player and the text form. The page's worker calls them
// through the module's exported functions and reads the results out of the module's memory: each
// call leaves its result in storage of this file, valid until the next call of the same kind.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "authoring/authoring.h"
#include "kova/kova.h"
#include "player/player.h"

namespace kova {
namespace {

// The fields of a decode's result, in the order the worker reads them.
enum DecodeField {
    kDecodeStatus,                // 0 decoded, 1 over the file limit, 2 no memory for the frames
    kScreenWidth,                 // target screen after the orientation rule
    kScreenHeight,
    kDrawingWidth,                // fitted drawing size
    kDrawingHeight,
    kStride,                      // pixels per frame row, the width of every frame image
    kBitsPerPixel,
    kFrameCount,
    kFrameRate,                   // rate in effect, 0 for a single frame
    kTimerDelay,                  // milliseconds between frames
    kAnimated,                    // the drawing uses animation, whether it plays or not
    kAnimFlags,
    kDecodeFields
};

// The fields of a compile's result.
enum CompileField {
    kCompileStatus,               // 0 compiled, 1 a fault of the text
    kByteCount,                   // bytes of the drawing
    kBytes,                       // address of the bytes
    kErrorLine,                   // where the fault is, counted from 1
    kErrorColumn,
    kMessage,                     // address of the fault's message, a C string
    kCompileFields
};

int32_t decode_result[kDecodeFields];
std::vector<uint8_t> frame_pixels;    // RGBA of every frame of the last decode, one after another
std::vector<int16_t> frame_dirty;     // left, top, right, bottom of every frame's rectangle

int32_t compile_result[kCompileFields];
std::vector<uint8_t> compiled_bytes;
std::string compile_message;

std::string decompiled_text;          // the text, then a line per warning after a NUL

// The memory of the last decode, which the next one draws into, so that decoding again after a
// change of a setting touches no fresh pages: the decoder's state, its surface buffers and paint
// log, and the frames. Every frame a decode draws is written whole.
std::vector<uint8_t> decoder_memory, surface_memory, paint_log_memory, frame_memory;
std::vector<kova_frame> frame_table;

int32_t Address(const void* p) {
    return static_cast<int32_t>(reinterpret_cast<uintptr_t>(p));
}

}  // namespace
}  // namespace kova

extern "C" {

// Decodes length bytes at data for a target screen, as the desktop viewer decodes them with the
// same settings (colour_request 1, 3 or 5; frame_rate 0 for the default), and converts every
// frame, the whole surface, into RGBA: stride x drawing height pixels a frame. Returns the
// DecodeField values. The decode goes through the decoder's C interface, with the player's
// rules for the orientation, the pens and the frame count.
EMSCRIPTEN_KEEPALIVE const int32_t* kova_decode(const uint8_t* data, int length, int width,
                                                int height, int portrait, int colour_request,
                                                int animation_on, int frame_rate) {
    using namespace kova;
    std::fill(std::begin(decode_result), std::end(decode_result), 0);
    frame_pixels.clear();
    frame_dirty.clear();
    if (length < 0 || length > kFileBufferBytes) {
        decode_result[kDecodeStatus] = 1;
        return decode_result;
    }
    const ScreenSize screen =
        ApplyOrientation({static_cast<uint16_t>(width), static_cast<uint16_t>(height)}, portrait != 0);
    decode_result[kScreenWidth] = screen.width;
    decode_result[kScreenHeight] = screen.height;

    // Prepared once for the fitted size, which fixes the pens, then again with them.
    std::vector<uint8_t>& decoder = decoder_memory;
    decoder.resize(kova_decoder_bytes());
    kova_target target = {screen.width, screen.height, colour_request, 1, {1, 1, 1, 1}, 0};
    kova_layout layout{};
    const auto length_bytes = static_cast<size_t>(length);
    if (kova_prepare(decoder.data(), decoder.size(), data, length_bytes, &target, &layout) != KOVA_OK) {
        decode_result[kDecodeStatus] = 2;
        return decode_result;
    }
    RenderOptions pens{};
    SetPenOptions(pens, layout.width, layout.height);
    for (int i = 0; i < 4; ++i) target.pens[i] = std::clamp(pens.line_width[i], 1, 16);
    const FramePlan plan = PlanFrames(layout.anim_flags, animation_on != 0, frame_rate, kDefaultTimerDelay);
    target.frame_count = plan.frame_count;
    decode_result[kFrameRate] = plan.frame_rate;
    decode_result[kTimerDelay] = plan.timer_delay;
    decode_result[kAnimated] = plan.animated;
    decode_result[kAnimFlags] = layout.anim_flags;
    std::vector<uint8_t>& surface = surface_memory;
    std::vector<uint8_t>& paint_log = paint_log_memory;
    std::vector<uint8_t>& frames = frame_memory;
    std::vector<kova_frame>& table = frame_table;
    paint_log.resize(kova_paint_log_bytes());
    table.assign(static_cast<size_t>(plan.frame_count), kova_frame{});
    int32_t background = 0, mono_ink = 0;
    bool drawn = kova_prepare(decoder.data(), decoder.size(), data, length_bytes, &target, &layout) == KOVA_OK;
    decode_result[kDrawingWidth] = layout.width;
    decode_result[kDrawingHeight] = layout.height;
    if (drawn) {
        // A surface of no columns has frames of no bytes; the buffers still hold a byte, since
        // the interface refuses null pointers whatever the size.
        surface.resize(std::max<size_t>(layout.surface_bytes, 1));
        frames.resize(std::max<size_t>(static_cast<size_t>(layout.frame_bytes) * table.size(), 1));
        for (size_t k = 0; k < table.size(); ++k) table[k].pixels = frames.data() + k * layout.frame_bytes;
        drawn = kova_set_up(decoder.data(), surface.data(), surface.size(), paint_log.data(),
                            paint_log.size()) == KOVA_OK &&
                kova_render_frames(decoder.data(), table.data(), plan.frame_count) == KOVA_OK &&
                kova_colours(decoder.data(), &background, &mono_ink) == KOVA_OK;
    }
    if (!drawn) {
        decode_result[kDecodeStatus] = 2;
        return decode_result;
    }
    decode_result[kStride] = layout.stride;
    decode_result[kBitsPerPixel] = layout.bits_per_pixel;
    decode_result[kFrameCount] = plan.frame_count;

    const FrameFormat format{layout.stride, layout.height, layout.bits_per_pixel, background, mono_ink};
    const DirtyRect whole{0, 0, static_cast<int16_t>(layout.stride - 1),
                          static_cast<int16_t>(layout.height - 1)};
    const std::size_t frame_bytes = static_cast<std::size_t>(layout.stride) * layout.height * 4;
    frame_pixels.resize(frame_bytes * table.size());
    uint8_t* out = frame_pixels.data();
    for (const kova_frame& frame : table) {
        // The rectangle as the viewer copies it: an inverted one becomes the pixel (0, 0).
        DirtyRect dirty{frame.dirty.left, frame.dirty.top, frame.dirty.right, frame.dirty.bottom};
        FixInvertedRect(dirty);
        frame_dirty.insert(frame_dirty.end(), {dirty.left, dirty.top, dirty.right, dirty.bottom});
        const FrameImage image = ConvertFrame(frame.pixels, whole, format);
        for (const Rgb& pixel : image.pixels) {
            *out++ = pixel.r;
            *out++ = pixel.g;
            *out++ = pixel.b;
            *out++ = 255;
        }
    }
    return decode_result;
}

// The target screen a decode with these settings would use: width in the low 16 bits, height in
// the high 16 bits.
EMSCRIPTEN_KEEPALIVE uint32_t kova_target_screen(int width, int height, int portrait) {
    const kova::ScreenSize screen = kova::ApplyOrientation(
        {static_cast<uint16_t>(width), static_cast<uint16_t>(height)}, portrait != 0);
    return static_cast<uint32_t>(screen.height) << 16 | screen.width;
}

// The desktop viewer's message for a file of name over the size limit.
EMSCRIPTEN_KEEPALIVE const char* kova_too_large_message(const char* name) {
    static std::string message;
    message = kova::TooLargeMessage(name);
    return message.c_str();
}

// The RGBA pixels of the last decode's frames.
EMSCRIPTEN_KEEPALIVE const uint8_t* kova_frame_pixels() {
    return kova::frame_pixels.data();
}

// The rectangles of the last decode's frames, what changed from the frame before (inclusive,
// after the viewer's fix of inverted ones): left, top, right and bottom of each.
EMSCRIPTEN_KEEPALIVE const int16_t* kova_frame_dirty() {
    return kova::frame_dirty.data();
}

// Compiles a drawing text (UTF-8, NUL-terminated). Returns the CompileField values.
EMSCRIPTEN_KEEPALIVE const int32_t* kova_compile(const char* text) {
    using namespace kova;
    std::fill(std::begin(compile_result), std::end(compile_result), 0);
    compiled_bytes.clear();
    compile_message.clear();
    try {
        compiled_bytes = tool::CompileText(text);
        compile_result[kByteCount] = static_cast<int32_t>(compiled_bytes.size());
        compile_result[kBytes] = Address(compiled_bytes.data());
    } catch (const tool::TextError& error) {
        compile_message = error.what();
        compile_result[kCompileStatus] = 1;
        compile_result[kErrorLine] = error.pos.line;
        compile_result[kErrorColumn] = error.pos.column;
    } catch (const std::exception& error) {
        compile_message = error.what();
        compile_result[kCompileStatus] = 1;
    }
    compile_result[kMessage] = Address(compile_message.c_str());
    return compile_result;
}

// The text form of length bytes at data: the text, a NUL, then the warnings that say why the
// text does not give the file back, one a line.
EMSCRIPTEN_KEEPALIVE const char* kova_decompile(const uint8_t* data, int length,
                                                const char* name) {
    using namespace kova;
    try {
        const tool::Decompiled result =
            tool::DecompileDrawing(std::vector<uint8_t>(data, data + std::max(length, 0)), name);
        decompiled_text = result.text;
        decompiled_text += '\0';
        for (const std::string& warning : result.warnings) decompiled_text += warning + "\n";
    } catch (const std::exception& error) {
        decompiled_text = std::string("# ") + name + ": " + error.what() + "\n";
        decompiled_text += '\0';
    }
    return decompiled_text.c_str();
}

}  // extern "C"
