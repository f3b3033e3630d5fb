#include "compose/masked_group.h"

#include <new>

#include "compose/draw_element.h"
#include "compose/renderers.h"
#include "raster/fill.h"
#include "raster/paint_log.h"
#include "raster/work_budget.h"

namespace kova {
namespace {

uint8_t* HeapMask(size_t bytes) { return new (std::nothrow) uint8_t[bytes](); }

void ReleaseHeapMask(uint8_t* mask) { delete[] mask; }

thread_local MaskAllocator allocate_mask = &HeapMask;
thread_local MaskReleaser release_mask = &ReleaseHeapMask;

// Owns one mask for the duration of a call.
class Mask {
  public:
    explicit Mask(size_t bytes) : bits_(allocate_mask(bytes)) {}
    ~Mask() {
        if (bits_) release_mask(bits_);
    }
    Mask(const Mask&) = delete;
    Mask& operator=(const Mask&) = delete;
    uint8_t* bits() const { return bits_; }

  private:
    uint8_t* bits_;
};

}  // namespace

void SetMaskAllocator(MaskAllocator allocate, MaskReleaser release) {
    const bool heap = !allocate || !release;
    allocate_mask = heap ? &HeapMask : allocate;
    release_mask = heap ? &ReleaseHeapMask : release;
}

const DrawingElement* DrawMaskedGroup(RenderContext& context, const DrawingElement* first,
                                      unsigned count) {
    const size_t bytes = static_cast<size_t>(MaskBytes(context));
    if (!ChargeWork(kMaskRowWork * static_cast<uint64_t>(context.height > 0 ? context.height : 0) +
                    kMaskByteWork * static_cast<uint64_t>(bytes))) {
        return nullptr;
    }
    Mask outline_mask(bytes);
    if (!outline_mask.bits()) return nullptr;
    Mask content_mask(bytes);
    if (!content_mask.bits()) return nullptr;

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
    FrameSlot slot = {{-1, 0, 0, 0}, outline_mask.bits()};
    context.frames = &slot;
    context.bits_per_pixel = 1;
    context.frame_count = 1;
    context.current_frame = 0;

    DrawElement(context, outline);
    slot.pixels = content_mask.bits();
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
    PaintMaskedContent(context, outline_mask.bits(), content_mask.bits(), colour,
                       context.frames[context.current_frame].pixels);

    DrawElement(context, outline);
    return e;
}

}  // namespace kova
