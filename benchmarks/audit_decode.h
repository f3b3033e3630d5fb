// The decode the charge audit times and counts: a drawing file or text at 320 x 240, 60 frames,
// as the benchmark decodes the gallery, into a frame table kept between decodes.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "authoring/authoring.h"
#include "player/player.h"

namespace kova::audit {

constexpr uint16_t kWidth = 320;
constexpr uint16_t kHeight = 240;
constexpr int kFrames = 60;

// The drawing's bytes: a text (.kvt) is compiled, anything else is read as it is. Throws with the
// reason when the file cannot be read or the text does not compile.
inline std::vector<uint8_t> DrawingBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + path.string());
    const std::string content{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (path.extension() == ".kvt") return tool::CompileText(content);
    return {content.begin(), content.end()};
}

// The colour request of a depth in bits a pixel (1, 2 or 6), 0 for any other.
inline int32_t ColourRequest(int depth) {
    return depth == 1 ? 1 : depth == 2 ? 2 : depth == 6 ? 4 : 0;
}

// The decoder state of the audit's decodes, with its paint log and surface buffers (as the player
// attaches them), kept between decodes; the surface buffers are allocated again only when a
// decode needs more.
struct AuditDecoder {
    std::unique_ptr<DecoderState> state;
    std::vector<uint8_t> paint_log;
    std::vector<uint8_t> surface;

    AuditDecoder() : state(std::make_unique<DecoderState>()), paint_log(PaintLogBytes()) {}
};

// One whole decode: prepare, pens, render context and every frame, into table, which is
// allocated again only when its frames are of another size. Returns the animation features the
// drawing uses (AnimFlag bits): without any, frames 2 and up are copies of frame 1. What the
// frames charged is LastDecodeWork(*decoder.state).
inline uint8_t Decode(const std::vector<uint8_t>& bytes, int32_t colour_request, FrameTable& table,
                      AuditDecoder& decoder) {
    DecoderState& state = *decoder.state;
    InitDecoderState(state);
    AttachPaintLog(state, decoder.paint_log.data(), decoder.paint_log.size());
    std::vector<uint8_t> buffer(kFileBufferBytes, 0);
    std::copy(bytes.begin(), bytes.end(), buffer.begin());
    DrawingHeader header{};
    RenderOptions options{{1, 3, 4, 7}, 3, 3, 21, 0, 0};
    uint16_t width = kWidth;
    uint16_t height = kHeight;
    PrepareDrawing(state, buffer.data(), static_cast<uint16_t>(bytes.size()), 1, width, height,
                   header);
    options.colour_request = colour_request;
    SetPenOptions(options, width, height);
    RenderContext context{};
    context.styled = 1;
    context.options = &options;
    context.header = &header;
    context.state = &state;
    SetupRenderContext(context, height, colour_request);
    context.frame_count = kFrames;
    const size_t surface_bytes = SurfaceBufferBytes(context);
    if (decoder.surface.size() < surface_bytes) decoder.surface.resize(surface_bytes);
    if (!AttachSurfaceBuffers(state, context, decoder.surface.data(), decoder.surface.size())) {
        throw std::runtime_error("cannot attach the surface buffers");
    }
    if (table.empty() || table.frame_size() != context.frame_size) {
        table = FrameTable::Allocate(kFrames, context.frame_size, SystemFrameMemory());
    }
    context.frames = table.slots();
    if (RenderFrames(context) != 0) throw std::runtime_error("the frames were not drawn");
    return context.anim_flags;
}

}  // namespace kova::audit
