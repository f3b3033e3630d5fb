// Decoder states for tests. Tests that paint, charge work or set the decoder's flags share one
// state, as the decoder's single instances were shared before they moved into a state; its surface
// buffers grow to the largest surface a test has used and stay.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "decoder.h"

namespace kova::test {

// A decoder state with its paint log and surface buffers, owned by a test.
struct OwnedState {
    std::unique_ptr<DecoderState> state = std::make_unique<DecoderState>();
    std::vector<uint8_t> paint_log = std::vector<uint8_t>(PaintLogBytes());
    std::vector<uint8_t> surface;

    // with_log: the paint log is attached (the decoder's speed path; frames are the same without).
    explicit OwnedState(bool with_log = true) {
        InitDecoderState(*state);
        if (with_log) AttachPaintLog(*state, paint_log.data(), paint_log.size());
    }

    // Points the context at the state and gives the state buffers for the context's surface and
    // drawing (after SetupRenderContext).
    void Attach(RenderContext& context) {
        context.state = state.get();
        surface.assign(SurfaceBufferBytes(context), 0);
        AttachSurfaceBuffers(*state, context, surface.data(), surface.size());
    }

    DecoderState& operator*() const { return *state; }
};

// The shared state.
inline OwnedState& Shared() {
    static OwnedState owned;
    return owned;
}

inline DecoderState& SharedState() { return *Shared().state; }

// Points the context at the shared state, whose buffers then hold at least the context's surface
// and the masked groups of its drawing, and at least 32 masked-group levels.
inline void UseSharedState(RenderContext& context) {
    context.state = Shared().state.get();
    static std::vector<DrawingElement> groups;
    if (groups.empty()) {
        groups.resize(32);
        for (size_t i = 0; i < groups.size(); ++i) {
            groups[i].kind = ElementKind::MaskedGroup;
            groups[i].next = i + 1 < groups.size() ? &groups[i + 1] : nullptr;
        }
    }
    DecoderState& state = *context.state;
    const SurfaceBuffers& b = state.buffers;
    RenderContext wanted{};
    DrawingHeader header{};
    const int32_t levels = context.header ? MaskedGroupLevels(*context.header) : 0;
    header.first_element = levels > 32 ? context.header->first_element : groups.data();
    wanted.header = &header;
    wanted.stride = std::max(context.stride, b.seeds ? b.stride : 8);
    wanted.height = std::max(context.height, b.seeds ? b.height : 8);
    if (b.seeds && b.stride >= wanted.stride && b.height >= wanted.height && b.mask_levels >= std::max(levels, 32)) {
        return;
    }
    static std::vector<std::unique_ptr<uint8_t[]>> kept;  // earlier buffers stay valid
    const size_t bytes = SurfaceBufferBytes(wanted);
    kept.emplace_back(new uint8_t[bytes]);
    AttachSurfaceBuffers(state, wanted, kept.back().get(), bytes);
}

// A context on the shared state, for tests that charge work or set flags without a surface.
inline RenderContext& SharedContext() {
    static RenderContext context = [] {
        RenderContext c{};
        UseSharedState(c);
        return c;
    }();
    return context;
}

}  // namespace kova::test
