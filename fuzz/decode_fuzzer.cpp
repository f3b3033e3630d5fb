// The whole decode of a drawing as the viewer and `kova render` run it, with the target settings
// taken from the input's first bytes (decode_input.h); then every frame is turned into its image,
// as both front ends do. The same decode through the C interface, a frame at a time into one
// buffer, must give the same frames and rectangles.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "decode_input.h"
#include "kova/kova.h"

namespace {

// Aborts (a finding) when frames drawn one at a time through the C interface differ from the
// player's frame table.
void CheckOneAtATime(const kova::FileBuffer& file, const kova::DecodeOutcome& outcome,
                     const kova::DecodeSettings& settings, const kova::FrameTable& table) {
    kova_target target{};
    target.width = outcome.screen.width;
    target.height = outcome.screen.height;
    target.colour_request = settings.options.colour_request;
    target.frame_count = table.count();
    for (int i = 0; i < 4; ++i) {
        if (outcome.line_widths[i] < 1 || outcome.line_widths[i] > 16) return;
        target.pens[i] = outcome.line_widths[i];
    }
    std::vector<uint64_t> decoder((kova_decoder_bytes() + 7) / 8);
    kova_layout layout{};
    if (kova_prepare(decoder.data(), decoder.size() * 8, file.data, static_cast<size_t>(file.length),
                     &target, &layout) != KOVA_OK ||
        layout.frame_bytes != table.frame_size()) {
        std::abort();
    }
    std::vector<uint8_t> surface(layout.surface_bytes), one(layout.frame_bytes), prefix(layout.frame_bytes);
    std::vector<uint8_t> log(kova_paint_log_bytes());
    if (kova_set_up(decoder.data(), surface.data(), surface.size(), log.data(), log.size()) != KOVA_OK) {
        std::abort();
    }
    for (int k = 0; k < table.count(); ++k) {
        kova_rect dirty{};
        if (kova_render_frame(decoder.data(), k, one.data(), one.size(), prefix.data(), prefix.size(),
                              &dirty) != KOVA_OK) {
            std::abort();
        }
        const kova::FrameSlot& slot = table.slots()[k];
        if (std::memcmp(one.data(), slot.pixels, one.size()) != 0 || dirty.left != slot.dirty.left ||
            dirty.top != slot.dirty.top || dirty.right != slot.dirty.right ||
            dirty.bottom != slot.dirty.bottom) {
            std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    using namespace kova;
    FileBuffer file;
    DecodeSettings settings;
    if (!fuzz::ReadDecodeInput(data, size, file, settings)) return -1;   // not kept in the corpus

    FrameTable table;
    const DecodeOutcome outcome = DecodeDrawing(settings, table);
    if (!outcome.installed) return 0;
    // Checked where the decode is cheap, so that the two decodes stay within the time limit.
    const uint64_t charged = outcome.work.first_charged +
                             outcome.work.most_later_charged * static_cast<uint64_t>(table.count());
    if (charged < 30'000'000) CheckOneAtATime(file, outcome, settings, table);
    const FrameFormat format{outcome.stride, outcome.drawing.height, outcome.bits_per_pixel,
                             outcome.background, outcome.mono_ink};
    for (int i = 0; i < table.count(); ++i) {
        FrameSlot& slot = table.slots()[i];
        FixInvertedRect(slot.dirty);
        ConvertFrame(slot.pixels, slot.dirty, format);
    }
    return 0;
}
