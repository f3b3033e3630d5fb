/*
 * Draws a few marked pixels per frame in place of real decoding and records what each decode was
 * asked for. A decode calls PrepareDrawing, SetupRenderContext and then RenderFrame from frame 0.
 * They share the script through thread-local variables, so one decode must stay on one thread. The
 * list of calls is common to all threads and has no lock, so decodes must not overlap.
 */
#include "scripted_decoder.h"

#include "decoder.h"

namespace kova {

namespace {
thread_local uint8_t script[3];      // the first bytes of the drawing being decoded
thread_local uint16_t fitted_width;

// Stores the low bits_per_pixel bits of value as pixel (x, y), most significant bit first.
void SetPixel(const RenderContext& context, uint8_t* buffer, int x, int y, int value) {
    const int depth = context.bits_per_pixel;
    // Pixel (1, 0) at depth 6 starts at bit 6; value 12 sets bits 8 and 9, the top two of byte 1.
    // Bits are only ever set, so the buffer must start zeroed.
    const long bit = (static_cast<long>(y) * context.stride + x) * depth;
    for (int i = 0; i < depth; ++i) {
        const long at = bit + i;
        if (value & (1 << (depth - 1 - i))) buffer[at / 8] |= static_cast<uint8_t>(0x80 >> (at % 8));
    }
}
}  // namespace

std::vector<test::DecodeCall>& test::DecodeCalls() {
    static std::vector<DecodeCall> calls;
    return calls;
}

int16_t PrepareDrawing(DecoderState&, const uint8_t* data, uint16_t length, uint8_t, uint16_t& width,
                       uint16_t& height, DrawingHeader&) {
    for (int i = 0; i < 3; ++i) script[i] = i < length ? data[i] : 0;
    // Recorded before the script replaces width, so the entry keeps the requested target.
    test::DecodeCalls().push_back({width, height, 0, 0});
    if (script[1] != 0) width = script[1];
    fitted_width = width;
    return 0;
}

int32_t SetupRenderContext(RenderContext& context, int32_t height, int32_t colour_request) {
    context.height = height;
    context.width = fitted_width;
    // Rounds up to a multiple of 8: 68 gives 72. Rows then fill whole bytes at each depth.
    context.stride = (fitted_width + 7) / 8 * 8;
    context.bits_per_pixel = (colour_request & 4) ? 6 : (colour_request & 2) ? 2 : 1;
    context.frame_size = static_cast<uint32_t>(context.stride * height * context.bits_per_pixel / 8);
    context.anim_flags = script[0];
    context.background = 0;
    context.mono_ink = 0;
    test::DecodeCalls().back().colour_request = colour_request;
    return 0;
}

// The player draws frames one at a time, frame 0 first.
int32_t RenderFrame(RenderContext& context, int32_t k, uint8_t* pixels, DirtyRect& dirty, uint8_t*) {
    // SetupRenderContext does not set frame_count, so it is read here.
    if (k == 0) test::DecodeCalls().back().frame_count = context.frame_count;
    const int stride = context.stride;
    const int height = context.height;
    const auto s16 = [](int v) { return static_cast<int16_t>(v); };
    FrameSlot frame = {dirty, pixels};
    FrameSlot& slot = frame;
    {
        if (k == 0) {
            slot.dirty = {0, 0, s16(stride - 1), s16(height - 1)};
            // At 2 bits per pixel 48 and 12 both become 0, while 3 stays 3.
            SetPixel(context, slot.pixels, 0, 0, 48);
            SetPixel(context, slot.pixels, stride - 1, height - 1, 3);
        } else if (k == 1 && (script[2] & 1)) {
            slot.dirty = {s16(stride), s16(height), 0, 0};
            SetPixel(context, slot.pixels, 0, 0, 12);
        } else if (k == 1 && (script[2] & 2)) {
            slot.dirty = {5, 0, 4, 0};
            SetPixel(context, slot.pixels, 0, 0, 12);
        } else {
            const int x = k % stride;
            slot.dirty = {s16(x), 0, s16(x), 0};
            SetPixel(context, slot.pixels, x, 0, 12);
        }
    }
    dirty = slot.dirty;
    context.state->frames.previous_dirty = slot.dirty;
    return 0;
}

// Frames depend on k, the script and the context alone, so there is nothing to prepare.
void StartLaterFrames(DecoderState&, const DecoderState&, int32_t) {}

}  // namespace kova
