// One decode: the decoder's three entry points around the frame table.
#include "decode.h"

#include <algorithm>
#include <utility>

namespace kova {

DecodeOutcome DecodeDrawing(const DecodeSettings& settings, FrameTable& table,
                            const FrameMemory& memory) {
    DecodeOutcome outcome{};
    outcome.screen = ApplyOrientation(settings.screen, settings.portrait);

    // The decoder writes the fitted size back over the target size.
    uint16_t width = outcome.screen.width;
    uint16_t height = outcome.screen.height;
    DrawingHeader header{};
    PrepareDrawing(settings.file->data, static_cast<uint16_t>(settings.file->length), 1, width,
                   height, header);
    outcome.drawing = {width, height};

    RenderOptions options = settings.options;
    RenderContext context{};
    context.styled = 1;
    context.default_style = nullptr;
    context.options = &options;
    context.header = &header;
    SetPenOptions(options, width, height);
    std::copy(options.line_width, options.line_width + 4, outcome.line_widths);

    SetupRenderContext(context, height, options.colour_request);
    outcome.anim_flags = context.anim_flags;
    outcome.plan = PlanFrames(context.anim_flags, settings.animation_on, settings.frame_rate,
                              settings.timer_delay);
    context.frame_count = outcome.plan.frame_count;

    FrameTable fresh = FrameTable::Allocate(context.frame_count, context.frame_size, memory);
    if (fresh.empty()) {
        outcome.options = options;
        return outcome;
    }
    context.frames = fresh.slots();
    // Frame 0 alone: the decoder stops before frame 1.
    const std::atomic<bool> after_first{true};
    context.stop = settings.first_frame_only ? &after_first : settings.cancel;
    RenderFrames(context);
    if (settings.cancel && settings.cancel->load()) {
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
    // Only now, with the new frames complete, do the previous ones go.
    table = std::move(fresh);
    return outcome;
}

}  // namespace kova
