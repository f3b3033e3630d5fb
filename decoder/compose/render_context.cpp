#include <cstdint>

#include "decoder.h"
#include "round_half_away.h"

namespace kova {
namespace {

// Surface width for the fitting code portrait * 4 + aspect_code: 4:3, 16:9 and their portrait
// turns; every other code is square.
int32_t SurfaceWidth(int code, int32_t height) {
    switch (code) {
    case 1: return RoundHalfAway(height * 1.3333333333333333);
    case 2: return RoundHalfAway(height * 1.7777777777777777);
    case 5: return RoundHalfAway(height * 0.75);
    case 6: return RoundHalfAway(height * 0.5625);
    default: return height;
    }
}

uint8_t AnimationFeatures(const DrawingHeader& header) {
    uint8_t flags = 0;
    if (!header.styled) return flags;
    for (const DrawingElement* e = header.first_element; e; e = e->next) {
        if (e->kind != ElementKind::Animation) continue;
        if (e->animation.timed) flags |= AnimTimed;
        if (e->animation.rotating) flags |= AnimRotating;
        if (e->animation.scaling) flags |= AnimScaling;
        if (e->animation.moving) flags |= AnimMoving;
    }
    return flags;
}

// The first depth the request allows, tried in the order that suits the drawing's colours;
// a request without any depth keeps the current one.
int32_t BitsPerPixel(int colour_mode, int32_t request, int32_t current) {
    static constexpr int kOrder[3][3] = {{0, 1, 2}, {1, 2, 0}, {2, 1, 0}};
    static constexpr int32_t kDepth[3] = {1, 2, 6};
    const int* order = kOrder[colour_mode == 0 ? 0 : colour_mode == 1 ? 1 : 2];
    for (int i = 0; i < 3; ++i) {
        if (request & (1 << order[i])) return kDepth[order[i]];
    }
    return current;
}

}  // namespace

int32_t SetupRenderContext(RenderContext& context, int32_t height, int32_t colour_request) {
    const DrawingHeader& header = *context.header;
    context.height = height;
    context.width = SurfaceWidth(header.portrait * 4 + header.aspect_code, height);
    context.stride = (context.width + 7) / 8 * 8;
    context.anim_flags = AnimationFeatures(header);
    context.shadow_pass = static_cast<uint8_t>((context.styled & 1) && header.has_shadow_flag);
    context.bits_per_pixel = (context.styled & 1)
                                 ? BitsPerPixel(header.colour_mode, colour_request, context.bits_per_pixel)
                                 : 1;
    // Every row is whole bytes at every depth, since stride is a multiple of 8.
    const int64_t bits = static_cast<int64_t>(context.stride) * context.height;
    context.frame_size = static_cast<uint32_t>(bits / 8 * context.bits_per_pixel);
    return 0;
}

}  // namespace kova
