// One decode: the decoder's entry points around the frame table, with the decoder states the
// decode owns. Frame 0 is drawn first; frames 1 and up follow one at a time, on worker threads
// when the settings ask for them.
#include "decode.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#ifndef __EMSCRIPTEN__
#include <thread>
#endif

namespace kova {
namespace {

// A decoder state with its surface buffers and paint log, all owned here and kept from one decode
// to the next when a DecodeReuse holds them.
struct OwnedState {
    std::unique_ptr<DecoderState> state;
    std::unique_ptr<uint8_t[]> surface;
    size_t surface_bytes = 0;
    std::unique_ptr<uint8_t[]> paint_log;
    bool surface_attached = false;  // the state holds buffers carved from surface

    // Makes the state and its paint log once; a state serves one decode after another without
    // being set up again, its paint log attached. False when memory runs out.
    bool Make() {
        if (state) return true;
        state.reset(new (std::nothrow) DecoderState);
        if (!state) return false;
        InitDecoderState(*state);
        const size_t log_bytes = PaintLogBytes();
        paint_log.reset(new (std::nothrow) uint8_t[log_bytes]);
        if (paint_log) AttachPaintLog(*state, paint_log.get(), log_bytes);  // optional: speed only
        return true;
    }

    // The buffers stay attached from one decode to the next. For the surface and masked-group
    // levels they were attached for, attaching them again would give the state the very same
    // buffers, and its clearing of them would change nothing: the decoder leaves them as they must
    // start after every use, and nothing else writes into this block.
    bool AttachSurface(const RenderContext& context) {
        const SurfaceBuffers& b = state->buffers;
        if (surface_attached && b.stride == context.stride && b.height == context.height &&
            b.mask_levels == MaskedGroupLevels(*context.header)) {
            return true;
        }
        surface_attached = false;
        const size_t bytes = SurfaceBufferBytes(context);
        if (!surface || bytes > surface_bytes) {
            surface.reset(new (std::nothrow) uint8_t[bytes]);
            surface_bytes = surface ? bytes : 0;
        }
        surface_attached = surface && AttachSurfaceBuffers(*state, context, surface.get(), surface_bytes);
        return surface_attached;
    }
};

// The fields of the carry that a frame's drawing depends on.
bool SameStart(const FrameCarry& a, const FrameCarry& b) {
    return a.animation_seen == b.animation_seen && a.draw_enabled == b.draw_enabled &&
           a.track_dirty_rect == b.track_dirty_rect && a.later_start_blank == b.later_start_blank &&
           a.dash_on == b.dash_on && a.dash_off == b.dash_off && a.background == b.background &&
           a.mono_ink == b.mono_ink;
}

void AddWork(DecodeWork& total, const DecodeWork& part) {
    total.most_later_charged = std::max(total.most_later_charged, part.most_later_charged);
    total.frames_cut += part.frames_cut;
}

// True once a newer decode superseded this one: no further frame is drawn.
bool Cancelled(const std::atomic<bool>* cancel) {
    return cancel && cancel->load(std::memory_order_relaxed);
}

// A run of later frames drawn by one state, from frame first to frame end - 1.
struct FrameRun {
    OwnedState* owned;
    RenderOptions options;
    RenderContext context;
    int first;
    int end;
    bool failed;
};

// Draws the run's frames; raw receives each frame's rectangle before the union pass.
void DrawRun(FrameRun& run, FrameSlot* slots, uint8_t* prefix, DirtyRect* raw,
             const std::atomic<bool>* cancel) {
    for (int k = run.first; k < run.end && !Cancelled(cancel); ++k) {
        if (RenderFrame(run.context, k, slots[k].pixels, slots[k].dirty, prefix) != 0) run.failed = true;
        raw[k] = run.owned->state->frames.previous_dirty;
    }
}

// Frames 1 and up over `jobs` runs, each on its own thread with its own state, from what frame 0
// left for frame 1. A run's first frame is exact when the run before it left the same start for
// it; otherwise that run and the ones after it are drawn again, on from the run before, so the
// frames and charges are always those of one serial walk.
bool DrawLaterFrames(std::vector<std::unique_ptr<OwnedState>>& states, const RenderContext& context,
                     FrameSlot* slots, uint8_t* prefix, int jobs, const std::atomic<bool>* cancel) {
    if (Cancelled(cancel)) return true;
    OwnedState& main = *states[0];
    const int frames = context.frame_count;
    const int later = frames - 1;
    const DecoderState& first = *main.state;
    // Only frames that start from the prefix of an Animation element have a start to share.
    if (jobs > later) jobs = later;
    if (jobs < 2 || !first.after_first.animation_seen || first.after_first.later_start_blank) {
        RenderContext c = context;
        for (int k = 1; k < frames && !Cancelled(cancel); ++k) {
            if (RenderFrame(c, k, slots[k].pixels, slots[k].dirty, prefix) != 0) return false;
        }
        return true;
    }
    std::vector<DirtyRect> raw(static_cast<size_t>(frames));
    raw[0] = first.frames.previous_dirty;
    std::vector<std::unique_ptr<FrameRun>> runs;
    for (int j = 0; j < jobs; ++j) {
        auto run = std::make_unique<FrameRun>();
        run->first = 1 + later * j / jobs;
        run->end = 1 + later * (j + 1) / jobs;
        run->failed = false;
        run->options = *context.options;
        run->context = context;
        run->context.options = &run->options;
        if (states.size() < static_cast<size_t>(j) + 2) states.push_back(std::make_unique<OwnedState>());
        run->owned = states[static_cast<size_t>(j) + 1].get();
        if (!run->owned->Make() || !run->owned->AttachSurface(context)) return false;
        run->context.state = run->owned->state.get();
        StartLaterFrames(*run->owned->state, first, run->first);
        run->owned->state->stop = cancel;
        runs.push_back(std::move(run));
    }
#ifdef __EMSCRIPTEN__
    for (auto& run : runs) DrawRun(*run, slots, prefix, raw.data(), cancel);
#else
    {
        std::vector<std::thread> threads;
        for (size_t j = 1; j < runs.size(); ++j) {
            threads.emplace_back(DrawRun, std::ref(*runs[j]), slots, prefix, raw.data(), cancel);
        }
        DrawRun(*runs[0], slots, prefix, raw.data(), cancel);
        for (std::thread& t : threads) t.join();
    }
#endif
    if (Cancelled(cancel)) return true;
    DecodeWork total = first.decode_work;
    for (size_t j = 0; j < runs.size(); ++j) {
        FrameRun& run = *runs[j];
        if (run.failed) return false;
        if (j > 0 && !SameStart(runs[j - 1]->owned->state->frames, first.after_first)) {
            // The run before left another start: draw the rest on from it, serially.
            FrameRun& previous = *runs[j - 1];
            const int32_t cut_before = previous.owned->state->decode_work.frames_cut;
            previous.end = frames;
            previous.first = run.first;
            DrawRun(previous, slots, prefix, raw.data(), cancel);
            if (previous.failed) return false;
            DecodeWork more = previous.owned->state->decode_work;
            more.frames_cut -= cut_before;
            AddWork(total, more);
            *context.options = previous.options;
            main.state->decode_work = total;
            return true;
        }
        AddWork(total, run.owned->state->decode_work);
        // A run's first frame covers the rectangle of the frame before, which another run drew.
        if (j > 0) {
            slots[run.first].dirty = raw[run.first];
            UnionDirtyRect(context, slots[run.first].dirty, raw[run.first - 1]);
        }
    }
    // The options as the last frame left them (a dashed stroke sets its dash cells).
    *context.options = runs.back()->options;
    main.state->decode_work = total;
    return true;
}

}  // namespace

struct DecodeReuse::Parts {
    FrameTable spare;                                  // the frames the last install replaced
    std::vector<std::unique_ptr<OwnedState>> states;   // the decode's own, then the workers'
    std::unique_ptr<uint8_t[]> prefix;
    size_t prefix_bytes = 0;
};

DecodeReuse::DecodeReuse() : parts_(std::make_unique<Parts>()) {}
DecodeReuse::~DecodeReuse() = default;

void DecodeReuse::Clear() { *parts_ = Parts{}; }

void DecodeReuse::KeepSpare(FrameTable&& frames) { parts_->spare = std::move(frames); }

namespace {

// The frame table of a decode: the spare one when the frames fit in it and come from the same
// memory, else a new zero-filled one. Every frame a decode draws is written whole, so what a
// reused buffer held does not show; frames left undrawn are cleared, as a new table has them.
FrameTable TakeFrames(DecodeReuse::Parts& reuse, int count, uint32_t frame_size, bool later_drawn,
                      const FrameMemory& memory) {
    if (reuse.spare.memory() == &memory && reuse.spare.Reshape(count, frame_size)) {
        if (!later_drawn) {
            for (int i = 1; i < count; ++i) std::memset(reuse.spare.slots()[i].pixels, 0, frame_size);
        }
        return std::move(reuse.spare);
    }
    reuse.spare.Release();
    return FrameTable::Allocate(count, frame_size, memory);
}

}  // namespace

DecodeOutcome DecodeDrawing(const DecodeSettings& settings, FrameTable& table,
                            const FrameMemory& memory) {
    DecodeReuse reuse;
    return DecodeDrawing(settings, table, reuse, memory);
}

DecodeOutcome DecodeDrawing(const DecodeSettings& settings, FrameTable& table, DecodeReuse& reused,
                            const FrameMemory& memory) {
    DecodeOutcome outcome{};
    outcome.screen = ApplyOrientation(settings.screen, settings.portrait);

    DecodeReuse::Parts& reuse = reused.parts();
    if (reuse.states.empty()) reuse.states.push_back(std::make_unique<OwnedState>());
    OwnedState& main = *reuse.states[0];
    if (!main.Make()) return outcome;
    DecoderState& state = *main.state;
    state.stop = settings.cancel;

    // The decoder writes the fitted size back over the target size.
    uint16_t width = outcome.screen.width;
    uint16_t height = outcome.screen.height;
    DrawingHeader header{};
    PrepareDrawing(state, settings.file->data, static_cast<uint16_t>(settings.file->length), 1,
                   width, height, header);
    outcome.drawing = {width, height};

    RenderOptions options = settings.options;
    RenderContext context{};
    context.styled = 1;
    context.default_style = nullptr;
    context.options = &options;
    context.header = &header;
    context.state = &state;
    SetPenOptions(options, width, height);
    std::copy(options.line_width, options.line_width + 4, outcome.line_widths);

    SetupRenderContext(context, height, options.colour_request);
    outcome.anim_flags = context.anim_flags;
    outcome.plan = PlanFrames(context.anim_flags, settings.animation_on, settings.frame_rate,
                              settings.timer_delay);
    context.frame_count = outcome.plan.frame_count;

    if (Cancelled(settings.cancel)) {
        outcome.options = options;
        outcome.cancelled = true;
        return outcome;
    }
    FrameTable fresh = TakeFrames(reuse, context.frame_count, context.frame_size,
                                  !settings.first_frame_only, memory);
    // The static content later frames start from, while frames 1 and up are drawn.
    const size_t prefix_bytes = std::max<size_t>(context.frame_size, 1);
    if (!reuse.prefix || prefix_bytes > reuse.prefix_bytes) {
        reuse.prefix.reset(new (std::nothrow) uint8_t[prefix_bytes]);
        reuse.prefix_bytes = reuse.prefix ? prefix_bytes : 0;
    }
    uint8_t* const prefix = reuse.prefix.get();
    // Whatever happens from here, a table that is not installed stays for the next decode.
    const auto keep_spare = [&reuse, &fresh] {
        if (!fresh.empty()) reuse.spare = std::move(fresh);
    };
    if (fresh.empty() || !prefix || !main.AttachSurface(context)) {
        keep_spare();
        outcome.options = options;
        return outcome;
    }
    FrameSlot* slots = fresh.slots();
    int jobs = settings.jobs;
#ifndef __EMSCRIPTEN__
    if (jobs <= 0) jobs = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
#else
    jobs = 1;
#endif
    const bool drawn = RenderFrame(context, 0, slots[0].pixels, slots[0].dirty, prefix) == 0 &&
                       (settings.first_frame_only ||
                        DrawLaterFrames(reuse.states, context, slots, prefix, jobs, settings.cancel));
    if (!drawn) {
        keep_spare();
        outcome.options = options;
        return outcome;
    }
    if (Cancelled(settings.cancel)) {
        keep_spare();
        outcome.options = options;
        outcome.cancelled = true;
        return outcome;
    }

    outcome.options = options;
    outcome.installed = true;
    outcome.stride = context.stride;
    outcome.bits_per_pixel = context.bits_per_pixel;
    outcome.background = context.background;
    outcome.mono_ink = context.mono_ink;
    outcome.work = LastDecodeWork(state);
    // Only now, with the new frames complete, do the previous ones go, to be the next spare.
    reuse.spare = std::move(table);
    table = std::move(fresh);
    return outcome;
}

}  // namespace kova
