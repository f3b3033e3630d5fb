#include "compose/frame_loop.h"

#include <algorithm>
#include <cstring>

#include "compose/draw_element.h"
#include "raster/element_drawer.h"
#include "raster/paint_log.h"
#include "raster/pixels.h"
#include "raster/point_list.h"
#include "raster/work_budget.h"

namespace kova {
namespace {

DirtyRect WholeSurface(const RenderContext& context) {
    return {0, 0, static_cast<int16_t>(context.stride - 1), static_cast<int16_t>(context.height - 1)};
}

// Sets the context's background and ink for the drawing.
void SetBackground(RenderContext& context) {
    if (!(context.styled & 1)) {
        context.background = 0;
        return;
    }
    const DrawingHeader& header = *context.header;
    context.background = header.background_colour;
    const bool ink_from_palette =
        header.colour_mode == 0 && (context.options->colour_request & 4) && header.has_palette;
    context.mono_ink = ink_from_palette ? header.palette[0] : 0;
}

// A frame's start as the background. One-bit frames start as white paper whatever the
// background; two-bit frames start white too. Other depths leave the buffer as it is.
void FillWithBackground(const RenderContext& context, uint8_t* pixels) {
    if (!(context.styled & 1)) {
        std::memset(pixels, 0, context.frame_size);
        return;
    }
    const int c = context.background;
    switch (context.bits_per_pixel) {
    case 1:
        if (c == 0) std::memset(pixels, 0, context.frame_size);
        break;
    case 2:
        std::memset(pixels, 0xFF, context.frame_size);
        break;
    case 6:
        FillSixBitColour(pixels, context.frame_size, c);
        break;
    default:
        break;
    }
}

// Lays the shadows of the shadow-casting elements into the first frame, under everything else.
void ShadowPass(RenderContext& context) {
    const DrawingElement* e = context.header->first_element;
    while (e) {
        e = (e->style_present && e->shadow) ? DrawElement(context, e) : e->next;
    }
    context.shadow_pass = 0;
}

// What every decode starts with.
void StartDecode(RenderContext& context) {
    DecoderState& state = *context.state;
    state.decode_work = {0, 0, 0};
    AnimationSeen(context) = 0;
    DrawEnabled(context) = 1;
    TrackDirtyRect(context) = 0;
    state.mask_depth = 0;
    SetElementDrawer(state, &DrawElement);  // dotted lines draw their dots through the dispatcher
}

// Draws frame current_frame into its slot from what the state carries into it, and adds its
// charges to the decode's account when count is set.
void WalkFrame(RenderContext& context, bool count) {
    DecoderState& state = *context.state;
    StartFrameWork(state, context.current_frame == 0);
    if (context.shadow_pass & 1) ShadowPass(context);
    FrameSlot& slot = CurrentSlot(context);
    slot.dirty.left = -1;
    // Later frames pass over the static prefix that frame 0 froze into them.
    if (AnimationSeen(context)) DrawEnabled(context) = 0;
    for (const DrawingElement* e = context.header->first_element; e;) e = DrawElement(context, e);
    FlushPaints(state);
    if (slot.dirty.left == -1) slot.dirty = WholeSurface(context);
    if (!count) return;
    uint64_t& most = context.current_frame == 0 ? state.decode_work.first_charged
                                                : state.decode_work.most_later_charged;
    most = std::max(most, FrameWorkCharged(state));
    if (FrameWorkSpent(state)) ++state.decode_work.frames_cut;
}

// The values a frame leaves for the next one, and their return into the state.
FrameCarry TakeCarry(const RenderContext& context, int32_t next_frame, const DirtyRect& dirty) {
    const DecoderState& state = *context.state;
    FrameCarry c = state.frames;
    c.next_frame = next_frame;
    c.animation_seen = state.animation_seen;
    c.draw_enabled = state.draw_enabled;
    c.track_dirty_rect = state.track_dirty_rect;
    c.dash_on = context.options ? context.options->dash_on : 0;
    c.dash_off = context.options ? context.options->dash_off : 0;
    c.previous_dirty = dirty;
    c.background = context.background;
    c.mono_ink = context.mono_ink;
    return c;
}

void PutCarry(RenderContext& context, const FrameCarry& c) {
    DecoderState& state = *context.state;
    state.frames = c;
    state.animation_seen = c.animation_seen;
    state.draw_enabled = c.draw_enabled;
    state.track_dirty_rect = c.track_dirty_rect;
    if (context.options) {
        context.options->dash_on = c.dash_on;
        context.options->dash_off = c.dash_off;
    }
    context.background = c.background;
    context.mono_ink = c.mono_ink;
}

// Draws frame 0 into pixels; the prefix buffer receives what later frames start from.
void DrawFirstFrame(RenderContext& context, uint8_t* pixels, uint8_t* prefix, DirtyRect& raw) {
    DecoderState& state = *context.state;
    StartDecode(context);
    SetBackground(context);
    // As a zero-filled frame of the table starts.
    std::memset(pixels, 0, context.frame_size);
    FillWithBackground(context, pixels);
    state.frames.later_start_blank = 1;
    state.frames_counted = 0;
    state.repeats_frame_one = 0;
    FrameSlot slot = {{-1, 0, 0, 0}, pixels};
    context.frames = &slot;
    context.first_slot = 0;
    context.current_frame = 0;
    const uint8_t shadow_pass = context.shadow_pass;
    WalkFrame(context, true);
    context.shadow_pass = shadow_pass;
    state.frames_counted = 1;
    // A frame that reached no Animation leaves later frames as the background, and itself in the
    // prefix for the later frame whose walk first reaches one.
    if (context.frame_count > 1 && state.frames.later_start_blank) {
        std::memcpy(prefix, pixels, context.frame_size);
    }
    raw = slot.dirty;
    state.frames = TakeCarry(context, 1, raw);
    state.after_first = state.frames;
}

// Draws later frame k (k >= 1) into pixels from the carry the state holds for it.
void DrawLaterFrame(RenderContext& context, int32_t k, uint8_t* pixels, uint8_t* prefix, DirtyRect& raw) {
    DecoderState& state = *context.state;
    const FrameCarry carry_in = state.frames;
    PutCarry(context, carry_in);
    if (carry_in.later_start_blank) {
        std::memset(pixels, 0, context.frame_size);
        FillWithBackground(context, pixels);
    } else {
        std::memcpy(pixels, prefix, context.frame_size);
    }
    FrameSlot slot = {{-1, 0, 0, 0}, pixels};
    context.frames = &slot;
    context.first_slot = k;
    context.current_frame = k;
    const uint8_t shadow_pass = context.shadow_pass;
    context.shadow_pass = 0;
    const bool count = k == state.frames_counted;
    WalkFrame(context, count);
    context.shadow_pass = shadow_pass;
    if (count) state.frames_counted = k + 1;
    raw = slot.dirty;
    if (k == 1) state.repeats_frame_one = !state.animation_seen && !Straightforward(context);
    // Once frame 1 reached no Animation, nothing of a later frame's walk depends on its number:
    // every later frame starts as frame 1 did and draws what it drew.
    state.frames = state.repeats_frame_one ? state.after_first : TakeCarry(context, k + 1, raw);
    state.frames.next_frame = k + 1;
    state.frames.previous_dirty = raw;
}

}  // namespace

void StartLaterFrames(DecoderState& state, const DecoderState& first, int32_t frame) {
    state.decode_work = {0, 0, 0};
    state.mask_depth = 0;
    state.drawer = &DrawElement;
    state.straightforward_paths = first.straightforward_paths;
    state.after_first = first.after_first;
    state.frames = first.after_first;
    state.frames.next_frame = frame;
    state.repeats_frame_one = first.repeats_frame_one;
    state.frames_counted = frame;
}

void UnionDirtyRects(RenderContext& context) {
    for (int32_t i = context.frame_count - 1; i >= 1; --i) {
        UnionDirtyRect(context, context.frames[i].dirty, context.frames[i - 1].dirty);
    }
}

int32_t RenderFrames(RenderContext& context) {
    if (!context.state || !SurfaceBuffersFit(*context.state, context)) return -1;
    DecoderState& state = *context.state;
    state.prefix = nullptr;
    context.first_slot = 0;
    StartDecode(context);
    SetBackground(context);
    for (int32_t i = 0; i < context.frame_count; ++i) FillWithBackground(context, context.frames[i].pixels);
    const PaintDeferral deferral(state);

    // Set once frame 1 has been drawn without reaching an Animation element: then nothing of a
    // later frame's walk depends on its number. Frames 1 and up start as the same background
    // with the same budget and no shadow pass, so each is drawn exactly as frame 1 was, with the
    // same charges and the same cut, and is copied from it instead.
    bool repeats_frame_one = false;
    for (context.current_frame = 0; context.current_frame < context.frame_count; ++context.current_frame) {
        if (repeats_frame_one) {
            FrameSlot& slot = context.frames[context.current_frame];
            std::memcpy(slot.pixels, context.frames[1].pixels, context.frame_size);
            slot.dirty = context.frames[1].dirty;
            if (FrameWorkSpent(state)) ++state.decode_work.frames_cut;
            continue;
        }
        WalkFrame(context, true);
        repeats_frame_one = context.current_frame == 1 && !AnimationSeen(context) && !Straightforward(context);
    }
    StopFrameWork(state);

    UnionDirtyRects(context);
    if (context.frame_count > 0) context.frames[0].dirty = WholeSurface(context);
    return 0;
}

int32_t RenderFrame(RenderContext& context, int32_t frame, uint8_t* pixels, DirtyRect& dirty,
                    uint8_t* prefix) {
    if (!context.state || !SurfaceBuffersFit(*context.state, context) || !pixels ||
        (context.frame_count > 1 && !prefix) || !context.header) {
        return -1;
    }
    if (frame < 0 || frame >= context.frame_count) return -2;
    DecoderState& state = *context.state;
    if (frame > 0 && state.frames.next_frame == 0) return -2;  // frame 0 comes first
    FrameSlot* const frames = context.frames;
    const int32_t frame_count = context.frame_count;
    state.prefix = prefix;
    const PaintDeferral deferral(state);
    DirtyRect raw = {-1, 0, 0, 0};
    if (frame == 0) {
        DrawFirstFrame(context, pixels, prefix, raw);
        dirty = WholeSurface(context);
    } else {
        // A frame out of order replays the frames before it from frame 1 (or, once frames repeat
        // frame 1, starts as frame 1 did), drawing them into pixels too.
        if (frame < state.frames.next_frame && !(state.repeats_frame_one && frame >= 2)) {
            state.frames = state.after_first;
        }
        if (state.repeats_frame_one && frame >= 2) {
            // Every frame from 1 on draws what frame 1 drew, its rectangle included.
            state.frames = state.after_first;
            DrawLaterFrame(context, frame, pixels, prefix, raw);
            dirty = raw;
            UnionDirtyRect(context, dirty, raw);
        } else {
            for (int32_t k = state.frames.next_frame; k < frame; ++k) {
                DrawLaterFrame(context, k, pixels, prefix, raw);
            }
            const DirtyRect before = state.frames.previous_dirty;
            DrawLaterFrame(context, frame, pixels, prefix, raw);
            dirty = raw;
            UnionDirtyRect(context, dirty, before);
        }
    }
    StopFrameWork(state);
    state.prefix = nullptr;
    context.frames = frames;
    context.frame_count = frame_count;
    context.first_slot = 0;
    return 0;
}

}  // namespace kova
