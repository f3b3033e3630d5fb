// The C interface over the decoder: a decoder record in the caller's memory, checked at every
// call.
#include "kova/kova.h"

#include <cstring>

#include "decoder.h"

namespace kova {
namespace {

constexpr uint32_t kMagic = 0x4B4F5641;  // "KOVA": the memory holds a prepared decoder

// The context holds pointers to the options, header and state inside this same record, so the
// memory must not be moved or copied once kova_prepare has filled it.
struct CDecoder {
    uint32_t magic;
    // Set once kova_set_up has attached the buffers; both render calls refuse to run without it.
    uint8_t set_up;
    // Set once frame 0 has been drawn singly, which later single frames require.
    uint8_t first_drawn;
    uint8_t file[KOVA_MAX_FILE_BYTES];  // zero past the file's end, as the viewer reads it
    DrawingHeader header;
    RenderOptions options;
    RenderOptions given_options;  // as prepared: every decode starts from them
    uint8_t shadow_pass;          // as set up: the table's frame 0 clears it
    RenderContext context;
    DecoderState state;
};

// kova_render_frames casts the caller's kova_frame array to FrameSlot without copying, so the two
// layouts have to agree.
static_assert(sizeof(kova_rect) == sizeof(DirtyRect) && sizeof(kova_frame) == sizeof(FrameSlot) &&
              offsetof(kova_frame, pixels) == offsetof(FrameSlot, pixels));

// The decoder record in memory, aligned as it must be.
CDecoder* At(void* memory) {
    // Rounds the address up to the next multiple of the alignment: with an alignment of 8, 1003
    // becomes 1010 / 8 * 8 = 1008, and 1008 stays as it is.
    const auto at = reinterpret_cast<uintptr_t>(memory);
    return reinterpret_cast<CDecoder*>((at + alignof(CDecoder) - 1) / alignof(CDecoder) * alignof(CDecoder));
}

// Gives the record only when its magic is in place, and null for null memory or a record not yet
// prepared.
CDecoder* Prepared(void* memory) {
    if (!memory) return nullptr;
    CDecoder* d = At(memory);
    return d->magic == kMagic ? d : nullptr;
}

}  // namespace
}  // namespace kova

extern "C" {

// The extra alignment covers the bytes At may skip at the front, at most one less than the
// alignment.
size_t kova_decoder_bytes(void) { return sizeof(kova::CDecoder) + alignof(kova::CDecoder); }

size_t kova_paint_log_bytes(void) { return kova::PaintLogBytes(); }

// Every check comes before the first write, so a call that is refused leaves an earlier prepared
// decoder as it was. Preparing again drops the attached buffers, and kova_set_up has to follow.
int kova_prepare(void* decoder, size_t decoder_bytes, const uint8_t* file, size_t length,
                 const kova_target* target, kova_layout* layout) {
    using namespace kova;
    // A null file is accepted when its length is 0; the drawing is then read from an all-zero
    // buffer.
    if (!decoder || !target || !layout || (!file && length > 0)) return KOVA_ERROR_NULL_POINTER;
    if (decoder_bytes < kova_decoder_bytes()) return KOVA_ERROR_BUFFER_TOO_SMALL;
    if (length > KOVA_MAX_FILE_BYTES) return KOVA_ERROR_FILE_TOO_LARGE;
    if (target->frame_count < 1) return KOVA_ERROR_BAD_ARGUMENT;
    for (int i = 0; i < 4; ++i) {
        if (target->pens[i] < 1 || target->pens[i] > 16) return KOVA_ERROR_BAD_ARGUMENT;
    }
    CDecoder* d = At(decoder);
    // The magic is taken away first and put back only when the record is complete.
    d->magic = 0;
    d->set_up = 0;
    d->first_drawn = 0;
    // The whole buffer is cleared because a longer file prepared earlier would otherwise leave its
    // tail behind the new one.
    std::memset(d->file, 0, sizeof d->file);
    if (length > 0) std::memcpy(d->file, file, length);
    InitDecoderState(d->state);
    const uint8_t styled = target->plain ? 0 : 1;
    uint16_t width = target->width;
    uint16_t height = target->height;
    d->header = DrawingHeader{};
    PrepareDrawing(d->state, d->file, static_cast<uint16_t>(length), styled, width, height, d->header);
    d->options = RenderOptions{{target->pens[0], target->pens[1], target->pens[2], target->pens[3]},
                               3, 3, 21, target->colour_request, 0};
    d->context = RenderContext{};
    d->context.styled = styled;
    d->context.options = &d->options;
    d->context.header = &d->header;
    d->context.state = &d->state;
    SetupRenderContext(d->context, height, target->colour_request);
    d->context.frame_count = target->frame_count;
    // Saved after SetupRenderContext, so these two hold the values as set up, and each decode can
    // be started from them again.
    d->given_options = d->options;
    d->shadow_pass = d->context.shadow_pass;
    d->magic = kMagic;

    layout->width = width;
    layout->height = height;
    layout->stride = d->context.stride;
    layout->bits_per_pixel = d->context.bits_per_pixel;
    layout->frame_bytes = d->context.frame_size;
    // kova_set_up demands at least this many bytes, computed from the same context.
    layout->surface_bytes = SurfaceBufferBytes(d->context);
    layout->anim_flags = d->context.anim_flags;
    layout->background = d->header.background_colour;
    layout->mono_ink = 0;
    return KOVA_OK;
}

// Attaches the caller's buffers, which stay the caller's and have to outlive the rendering. The
// paint log may be null, and its size is then not checked.
int kova_set_up(void* decoder, void* surface, size_t surface_bytes, void* paint_log,
                size_t paint_log_bytes) {
    using namespace kova;
    if (!decoder || !surface) return KOVA_ERROR_NULL_POINTER;
    CDecoder* d = Prepared(decoder);
    if (!d) return KOVA_ERROR_NOT_READY;
    if (surface_bytes < SurfaceBufferBytes(d->context)) return KOVA_ERROR_BUFFER_TOO_SMALL;
    if (paint_log && paint_log_bytes < PaintLogBytes()) return KOVA_ERROR_BUFFER_TOO_SMALL;
    if (!AttachSurfaceBuffers(d->state, d->context, surface, surface_bytes)) return KOVA_ERROR_BUFFER_TOO_SMALL;
    AttachPaintLog(d->state, paint_log, paint_log_bytes);
    d->set_up = 1;
    // With new buffers attached, single frames have to start again at frame 0.
    d->first_drawn = 0;
    return KOVA_OK;
}

// Draws the whole animation at once; count must equal the frame count given to kova_prepare.
int kova_render_frames(void* decoder, kova_frame* frames, int32_t count) {
    using namespace kova;
    if (!decoder || !frames) return KOVA_ERROR_NULL_POINTER;
    CDecoder* d = Prepared(decoder);
    if (!d || !d->set_up) return KOVA_ERROR_NOT_READY;
    if (count != d->context.frame_count) return KOVA_ERROR_BAD_ARGUMENT;
    // All pointers are checked before any buffer is cleared, so a null one leaves every frame
    // untouched.
    for (int32_t i = 0; i < count; ++i) {
        if (!frames[i].pixels) return KOVA_ERROR_NULL_POINTER;
    }
    // Frames start zero-filled, as a frame table's buffers are allocated.
    for (int32_t i = 0; i < count; ++i) std::memset(frames[i].pixels, 0, d->context.frame_size);
    // Decoding can change the options and the shadow pass; restoring both makes a repeated call
    // start from the same state.
    d->options = d->given_options;
    d->context.shadow_pass = d->shadow_pass;
    d->context.frames = reinterpret_cast<FrameSlot*>(frames);
    const int32_t result = RenderFrames(d->context);
    // The record keeps no pointer to the caller's array after the call.
    d->context.frames = nullptr;
    d->first_drawn = 0;  // a table leaves no prefix for single frames
    return result == 0 ? KOVA_OK : KOVA_ERROR_NOT_READY;
}

// Draws one frame into the caller's buffer. Frame 0 has to come first, and the caller passes the
// same prefix buffer, unaltered, to the frames after it.
int kova_render_frame(void* decoder, int32_t frame, uint8_t* pixels, size_t pixel_bytes,
                      uint8_t* prefix, size_t prefix_bytes, kova_rect* dirty) {
    using namespace kova;
    if (!decoder || !pixels || !dirty) return KOVA_ERROR_NULL_POINTER;
    CDecoder* d = Prepared(decoder);
    if (!d || !d->set_up) return KOVA_ERROR_NOT_READY;
    // A drawing of one frame has no later frame to serve, so its prefix may be null.
    const bool needs_prefix = d->context.frame_count > 1;
    if (needs_prefix && !prefix) return KOVA_ERROR_NULL_POINTER;
    if (pixel_bytes < d->context.frame_size || (needs_prefix && prefix_bytes < d->context.frame_size)) {
        return KOVA_ERROR_BUFFER_TOO_SMALL;
    }
    if (frame < 0 || frame >= d->context.frame_count) return KOVA_ERROR_FRAME_OUT_OF_RANGE;
    if (frame > 0 && !d->first_drawn) return KOVA_ERROR_NOT_READY;
    // Frame 0 starts a new decode; later frames go on with the options as they stand.
    if (frame == 0) {
        d->options = d->given_options;
        d->context.shadow_pass = d->shadow_pass;
    }
    // A local rectangle keeps the caller's dirty untouched when RenderFrame fails.
    DirtyRect rect{};
    const int32_t result = RenderFrame(d->context, frame, pixels, rect, prefix);
    if (result != 0) return KOVA_ERROR_NOT_READY;
    if (frame == 0) d->first_drawn = 1;
    dirty->left = rect.left;
    dirty->top = rect.top;
    dirty->right = rect.right;
    dirty->bottom = rect.bottom;
    return KOVA_OK;
}

// Needs only a prepared decoder, not attached buffers. The cast is there because Prepared takes a
// plain pointer; the record is only read.
int kova_colours(const void* decoder, int32_t* background, int32_t* mono_ink) {
    using namespace kova;
    if (!decoder || !background || !mono_ink) return KOVA_ERROR_NULL_POINTER;
    const CDecoder* d = Prepared(const_cast<void*>(decoder));
    if (!d) return KOVA_ERROR_NOT_READY;
    *background = d->context.background;
    *mono_ink = d->context.mono_ink;
    return KOVA_OK;
}

}  // extern "C"
