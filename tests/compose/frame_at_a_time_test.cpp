// Frames drawn one at a time into one buffer (RenderFrame, with the prefix buffer) are the frames
// of the frame table (RenderFrames): pixels, dirty rectangles after the union pass, the options
// the decode leaves and the charges, in order and out of order.
#include <gtest/gtest.h>

#include <vector>

#include "decode_run.h"
#include "support/decoder_state.h"
#include "support/surface.h"

namespace kova {
namespace {

// Both vectors are indexed by frame number, not by position in the order. A frame drawn twice
// keeps its last result, and a frame left out of the order keeps empty pixels.
struct OneAtATime {
    std::vector<std::vector<uint8_t>> pixels;
    std::vector<DirtyRect> dirty;
    RenderOptions options;
    DecodeWork work;
};

// The decode of test::DecodeFrames, a frame at a time in the given order.
OneAtATime DecodeOneAtATime(const std::vector<uint8_t>& bytes, uint16_t width, uint16_t height,
                            int32_t colour_request, int32_t frames, const std::vector<int>& order) {
    // The copy is padded with zeros to 1024 bytes, but PrepareDrawing gets the unpadded length, so
    // the padding does not count as drawing data.
    std::vector<uint8_t> buffer(bytes);
    buffer.resize(1024, 0);
    test::OwnedState state;
    DrawingHeader header{};
    PrepareDrawing(*state, buffer.data(), static_cast<uint16_t>(bytes.size()), 1, width, height, header);
    OneAtATime out{};
    out.options = test::ViewerOptions(width, height, colour_request);
    RenderContext context{};
    context.styled = 1;
    // Rendering works on the result's own options through this pointer, so the dash lengths that
    // the frames leave can be compared afterwards.
    context.options = &out.options;
    context.header = &header;
    SetupRenderContext(context, height, colour_request);
    context.frame_count = frames;
    state.Attach(context);
    out.pixels.assign(static_cast<size_t>(frames), {});
    out.dirty.assign(static_cast<size_t>(frames), {});
    // Different non-zero fillings make pixels that a frame fails to write show up against the
    // table. Both buffers are reused by every call, so each frame is drawn over the pixels of the
    // one before it.
    std::vector<uint8_t> one(context.frame_size, 0x5A), prefix(context.frame_size, 0xA5);
    for (const int k : order) {
        // EXPECT rather than ASSERT, because a fatal gtest assertion can only stand in a function
        // returning void.
        EXPECT_EQ(RenderFrame(context, k, one.data(), out.dirty[static_cast<size_t>(k)], prefix.data()), 0);
        out.pixels[static_cast<size_t>(k)] = one;
    }
    out.work = LastDecodeWork(*state);
    return out;
}

void ExpectSame(const std::vector<uint8_t>& bytes, const std::string& name, int32_t frames) {
    for (int32_t request : {1, 3, 5}) {
        const test::DecodedFrames table = test::DecodeFrames(bytes, 160, 120, request, frames);
        std::vector<int> in_order;
        for (int k = 0; k < frames; ++k) in_order.push_back(k);
        // This run is also held to the table's final dash lengths and charges; the out-of-order
        // run below only to pixels and rectangles.
        const OneAtATime one = DecodeOneAtATime(bytes, 160, 120, request, frames, in_order);
        for (int k = 0; k < frames; ++k) {
            ASSERT_EQ(one.pixels[k], table.pixels[k]) << name << " request " << request << " frame " << k;
            ASSERT_EQ(one.dirty[k], table.dirty[k]) << name << " request " << request << " frame " << k;
        }
        EXPECT_EQ(one.options.dash_on, table.options.dash_on) << name;
        EXPECT_EQ(one.options.dash_off, table.options.dash_off) << name;
        EXPECT_EQ(one.work.first_charged, table.work.first_charged) << name;
        EXPECT_EQ(one.work.most_later_charged, table.work.most_later_charged) << name;
        EXPECT_EQ(one.work.frames_cut, table.work.frames_cut) << name;

        // Out of order: a frame drawn again, frames skipped, and back to an earlier one.
        const std::vector<int> jumps = {0, 3, 1, 1, frames - 1, 2, 0, frames / 2};
        // With 8 frames the order is 0, 3, 1, 1, 7, 2, 0, 4. It starts with frame 0, which must be
        // drawn before the others, and its fixed entries need at least 4 frames.
        const OneAtATime jumped = DecodeOneAtATime(bytes, 160, 120, request, frames, jumps);
        for (const int k : jumps) {
            ASSERT_EQ(jumped.pixels[k], table.pixels[k]) << name << " out of order, frame " << k;
            ASSERT_EQ(jumped.dirty[k], table.dirty[k]) << name << " out of order, frame " << k;
        }
    }
}

// With 20 frames the out-of-order run draws 0, 3 and 1 before 19, so the dash changes of the
// second quarter, frames 5 to 9, must reach frame 19 although none of those was drawn.
TEST(RenderFrame, DrawsTheFramesOfTheTable) {
    for (const char* folder : {KOVA_EXAMPLES_DIR, KOVA_WORST_DIR, KOVA_ORDINARY_DIR}) {
        for (const auto& path : test::DrawingsIn(folder)) {
            ExpectSame(test::ReadDrawing(path), path.filename().string(), 8);
        }
    }
    // Dash lengths that change in the second quarter carry into the frames after it.
    ExpectSame(test::ReadDrawing(std::string(KOVA_PLAYER_DRAWINGS) + "/dash-carry.kva"), "dash-carry", 20);
}

// Supplies what the context lacks piece by piece, so each refusal has one cause: -1 for a missing
// state, buffer or prefix, -2 for a frame number that cannot be drawn yet or at all.
TEST(RenderFrame, RefusesWhatItCannotDraw) {
    const std::vector<uint8_t> bytes = test::ReadDrawing(std::string(KOVA_EXAMPLES_DIR) + "/clock.kva");
    std::vector<uint8_t> buffer(bytes);
    buffer.resize(1024, 0);
    test::OwnedState state;
    DrawingHeader header{};
    uint16_t width = 160, height = 120;
    PrepareDrawing(*state, buffer.data(), static_cast<uint16_t>(bytes.size()), 1, width, height, header);
    RenderOptions options = {{1, 2, 3, 4}, 3, 3, 21, 5, 0};
    RenderContext context{};
    context.styled = 1;
    context.options = &options;
    context.header = &header;
    SetupRenderContext(context, height, 5);
    context.frame_count = 4;
    std::vector<uint8_t> one(context.frame_size), prefix(context.frame_size);
    DirtyRect dirty{};
    EXPECT_EQ(RenderFrame(context, 0, one.data(), dirty, prefix.data()), -1) << "no state";
    context.state = state.state.get();
    EXPECT_EQ(RenderFrame(context, 0, one.data(), dirty, prefix.data()), -1) << "no surface buffers";
    EXPECT_EQ(RenderFrames(context), -1) << "no surface buffers";
    state.Attach(context);
    // Has to come before the first successful call: once frame 0 is drawn, a later frame is
    // accepted, as frame 3 is below.
    EXPECT_EQ(RenderFrame(context, 1, one.data(), dirty, prefix.data()), -2) << "frame 0 first";
    EXPECT_EQ(RenderFrame(context, 0, nullptr, dirty, prefix.data()), -1);
    EXPECT_EQ(RenderFrame(context, 0, one.data(), dirty, nullptr), -1) << "no prefix for 4 frames";
    EXPECT_EQ(RenderFrame(context, 0, one.data(), dirty, prefix.data()), 0);
    EXPECT_EQ(RenderFrame(context, 4, one.data(), dirty, prefix.data()), -2);
    EXPECT_EQ(RenderFrame(context, -1, one.data(), dirty, prefix.data()), -2);
    EXPECT_EQ(RenderFrame(context, 3, one.data(), dirty, prefix.data()), 0);
}

}  // namespace
}  // namespace kova
