// Decoding speed: parsing alone, and a whole decode into frame buffers as the viewer does it.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "decoder.h"
#include "reader/parse_drawing.h"

namespace {

using namespace kova;

std::vector<uint8_t> ReadExample(const char* name) {
    std::ifstream in(std::filesystem::path(KOVA_EXAMPLES_DIR) / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void BM_Parse(benchmark::State& state) {
    const std::vector<uint8_t> bytes = ReadExample("stroke-and-circle.kva");
    for (auto _ : state) {
        DrawingHeader header{};
        header.styled = 1;
        benchmark::DoNotOptimize(ParseDrawing(bytes.data(), static_cast<uint16_t>(bytes.size()), header));
    }
}
BENCHMARK(BM_Parse);

// One still frame at 320 x 240 in 64 colours.
void BM_DecodeFrame(benchmark::State& state) {
    const std::vector<uint8_t> bytes = ReadExample("stroke-and-circle.kva");
    RenderOptions options{{1, 3, 4, 7}, 3, 3, 21, 5, 0};
    std::vector<uint8_t> pixels;
    for (auto _ : state) {
        DrawingHeader header{};
        uint16_t width = 320;
        uint16_t height = 240;
        PrepareDrawing(bytes.data(), static_cast<uint16_t>(bytes.size()), 1, width, height, header);
        RenderContext context{};
        context.styled = 1;
        context.options = &options;
        context.header = &header;
        SetupRenderContext(context, height, options.colour_request);
        pixels.assign(context.frame_size, 0);
        FrameSlot slot{{0, 0, 0, 0}, pixels.data()};
        context.frame_count = 1;
        context.frames = &slot;
        RenderFrames(context);
        benchmark::DoNotOptimize(pixels.data());
    }
}
BENCHMARK(BM_DecodeFrame);

}  // namespace

BENCHMARK_MAIN();
