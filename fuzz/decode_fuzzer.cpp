// The whole decode of a drawing as the viewer and `kova render` run it: the target settings come
// from the input's first bytes, the rest is the drawing file. Every frame is then turned into its
// image, as both front ends do.
//
//   bytes 0-1  screen width, 1 + (big-endian value mod 320)
//   byte 2     screen height, 1 + (value mod 240)
//   byte 3     bit 0 portrait; bits 1-2 colour depth (0 black and white, 1 grey, else full
//              colour); bit 3 animation off
//   byte 4     frames per second, value mod 31 (0 stands for 12; 30 gives 60 frames)
//   the rest   the drawing, at most 1024 bytes (longer files are refused, as the viewer does)
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "player/player.h"

namespace {
constexpr std::size_t kSettingsBytes = 5;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    using namespace kova;
    if (size < kSettingsBytes || size - kSettingsBytes > static_cast<std::size_t>(kFileBufferBytes)) {
        return -1;   // not kept in the corpus
    }
    FileBuffer file{};
    file.length = static_cast<int>(size - kSettingsBytes);
    std::memcpy(file.data, data + kSettingsBytes, static_cast<std::size_t>(file.length));

    static constexpr int32_t kColourRequests[4] = {1, 3, 5, 5};
    DecodeSettings settings{};
    settings.file = &file;
    settings.screen.width = static_cast<uint16_t>(1 + ((data[0] << 8) | data[1]) % 320);
    settings.screen.height = static_cast<uint16_t>(1 + data[2] % 240);
    settings.portrait = data[3] & 1;
    settings.options = {{1, 2, 3, 4}, 3, 3, 21, kColourRequests[(data[3] >> 1) & 3], 0};
    settings.animation_on = !(data[3] & 8);
    settings.frame_rate = data[4] % 31;
    settings.timer_delay = kDefaultTimerDelay;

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
