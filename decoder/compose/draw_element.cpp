#include "compose/draw_element.h"

#include <cstring>

#include "compose/renderers.h"
#include "raster/paint_log.h"
#include "raster/work_budget.h"

namespace kova {
namespace {

// The first Animation element freezes what frame 0 holds so far into every later frame. Drawn a
// frame at a time, the later frames are the prefix buffer: frame 0 copies itself there, and a later
// frame (frame 0 reached no Animation, so the prefix holds frame 0 as it ended) copies it back.
void CopyFrameZero(RenderContext& context) {
    DecoderState& state = *context.state;
    FlushPaints(state);
    if (state.prefix) {
        if (context.frame_count <= 1) return;
        uint8_t* pixels = CurrentSlot(context).pixels;
        if (context.current_frame == 0) std::memcpy(state.prefix, pixels, context.frame_size);
        else std::memcpy(pixels, state.prefix, context.frame_size);
        state.frames.later_start_blank = 0;
        return;
    }
    for (int32_t i = 1; i < context.frame_count; ++i) {
        std::memmove(context.frames[i].pixels, context.frames[0].pixels, context.frame_size);
    }
}

}  // namespace

void ResolveStyle(const RenderContext& context, const DrawingElement& element, ElementStyle& style) {
    // The element's own fill colour stands even when it is not filled: a width-class-0 outline
    // is painted in it.
    style.fill_colour = element.fill_colour;
    if (context.styled & 1) {
        style.width_class = element.width_class;
        style.colour = element.colour;
        style.line_type = element.line_type;
        style.filled = element.filled;
        style.shadow = element.shadow;
        return;
    }
    if (context.default_style) {
        style.width_class = context.default_style->width_class;
        style.line_type = context.default_style->line_type;
    } else {
        style.width_class = 1;
        style.line_type = 0;
    }
    style.filled = 0;
    style.shadow = 0;
    style.colour = 1;
}

const DrawingElement* DrawElement(RenderContext& context, const DrawingElement* element) {
    if (!element) return nullptr;
    // A stroke's points are copied, mapped and traced whatever else it draws.
    const uint64_t points =
        element->kind == ElementKind::Stroke && element->stroke.point_count > 0
            ? static_cast<uint64_t>(element->stroke.point_count) : 0;
    if (!ChargeWork(context, kElementWork + kStrokePointWork * points)) return nullptr;
    const bool styled = context.styled & 1;
    // Plain mode draws strokes only: other records carry no stroke fields to draw.
    if (!styled && element->kind != ElementKind::Stroke) return element->next;

    switch (element->kind) {
    case ElementKind::Stroke:
    case ElementKind::Shape: {
        if (!DrawEnabled(context)) return element->next;
        // Strokes and shapes are drawn with a resolved style, which the drawing may change; the
        // element itself is only read. Every field of the style is set here or by ResolveStyle,
        // so it is not zeroed first (a zeroed local is a checked memset in instrumented builds).
        ElementStyle style;
        style.kind = static_cast<int32_t>(styled ? element->kind : ElementKind::Stroke);
        ResolveStyle(context, *element, style);
        if (element->kind == ElementKind::Stroke) DrawStroke(context, *element, style);
        else DrawShape(context, *element, style);
        return element->next;
    }
    case ElementKind::Instance:
        DrawInstance(context, *element);
        return element->next;
    case ElementKind::Group:
        return DrawGroup(context, element->next, element->group.count);
    case ElementKind::MaskedGroup:
        return DrawMaskedGroup(context, element->next, element->group.count);
    case ElementKind::Animation:
        if (!AnimationSeen(context)) {
            AnimationSeen(context) = 1;
            CopyFrameZero(context);
        } else {
            DrawEnabled(context) = 1;
        }
        return DrawAnimation(context, *element);
    default:  // Style (applied when the file was read) and unknown kinds draw nothing
        return element->next;
    }
}

const DrawingElement* DrawGroup(RenderContext& context, const DrawingElement* first, unsigned count) {
    // A nested element that consumes followers does not shorten the outer count: its followers
    // are visited again as members of this group.
    for (; count > 0; --count) {
        if (!first || FrameWorkSpent(context)) return nullptr;
        DrawElement(context, first);
        first = first->next;
    }
    return first;
}

}  // namespace kova
