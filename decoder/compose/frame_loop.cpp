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

thread_local DecodeWork decode_work = {0, 0, 0};  // the last RenderFrames call's account

DirtyRect WholeSurface(const RenderContext& context) {
    return {0, 0, static_cast<int16_t>(context.stride - 1), static_cast<int16_t>(context.height - 1)};
}

void FillFrames(RenderContext& context, uint8_t value) {
    for (int32_t i = 0; i < context.frame_count; ++i) {
        std::memset(context.frames[i].pixels, value, context.frame_size);
    }
}

// Every frame starts as the background. One-bit frames start as white paper whatever the
// background; two-bit frames start white too.
void FillBackground(RenderContext& context) {
    if (!(context.styled & 1)) {
        context.background = 0;
        FillFrames(context, 0);
        return;
    }
    const DrawingHeader& header = *context.header;
    const int c = header.background_colour;
    context.background = c;
    const bool ink_from_palette =
        header.colour_mode == 0 && (context.options->colour_request & 4) && header.has_palette;
    context.mono_ink = ink_from_palette ? header.palette[0] : 0;
    switch (context.bits_per_pixel) {
    case 1:
        if (c == 0) FillFrames(context, 0);
        break;
    case 2:
        FillFrames(context, 0xFF);
        break;
    case 6:
        for (int32_t i = 0; i < context.frame_count; ++i) {
            FillSixBitColour(context.frames[i].pixels, context.frame_size, c);
        }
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

}  // namespace

void UnionDirtyRects(RenderContext& context) {
    const auto right_edge = static_cast<int16_t>(context.stride - 1);
    const auto bottom_edge = static_cast<int16_t>(context.height - 1);
    for (int32_t i = context.frame_count - 1; i >= 1; --i) {
        DirtyRect& a = context.frames[i].dirty;
        const DirtyRect& b = context.frames[i - 1].dirty;
        a.left = std::max<int16_t>(std::min(a.left, b.left), 0);
        a.top = std::max<int16_t>(std::min(a.top, b.top), 0);
        a.right = std::min(std::max(a.right, b.right), right_edge);
        a.bottom = std::min(std::max(a.bottom, b.bottom), bottom_edge);
    }
}

const DecodeWork& LastDecodeWork() { return decode_work; }

int32_t RenderFrames(RenderContext& context) {
    decode_work = {0, 0, 0};
    FillBackground(context);
    AnimationSeen() = 0;
    DrawEnabled() = 1;
    TrackDirtyRect() = 0;
    const PaintDeferral deferral;
    SetElementDrawer(&DrawElement);  // dotted lines draw their dots through the dispatcher

    // Set once frame 1 has been drawn without reaching an Animation element: then nothing of a
    // later frame's walk depends on its number. Frames 1 and up start as the same background
    // with the same budget and no shadow pass, so each is drawn exactly as frame 1 was, with the
    // same charges and the same cut, and is copied from it instead.
    bool repeats_frame_one = false;
    for (context.current_frame = 0; context.current_frame < context.frame_count; ++context.current_frame) {
        if (context.current_frame > 0 && context.stop && context.stop->load(std::memory_order_relaxed)) {
            break;
        }
        if (repeats_frame_one) {
            FrameSlot& slot = context.frames[context.current_frame];
            std::memcpy(slot.pixels, context.frames[1].pixels, context.frame_size);
            slot.dirty = context.frames[1].dirty;
            if (FrameWorkSpent()) ++decode_work.frames_cut;
            continue;
        }
        StartFrameWork(context.current_frame == 0);
        if (context.shadow_pass & 1) ShadowPass(context);
        FrameSlot& slot = context.frames[context.current_frame];
        slot.dirty.left = -1;
        // Later frames pass over the static prefix that frame 0 froze into them.
        if (AnimationSeen()) DrawEnabled() = 0;
        for (const DrawingElement* e = context.header->first_element; e;) e = DrawElement(context, e);
        FlushPaints();
        if (slot.dirty.left == -1) slot.dirty = WholeSurface(context);
        uint64_t& most = context.current_frame == 0 ? decode_work.first_charged
                                                    : decode_work.most_later_charged;
        most = std::max(most, FrameWorkCharged());
        if (FrameWorkSpent()) ++decode_work.frames_cut;
        repeats_frame_one = context.current_frame == 1 && !AnimationSeen() && !StraightforwardPaths();
    }
    StopFrameWork();

    UnionDirtyRects(context);
    if (context.frame_count > 0) context.frames[0].dirty = WholeSurface(context);
    return 0;
}

}  // namespace kova
