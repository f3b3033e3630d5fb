#include "compose/draw_element.h"

#include <cstring>

#include "compose/renderers.h"
#include "raster/paint_log.h"
#include "raster/work_budget.h"

namespace kova {
namespace {

thread_local uint8_t draw_enabled = 1;    // Stroke and Shape elements draw only while set
thread_local uint8_t animation_seen = 0;  // the first Animation element has been reached

// The first Animation element freezes what frame 0 holds so far into every later frame.
void CopyFrameZero(RenderContext& context) {
    FlushPaints();
    for (int32_t i = 1; i < context.frame_count; ++i) {
        std::memmove(context.frames[i].pixels, context.frames[0].pixels, context.frame_size);
    }
}

}  // namespace

uint8_t& DrawEnabled() { return draw_enabled; }

uint8_t& AnimationSeen() { return animation_seen; }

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
    if (!ChargeWork(kElementWork + kStrokePointWork * points)) return nullptr;
    const bool styled = context.styled & 1;
    // Plain mode draws strokes only: other records carry no stroke fields to draw.
    if (!styled && element->kind != ElementKind::Stroke) return element->next;

    switch (element->kind) {
    case ElementKind::Stroke:
    case ElementKind::Shape: {
        if (!DrawEnabled()) return element->next;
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
        if (!AnimationSeen()) {
            AnimationSeen() = 1;
            CopyFrameZero(context);
        } else {
            DrawEnabled() = 1;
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
        if (!first || FrameWorkSpent()) return nullptr;
        DrawElement(context, first);
        first = first->next;
    }
    return first;
}

}  // namespace kova
