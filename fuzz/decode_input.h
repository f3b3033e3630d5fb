// How the decode target reads its input: the target settings from the first bytes, the drawing
// file from the rest. The regression tests of its findings read saved inputs the same way.
//
// Most inputs pick a small surface and few frames, so that the search spends its time in the
// reader, the layout and the renderers rather than in repeating large frames; one value in eight
// of the size class (and, apart from it, of the frame class) picks the full range instead. Each
// full range reaches every size and rate the viewer takes, so every setting stays reachable.
//
//   bytes 0-1  a big-endian value v; its low 3 bits are the size class: 0 is the full range,
//              any other value a small surface
//              width   1 + ((v >> 3) mod 320)  full range;  1 + ((v >> 3) mod 64)  small
//   byte 2     height  1 + (value mod 240)     full range;  1 + (value mod 48)     small
//   byte 3     bit 0 portrait; bits 1-2 colour depth (0 black and white, 1 grey, else full
//              colour); bit 3 animation off
//   byte 4     its low 3 bits are the frame class: 0 is the full range, any other value a low rate
//              frames per second  (value >> 3) mod 31  full range (0 stands for 12; 30 gives
//              60 frames);  1 + ((value >> 3) mod 4)  low rate (at most 8 frames)
//   the rest   the drawing, at most 1024 bytes
//
// Inputs saved before the classes existed (width 1 + (v mod 320), height 1 + (byte 2 mod 240),
// rate byte 4 mod 31) were converted once to the full ranges: v = (v mod 320) << 3, byte 2 mod
// 240, byte 4 = (byte 4 mod 31) << 3, byte 3 as it was. tests/player/fuzz_findings_test.cpp holds
// the settings every saved finding was found with and checks that it still reads as them.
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
    const unsigned v = (data[0] << 8) | data[1];
    const bool full_size = (v & 7) == 0;
    const bool full_rate = (data[4] & 7) == 0;
    settings = DecodeSettings{};
    settings.file = &file;
    settings.screen.width = static_cast<uint16_t>(1 + (v >> 3) % (full_size ? 320 : 64));
    settings.screen.height = static_cast<uint16_t>(1 + data[2] % (full_size ? 240 : 48));
    settings.portrait = data[3] & 1;
    settings.options = {{1, 2, 3, 4}, 3, 3, 21, kColourRequests[(data[3] >> 1) & 3], 0};
    settings.animation_on = !(data[3] & 8);
    settings.frame_rate = full_rate ? (data[4] >> 3) % 31 : 1 + (data[4] >> 3) % 4;
    settings.timer_delay = kDefaultTimerDelay;
    return true;
}

}  // namespace kova::fuzz
