#include "compose/masked_group.h"

#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "compose/draw_element.h"
#include "compose/renderers.h"
#include "raster/fill.h"
#include "raster/paint_log.h"
#include "raster/work_budget.h"

namespace kova {
namespace {

// A masked group draws its members, which may be masked groups themselves, while it holds its
// masks; so each nesting depth has its own pair of buffers, kept for the thread's later visits
// instead of being allocated and zero-filled for every visit. Each visit is charged for every mask
// byte first, so a frame's budget bounds what all depths together hold.
struct DepthMasks {
    std::unique_ptr<uint8_t[]> bits[2];
    size_t capacity = 0;
};
thread_local std::vector<DepthMasks> depth_masks;
thread_local size_t depth = 0;  // masked groups being drawn on this thread

thread_local MaskAllocator allocate_mask = nullptr;  // null: the buffers of depth_masks
thread_local MaskReleaser release_mask = nullptr;

// The two zero-filled masks of one masked-group visit, given back when it ends.
class Masks {
  public:
    explicit Masks(size_t bytes) : level_(depth++), release_(release_mask) {
        if (release_) {
            bits_[0] = allocate_mask(bytes);
            if (bits_[0]) bits_[1] = allocate_mask(bytes);
            return;
        }
        if (depth_masks.size() <= level_) depth_masks.resize(level_ + 1);
        DepthMasks& masks = depth_masks[level_];
        if (masks.capacity < bytes || !masks.bits[0]) {
            for (auto& b : masks.bits) b.reset(new (std::nothrow) uint8_t[bytes ? bytes : 1]);
            masks.capacity = bytes;
            if (!masks.bits[0] || !masks.bits[1]) {
                for (auto& b : masks.bits) b.reset();
                return;
            }
        }
        for (int k = 0; k < 2; ++k) {
            bits_[k] = masks.bits[k].get();
            std::memset(bits_[k], 0, bytes);
        }
    }
    ~Masks() {
        --depth;
        if (!release_) return;
        for (uint8_t* b : bits_) {
            if (b) release_(b);
        }
    }
    Masks(const Masks&) = delete;
    Masks& operator=(const Masks&) = delete;
    uint8_t* outline() const { return bits_[0]; }
    uint8_t* content() const { return bits_[1]; }

  private:
    size_t level_;
    MaskReleaser release_;  // null: the buffers of depth_masks
    uint8_t* bits_[2] = {nullptr, nullptr};
};

}  // namespace

void SetMaskAllocator(MaskAllocator allocate, MaskReleaser release) {
    const bool own = !allocate || !release;
    allocate_mask = own ? nullptr : allocate;
    release_mask = own ? nullptr : release;
}

const DrawingElement* DrawMaskedGroup(RenderContext& context, const DrawingElement* first,
                                      unsigned count) {
    const size_t bytes = static_cast<size_t>(MaskBytes(context));
    if (!ChargeWork(kMaskRowWork * static_cast<uint64_t>(context.height > 0 ? context.height : 0) +
                    kMaskByteWork * static_cast<uint64_t>(bytes))) {
        return nullptr;
    }
    const Masks masks(bytes);
    if (!masks.outline() || !masks.content()) return nullptr;

    const DrawingElement* outline = first;
    unsigned skipped = 1;
    for (; outline && outline->kind == ElementKind::Style; outline = outline->next) ++skipped;
    if (!outline) return nullptr;

    // The group draws into a one-frame 1-bit surface of its own: the outline first, into the
    // outline mask, then the members into the content mask.
    FrameSlot* const frames = context.frames;
    const int32_t bits_per_pixel = context.bits_per_pixel;
    const int32_t current_frame = context.current_frame;
    const int32_t frame_count = context.frame_count;
    FrameSlot slot = {{-1, 0, 0, 0}, masks.outline()};
    context.frames = &slot;
    context.bits_per_pixel = 1;
    context.frame_count = 1;
    context.current_frame = 0;

    DrawElement(context, outline);
    slot.pixels = masks.content();
    const DrawingElement* e = outline->next;
    for (unsigned n = skipped < count ? count - skipped : 0; n > 0 && e && !FrameWorkSpent(); --n) {
        DrawElement(context, e);
        e = e->next;
    }

    context.frames = frames;
    context.bits_per_pixel = bits_per_pixel;
    context.current_frame = current_frame;
    context.frame_count = frame_count;
    // The masks are read and released below, and the content is painted into the frame directly.
    FlushPaints();
    // A frame whose budget ran out meanwhile draws nothing more, the masked members included.
    if (FrameWorkSpent()) return nullptr;

    // Kinds without a style block have colour 0.
    const int colour = outline->next ? outline->next->colour : 0;
    PaintMaskedContent(context, masks.outline(), masks.content(), colour,
                       context.frames[context.current_frame].pixels);

    DrawElement(context, outline);
    return e;
}

}  // namespace kova
