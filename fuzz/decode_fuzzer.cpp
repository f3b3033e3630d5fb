// The whole decode of a drawing as the viewer and `kova render` run it, with the target settings
// taken from the input's first bytes (decode_input.h); then every frame is turned into its image,
// as both front ends do.
#include <cstddef>
#include <cstdint>

#include "decode_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    using namespace kova;
    FileBuffer file;
    DecodeSettings settings;
    if (!fuzz::ReadDecodeInput(data, size, file, settings)) return -1;   // not kept in the corpus

    FrameTable table;
    const DecodeOutcome outcome = DecodeDrawing(settings, table);
    if (!outcome.installed) return 0;
    const FrameFormat format{outcome.stride, outcome.drawing.height, outcome.bits_per_pixel,
                             outcome.background, outcome.mono_ink};
    for (int i = 0; i < table.count(); ++i) {
        FrameSlot& slot = table.slots()[i];
        FixInvertedRect(slot.dirty);
        ConvertFrame(slot.pixels, slot.dirty, format);
    }
    return 0;
}
