// The decoder state's starting values and the caller's buffers it is given.
#include <algorithm>
#include <cstring>

#include "compose/frame_loop.h"
#include "decoder.h"

namespace kova {
namespace {

// Sizes and hands out one caller-supplied block of memory that drawing uses as scratch space, and
// sets the decoder state's starting values. One size calculation serves the byte count reported to
// the caller, the carving of the block and the later check that it still fits, so the three agree.
// The state must be initialised before the block is attached, because initialising clears the
// buffer pointers. The state only points into the block, so the caller must keep it alive while
// drawing.
constexpr uint64_t kAlign = 8;  // every part of the surface buffers starts on an 8-byte boundary

uint64_t Aligned(uint64_t bytes) { return (bytes + kAlign - 1) / kAlign * kAlign; }

// The parts of the surface buffers, in bytes, for a surface and a number of masked-group levels.
struct BufferParts {
    // Counts of elements, not bytes: Total and AttachSurfaceBuffers both multiply by the element
    // size, so a changed element type must be changed in both.
    uint64_t coverage_words, box_words, seeds, side_runs, row_words, mask_bytes, levels;
    uint64_t Total() const {
        return Aligned(8 * coverage_words) + Aligned(8 * box_words) + Aligned(4 * seeds) +
               Aligned(4 * side_runs) + Aligned(8 * row_words) + Aligned(mask_bytes) +
               Aligned(2 * levels * mask_bytes) + kAlign;  // room to align the block's start
    }
};

// Negative sizes count as zero. A stride of 100 and height of 10 give 2 words a row, 40 coverage
// words, 1008 seeds and 125 mask bytes.
BufferParts PartsFor(int32_t stride, int32_t height, int32_t levels) {
    const uint64_t s = stride > 0 ? static_cast<uint64_t>(stride) : 0;
    const uint64_t h = height > 0 ? static_cast<uint64_t>(height) : 0;
    const uint64_t words = (s + 63) / 64;
    BufferParts p;
    p.coverage_words = ((s + 65) / 64 + 2) * h;  // a pen's runs reach 64 columns either side
    p.box_words = words * h;
    p.seeds = s * h + 8;  // one for each pixel, and the first seeds of a flood
    p.side_runs = 2 * h;
    p.row_words = words;
    p.mask_bytes = (s * h + 7) / 8;
    p.levels = levels > 0 ? static_cast<uint64_t>(levels) : 0;
    return p;
}

}  // namespace

// Zeroing leaves frames.next_frame at 0, by which RenderFrame refuses a later frame until frame 0
// has been drawn.
void InitDecoderState(DecoderState& state) {
    std::memset(static_cast<void*>(&state), 0, sizeof state);
    state.draw_enabled = 1;
    state.rectangle.w = -1;
    state.rectangle.h = -1;
    state.polygon.sides_code = -1;
    state.paint_log.first = -1;
    state.paint_log.last = -1;
}

// Counts every MaskedGroup in the list, side by side or nested, not the deepest nesting.
int32_t MaskedGroupLevels(const DrawingHeader& header) {
    int32_t levels = 0;
    for (const DrawingElement* e = header.first_element; e; e = e->next) {
        if (e->kind == ElementKind::MaskedGroup) ++levels;
    }
    return levels;
}

size_t SurfaceBufferBytes(const RenderContext& context) {
    const int32_t levels = context.header ? MaskedGroupLevels(*context.header) : 0;
    const uint64_t total = PartsFor(context.stride, context.height, levels).Total();
    // Where size_t is narrower than 64 bits the total saturates instead of wrapping to a small
    // size; AttachSurfaceBuffers compares the full total and still refuses.
    return total > SIZE_MAX ? SIZE_MAX : static_cast<size_t>(total);
}

bool AttachSurfaceBuffers(DecoderState& state, const RenderContext& context, void* bytes, size_t size) {
    const int32_t levels = context.header ? MaskedGroupLevels(*context.header) : 0;
    const BufferParts p = PartsFor(context.stride, context.height, levels);
    if (!bytes || p.Total() > size) return false;
    // Rounding up skips at most 7 bytes, which the extra kAlign in Total covers.
    auto at = (reinterpret_cast<uintptr_t>(bytes) + kAlign - 1) / kAlign * kAlign;
    const auto take = [&at](uint64_t part) {
        const uintptr_t start = at;
        at += static_cast<uintptr_t>(Aligned(part));
        return start;
    };
    SurfaceBuffers& b = state.buffers;
    b.stride = context.stride;
    b.height = context.height;
    b.mask_levels = levels;
    b.coverage = reinterpret_cast<uint64_t*>(take(8 * p.coverage_words));
    b.coverage_words = static_cast<size_t>(p.coverage_words);
    b.box_words = reinterpret_cast<uint64_t*>(take(8 * p.box_words));
    b.box_capacity = static_cast<size_t>(p.box_words);
    b.seeds = reinterpret_cast<uint32_t*>(take(4 * p.seeds));
    b.seed_capacity = static_cast<size_t>(p.seeds);
    b.side_runs = reinterpret_cast<int32_t*>(take(4 * p.side_runs));
    b.side_capacity = static_cast<size_t>(p.side_runs);
    b.row_union = reinterpret_cast<uint64_t*>(take(8 * p.row_words));
    b.row_capacity = static_cast<size_t>(p.row_words);
    b.fill_mask = reinterpret_cast<uint8_t*>(take(p.mask_bytes));
    b.group_masks = reinterpret_cast<uint8_t*>(take(2 * p.levels * p.mask_bytes));
    b.mask_bytes = static_cast<size_t>(p.mask_bytes);
    // The coverage rows are all zero between uses.
    std::memset(b.coverage, 0, static_cast<size_t>(8 * p.coverage_words));
    return true;
}

// Compares capacities, so a block attached for a larger surface passes. Masked groups are
// recounted, so a header with more of them than at attachment fails.
bool SurfaceBuffersFit(const DecoderState& state, const RenderContext& context) {
    const SurfaceBuffers& b = state.buffers;
    const int32_t levels = context.header ? MaskedGroupLevels(*context.header) : 0;
    const BufferParts p = PartsFor(context.stride, context.height, levels);
    return b.seeds && b.coverage_words >= p.coverage_words && b.box_capacity >= p.box_words &&
           b.seed_capacity >= p.seeds && b.side_capacity >= p.side_runs &&
           b.row_capacity >= p.row_words && b.mask_bytes >= p.mask_bytes && b.mask_levels >= levels;
}

// Edges are inclusive: with a stride of 100, spans 10 to 20 and 15 to 120 join as 10 to 99. A left
// of -1, the mark of an untouched rectangle, becomes 0.
void UnionDirtyRect(const RenderContext& context, DirtyRect& a, const DirtyRect& b) {
    const auto right_edge = static_cast<int16_t>(context.stride - 1);
    const auto bottom_edge = static_cast<int16_t>(context.height - 1);
    a.left = std::max<int16_t>(std::min(a.left, b.left), 0);
    a.top = std::max<int16_t>(std::min(a.top, b.top), 0);
    a.right = std::min(std::max(a.right, b.right), right_edge);
    a.bottom = std::min(std::max(a.bottom, b.bottom), bottom_edge);
}

// The reference is into the state, and the next decode resets those values; copy them to keep
// them.
const DecodeWork& LastDecodeWork(const DecoderState& state) { return state.decode_work; }

}  // namespace kova
