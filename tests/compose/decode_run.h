// Whole decodes of drawing bytes into frame buffers, as the viewer runs them, for tests that
// compare the frames of two runs or look at what a decode charged.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "decoder.h"
#include "support/decoder_state.h"

namespace kova::test {

inline std::vector<uint8_t> ReadDrawing(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The .kva files of a folder, sorted by name.
inline std::vector<std::filesystem::path> DrawingsIn(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> paths;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() == ".kva") paths.push_back(entry.path());
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

// The viewer's options for a fitted drawing of width x height: pens of 1/100, 1/60 and 1/35 of
// its shorter side, the default dash cells and the colour request.
inline RenderOptions ViewerOptions(uint16_t width, uint16_t height, int32_t colour_request) {
    const double m = std::min(width, height);
    const auto pen = [m](double f) { return std::max<int32_t>(1, static_cast<int32_t>(m * f + 0.5)); };
    return {{1, pen(0.01), pen(1 / 60.0), pen(1 / 35.0)}, 3, 3, 21, colour_request, 0};
}

struct DecodedFrames {
    std::vector<std::vector<uint8_t>> pixels;
    std::vector<DirtyRect> dirty;
    RenderOptions options;
    DecodeWork work;  // what the frames charged
};

// Decodes bytes for a width x height target with the viewer's pens and the colour request
// (1, 3 or 5 picks one, two or six bits a pixel for a full-colour drawing) into frames frames.
inline DecodedFrames DecodeFrames(const std::vector<uint8_t>& bytes, uint16_t width,
                                  uint16_t height, int32_t colour_request, int32_t frames) {
    std::vector<uint8_t> buffer(bytes);
    buffer.resize(1024, 0);
    DrawingHeader header{};
    PrepareDrawing(SharedState(), buffer.data(), static_cast<uint16_t>(bytes.size()), 1, width, height, header);
    DecodedFrames out{};
    out.options = ViewerOptions(width, height, colour_request);
    RenderContext context{};
    context.styled = 1;
    context.options = &out.options;
    context.header = &header;
    SetupRenderContext(context, height, colour_request);
    context.frame_count = frames;
    UseSharedState(context);
    out.pixels.assign(static_cast<size_t>(frames), std::vector<uint8_t>(context.frame_size, 0));
    std::vector<FrameSlot> slots;
    for (auto& p : out.pixels) slots.push_back({{0, 0, 0, 0}, p.data()});
    context.frames = slots.data();
    RenderFrames(context);
    for (const FrameSlot& s : slots) out.dirty.push_back(s.dirty);
    out.work = LastDecodeWork(SharedState());
    return out;
}

}  // namespace kova::test
