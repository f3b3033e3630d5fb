#include <algorithm>
#include <cstring>

#include "compose/draw_element.h"
#include "compose/renderers.h"
#include "raster/fill.h"
#include "raster/paint_log.h"
#include "raster/pixels.h"
#include "raster/work_budget.h"

namespace kova {
namespace {

// A masked group draws its members, which may be masked groups themselves, while it holds its
// masks; so each nesting depth has its own pair of masks in the state's surface buffers. Every
// walk moves on along the list, so the nesting is at most the drawing's number of masked groups,
// for which the buffers were sized. Each visit is charged for every mask byte first, so a frame's
// budget bounds what all depths together clear and paint.
class Masks {
  public:
    // clear: the masks start zero-filled; otherwise they hold what they held.
    Masks(DecoderState& state, size_t bytes, bool clear) : state_(state) {
        const SurfaceBuffers& buffers = state.buffers;
        const size_t level = state.mask_depth++;
        if (level >= static_cast<size_t>(buffers.mask_levels) || bytes > buffers.mask_bytes) return;
        for (int k = 0; k < 2; ++k) {
            bits_[k] = buffers.group_masks + (2 * level + static_cast<size_t>(k)) * buffers.mask_bytes;
            if (clear) std::memset(bits_[k], 0, bytes);
        }
    }
    ~Masks() { --state_.mask_depth; }
    Masks(const Masks&) = delete;
    Masks& operator=(const Masks&) = delete;
    uint8_t* outline() const { return bits_[0]; }
    uint8_t* content() const { return bits_[1]; }

  private:
    DecoderState& state_;
    uint8_t* bits_[2] = {nullptr, nullptr};
};

// Whether a walk over the `span` elements from e, which visits each of them and, through Groups
// and masked groups, the followers they count, can meet an Animation element or an Instance
// (whose target may lie anywhere). Every element such a walk visits lies within the span grown
// by each group's count.
bool MayReachAnimation(const DrawingElement* e, unsigned span) {
    for (; e && span > 0; e = e->next) {
        if (e->kind == ElementKind::Animation || e->kind == ElementKind::Instance) return true;
        --span;
        if ((e->kind == ElementKind::Group || e->kind == ElementKind::MaskedGroup) && e->group.count > span) {
            span = e->group.count;
        }
    }
    return false;
}

}  // namespace

const DrawingElement* DrawMaskedGroup(RenderContext& context, const DrawingElement* first,
                                      unsigned count) {
    const size_t bytes = static_cast<size_t>(MaskBytes(context));
    if (!ChargeWork(context, kMaskRowWork * static_cast<uint64_t>(context.height > 0 ? context.height : 0) +
                    kMaskByteWork * static_cast<uint64_t>(bytes))) {
        return nullptr;
    }
    const DrawingElement* outline = first;
    unsigned skipped = 1;
    for (; outline && outline->kind == ElementKind::Style; outline = outline->next) ++skipped;
    // Only Stroke and Shape elements paint, and only while DrawEnabled is set, which within a
    // frame only an Animation element sets. A group met while it is clear (a later frame passing
    // over the static part), whose walk can reach no Animation element, paints nothing into its
    // masks, so that they would stay clear and nothing would be painted through them: they are
    // neither cleared nor read. The walk and its charges are the same.
    const bool paints = Straightforward(context) || DrawEnabled(context) ||
                        MayReachAnimation(first, std::max(count, skipped));
    const Masks masks(*context.state, bytes, paints);
    if (!masks.outline() || !masks.content()) return nullptr;
    if (!outline) return nullptr;

    // The group draws into a one-frame 1-bit surface of its own: the outline first, into the
    // outline mask, then the members into the content mask.
    FrameSlot* const frames = context.frames;
    const int32_t bits_per_pixel = context.bits_per_pixel;
    const int32_t current_frame = context.current_frame;
    const int32_t frame_count = context.frame_count;
    const int32_t first_slot = context.first_slot;
    FrameSlot slot = {{-1, 0, 0, 0}, masks.outline()};
    context.frames = &slot;
    context.bits_per_pixel = 1;
    context.frame_count = 1;
    context.current_frame = 0;
    context.first_slot = 0;

    DrawElement(context, outline);
    slot.pixels = masks.content();
    const DrawingElement* e = outline->next;
    for (unsigned n = skipped < count ? count - skipped : 0; n > 0 && e && !FrameWorkSpent(context); --n) {
        DrawElement(context, e);
        e = e->next;
    }

    context.frames = frames;
    context.bits_per_pixel = bits_per_pixel;
    context.current_frame = current_frame;
    context.frame_count = frame_count;
    context.first_slot = first_slot;
    // The masks are read and released below, and the content is painted into the frame directly.
    FlushPaints(*context.state);
    // A frame whose budget ran out meanwhile draws nothing more, the masked members included.
    if (FrameWorkSpent(context)) return nullptr;

    // Kinds without a style block have colour 0.
    const int colour = outline->next ? outline->next->colour : 0;
    if (paints) {
        PaintMaskedContent(context, masks.outline(), masks.content(), colour,
                           CurrentSlot(context).pixels);
    }

    DrawElement(context, outline);
    return e;
}

}  // namespace kova
