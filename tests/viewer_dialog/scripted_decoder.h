// Stands in for the decoder in the dialog's tests, so that each test chooses what the decoder
// reports. A test drawing's first bytes say it:
//   byte 0: the animation features (AnimFlag bits);
//   byte 1: the fitted width (0 keeps the target width; the height always stays);
//   byte 2: bit 0, frame 1 changes nothing (its rectangle is the inverted marker
//           (stride, height, 0, 0)); bit 1, frame 1's rectangle is empty (5, 0, 4, 0).
// Frames, at 6 bits per pixel on a black background (0): frame 0 covers the whole surface, with
// red (48) at (0, 0) and blue (3) at (stride - 1, height - 1); frame k > 0 covers (k, 0) and has
// green (12) there. Frames with a marker or an empty rectangle have green at (0, 0).
#pragma once

#include <cstdint>
#include <vector>

namespace kova::test {

struct DecodeCall {
    uint16_t width, height;     // target handed to the decoder
    int32_t colour_request;
    int frame_count;
};

// Every decode since the last ClearDecodeCalls, in order.
std::vector<DecodeCall>& DecodeCalls();

}  // namespace kova::test
