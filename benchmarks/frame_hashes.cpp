// Prints one line for every drawing, target, depth and frame count it is given: a hash of every
// frame's pixels and dirty rectangle, and the work the decode charged. Two builds of the decoder
// (before and after a change, native and emulated) print the same lines exactly when they decode
// the same frames with the same charges.
//
// Each decode is made twice, as a frame table (RenderFrames) and a frame at a time (RenderFrame
// into one buffer and a prefix buffer); a line ends in "frame-at-a-time differs" when the two
// disagree.
//
// usage: frame_hashes FILE.kva...
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include <memory>

#include "decoder.h"

namespace {

// FNV-1a over n bytes, continued from h, so successive calls chain into one hash and the order of
// the calls matters. The product wraps modulo 2^64, and n of 0 returns h unchanged.
uint64_t Fnv(uint64_t h, const void* data, size_t n) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 0x100000001B3u;
    return h;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace kova;
    struct Target {
        uint16_t width, height;
    };
    const Target targets[] = {{160, 120}, {320, 240}, {128, 160}, {96, 64}};
    const int32_t requests[] = {1, 3, 5};
    const int32_t frame_counts[] = {1, 12, 60};
    for (int a = 1; a < argc; ++a) {
        std::ifstream in(argv[a], std::ios::binary);
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
        // A longer file is passed over without a line. The limit also keeps the length within the
        // uint16_t cast below.
        if (bytes.size() > 1024) continue;
        std::vector<uint8_t> buffer(bytes);
        // The bytes past the file's end are zero, while PrepareDrawing is still given the file's
        // real length.
        buffer.resize(1024, 0);
        for (int styled = 1; styled >= 0; --styled) {
            for (const Target t : targets) {
                for (const int32_t request : requests) {
                    for (const int32_t frames : frame_counts) {
                        // An unstyled drawing is decoded only at 160 x 120 with request 5, once
                        // per frame count. A file therefore gives 4 * 3 * 3 = 36 styled lines and
                        // 3 unstyled ones, 39 in all.
                        if (!styled && (request != 5 || t.width != 160)) continue;
                        uint16_t width = t.width, height = t.height;
                        DrawingHeader header{};
                        // A new state for each combination keeps one line's result from depending
                        // on the decodes before it.
                        const auto state = std::make_unique<DecoderState>();
                        InitDecoderState(*state);
                        std::vector<uint8_t> log(PaintLogBytes());
                        AttachPaintLog(*state, log.data(), log.size());
                        PrepareDrawing(*state, buffer.data(), static_cast<uint16_t>(bytes.size()),
                                       static_cast<uint8_t>(styled), width, height, header);
                        RenderOptions options = {{1, 2, 3, 4}, 3, 3, 21, request, 0};
                        StrokeDefaults defaults = {{0, 0}, 1, 1};
                        RenderContext context{};
                        context.styled = static_cast<uint8_t>(styled);
                        context.options = &options;
                        context.default_style = styled ? nullptr : &defaults;
                        context.header = &header;
                        context.state = state.get();
                        SetupRenderContext(context, height, request);
                        context.frame_count = frames;
                        std::vector<uint8_t> surface(SurfaceBufferBytes(context));
                        AttachSurfaceBuffers(*state, context, surface.data(), surface.size());
                        // Taken before any rendering, so that the second decode starts from the
                        // same options even if the first one changes them.
                        const RenderOptions options_before = options;
                        std::vector<std::vector<uint8_t>> pixels(
                            static_cast<size_t>(frames), std::vector<uint8_t>(context.frame_size, 0));
                        std::vector<FrameSlot> slots;
                        // The slots hold raw pointers into pixels, so neither pixels nor its inner
                        // vectors may be resized from here on.
                        for (auto& p : pixels) slots.push_back({{0, 0, 0, 0}, p.data()});
                        context.frames = slots.data();
                        // RenderFrames works on context itself; this copy keeps the values from
                        // before it for the second decode. The copy is shallow: both contexts
                        // share the header and the state.
                        const RenderContext setup = context;
                        RenderFrames(context);
                        // Read before the second decode, which runs on the same state and leaves
                        // its own figures there.
                        const DecodeWork work = LastDecodeWork(*state);
                        uint64_t h = 0xCBF29CE484222325u;
                        for (const FrameSlot& s : slots) {
                            h = Fnv(h, &s.dirty, sizeof s.dirty);
                            h = Fnv(h, s.pixels, context.frame_size);
                        }
                        // The options are hashed as the decode left them, so a change in what it
                        // writes back alters the line too.
                        h = Fnv(h, &options, sizeof options);
                        // The same decode a frame at a time.
                        RenderOptions again_options = options_before;
                        RenderContext again = setup;
                        // The copied context still points at the first decode's options and has to
                        // be aimed at the fresh ones.
                        again.options = &again_options;
                        // Neither buffer is cleared between frames, so a pixel left over from the
                        // frame before would show up in g.
                        std::vector<uint8_t> one(context.frame_size), prefix(context.frame_size);
                        uint64_t g = 0xCBF29CE484222325u;
                        for (int32_t k = 0; k < frames; ++k) {
                            DirtyRect dirty{};
                            RenderFrame(again, k, one.data(), dirty, prefix.data());
                            // The order of rectangle, pixels and then options has to match the one
                            // used for h, or the two hashes could not be compared.
                            g = Fnv(g, &dirty, sizeof dirty);
                            g = Fnv(g, one.data(), one.size());
                        }
                        g = Fnv(g, &again_options, sizeof again_options);
                        const DecodeWork again_work = LastDecodeWork(*state);
                        const bool same = g == h && again_work.first_charged == work.first_charged &&
                                          again_work.most_later_charged == work.most_later_charged &&
                                          again_work.frames_cut == work.frames_cut;
                        // Only the part after the last slash is printed, so lines from different
                        // directories compare equal.
                        const char* name = std::strrchr(argv[a], '/');
                        std::printf("%s %d %dx%d r%d f%d %016" PRIx64 " %" PRIu64 " %" PRIu64 " %d%s\n",
                                    name ? name + 1 : argv[a], styled, width, height, request, frames,
                                    h, work.first_charged, work.most_later_charged, work.frames_cut,
                                    same ? "" : " frame-at-a-time differs");
                    }
                }
            }
        }
    }
    // A disagreement shows only in the printed lines; the exit status is 0 either way.
    return 0;
}
