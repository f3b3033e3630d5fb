// How the decode target reads its input: the target settings from the first bytes, the drawing
// file from the rest. The regression tests of its findings read saved inputs the same way.
//
//   bytes 0-1  screen width, 1 + (big-endian value mod 320)
//   byte 2     screen height, 1 + (value mod 240)
//   byte 3     bit 0 portrait; bits 1-2 colour depth (0 black and white, 1 grey, else full
//              colour); bit 3 animation off
//   byte 4     frames per second, value mod 31 (0 stands for 12; 30 gives 60 frames)
//   the rest   the drawing, at most 1024 bytes
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "player/player.h"

namespace kova::fuzz {

constexpr std::size_t kSettingsBytes = 5;

// Fills file and settings (whose file it points at file) from data; false when data is too
// short to hold the settings or holds a drawing longer than the viewer reads.
inline bool ReadDecodeInput(const uint8_t* data, std::size_t size, FileBuffer& file,
                            DecodeSettings& settings) {
    if (size < kSettingsBytes) return false;
    if (size - kSettingsBytes > static_cast<std::size_t>(kFileBufferBytes)) return false;
    file = FileBuffer{};
    file.length = static_cast<int>(size - kSettingsBytes);
    std::memcpy(file.data, data + kSettingsBytes, static_cast<std::size_t>(file.length));

    static constexpr int32_t kColourRequests[4] = {1, 3, 5, 5};
    settings = DecodeSettings{};
    settings.file = &file;
    settings.screen.width = static_cast<uint16_t>(1 + ((data[0] << 8) | data[1]) % 320);
    settings.screen.height = static_cast<uint16_t>(1 + data[2] % 240);
    settings.portrait = data[3] & 1;
    settings.options = {{1, 2, 3, 4}, 3, 3, 21, kColourRequests[(data[3] >> 1) & 3], 0};
    settings.animation_on = !(data[3] & 8);
    settings.frame_rate = data[4] % 31;
    settings.timer_delay = kDefaultTimerDelay;
    return true;
}

}  // namespace kova::fuzz
