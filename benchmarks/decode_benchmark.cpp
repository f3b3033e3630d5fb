// Decoding speed of every gallery drawing and of the worst drawings found, against a floor.
//
// For each drawing, target size (160 x 120, 320 x 240), frame count (24, 60) and depth (1, 2 and
// 6 bits a pixel) three cases run in this order:
//   Floor:   what any decode into the same frame table must do: allocate the zero-filled frame
//            buffers, fill every frame with the background and copy the first frame into the
//            others;
//   Decode:  the whole decode as the viewer runs it (prepare, pens, render context, frame table,
//            every frame drawn), with the frame count fixed so that still drawings are measured
//            over the same frames;
//   Convert: the conversion of every decoded frame's dirty rectangle into screen colours.
// Decode and Convert report x_floor, their time as a multiple of the Floor case just before them
// in the same run. The worst drawings (benchmarks/worst) meet the decoder's work budget in every
// later frame; their Decode time is the bound a hostile drawing can cost.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "decoder.h"
#include "player/player.h"
#include "reader/parse_drawing.h"

namespace {

using namespace kova;

struct Case {
    std::string drawing;
    std::vector<uint8_t> bytes;
    uint16_t width;
    uint16_t height;
    int frames;
    int32_t colour_request;  // 1, 2 or 4: one depth each
};

// Seconds per iteration of each case's floor, decode and conversion, by case name.
struct Timings {
    double floor = 0;
    double decode = 0;
    double convert = 0;
};

std::map<std::string, Timings>& Results() {
    static std::map<std::string, Timings> results;
    return results;
}

std::vector<uint8_t> ReadDrawing(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A decode's state up to the frame table, as the viewer's decode driver sets it up: the decoder
// state with its paint log and surface buffers.
struct Prepared {
    DrawingHeader header{};
    RenderOptions options{{1, 3, 4, 7}, 3, 3, 21, 0, 0};
    RenderContext context{};
    std::vector<uint8_t> buffer;
    std::unique_ptr<DecoderState> state = std::make_unique<DecoderState>();
    std::unique_ptr<uint8_t[]> paint_log{new uint8_t[PaintLogBytes()]};
    std::unique_ptr<uint8_t[]> surface;
};

void Prepare(const Case& c, Prepared& p) {
    p.buffer.assign(kFileBufferBytes, 0);
    std::copy(c.bytes.begin(), c.bytes.end(), p.buffer.begin());
    uint16_t width = c.width;
    uint16_t height = c.height;
    InitDecoderState(*p.state);
    AttachPaintLog(*p.state, p.paint_log.get(), PaintLogBytes());
    PrepareDrawing(*p.state, p.buffer.data(), static_cast<uint16_t>(c.bytes.size()), 1, width, height,
                   p.header);
    p.options.colour_request = c.colour_request;
    SetPenOptions(p.options, width, height);
    p.context = {};
    p.context.styled = 1;
    p.context.options = &p.options;
    p.context.header = &p.header;
    p.context.state = p.state.get();
    SetupRenderContext(p.context, height, c.colour_request);
    p.context.frame_count = c.frames;
    const size_t surface_bytes = SurfaceBufferBytes(p.context);
    p.surface.reset(new uint8_t[surface_bytes]);
    AttachSurfaceBuffers(*p.state, p.context, p.surface.get(), surface_bytes);
}

using Clock = std::chrono::steady_clock;

void BM_Floor(benchmark::State& state, const Case& c, const std::string& name) {
    Prepared p;
    Prepare(c, p);
    const uint32_t size = p.context.frame_size;
    const uint8_t fill = static_cast<uint8_t>(p.header.background_colour);
    double seconds = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        FrameTable table = FrameTable::Allocate(c.frames, size, SystemFrameMemory());
        for (int i = 0; i < c.frames; ++i) std::memset(table.slots()[i].pixels, fill, size);
        for (int i = 1; i < c.frames; ++i) {
            std::memcpy(table.slots()[i].pixels, table.slots()[0].pixels, size);
        }
        benchmark::DoNotOptimize(table.slots()[c.frames - 1].pixels);
        table.Release();
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
    }
    Results()[name].floor = seconds / static_cast<double>(state.iterations());
    state.counters["frame_bytes"] = size;
}

// Reports the case's time per iteration, and as a multiple of its floor; returns the former.
double ReportRatio(benchmark::State& state, const std::string& name, double seconds) {
    const double per_iteration = seconds / static_cast<double>(state.iterations());
    const double floor = Results()[name].floor;
    if (floor > 0) state.counters["x_floor"] = per_iteration / floor;
    state.counters["ms"] = per_iteration * 1e3;
    return per_iteration;
}

void BM_Decode(benchmark::State& state, const Case& c, const std::string& name) {
    double seconds = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        Prepared p;
        Prepare(c, p);
        FrameTable table = FrameTable::Allocate(c.frames, p.context.frame_size, SystemFrameMemory());
        p.context.frames = table.slots();
        RenderFrames(p.context);
        benchmark::DoNotOptimize(table.slots()[0].pixels);
        table.Release();
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
    }
    Results()[name].decode = ReportRatio(state, name, seconds);
}

void BM_Convert(benchmark::State& state, const Case& c, const std::string& name) {
    Prepared p;
    Prepare(c, p);
    FrameTable table = FrameTable::Allocate(c.frames, p.context.frame_size, SystemFrameMemory());
    p.context.frames = table.slots();
    RenderFrames(p.context);
    const FrameFormat format = {p.context.stride, p.context.height, p.context.bits_per_pixel,
                                p.context.background, p.context.mono_ink};
    double seconds = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        for (int i = 0; i < c.frames; ++i) {
            DirtyRect rect = table.slots()[i].dirty;
            FixInvertedRect(rect);
            FrameImage image = ConvertFrame(table.slots()[i].pixels, rect, format);
            benchmark::DoNotOptimize(image.pixels.data());
        }
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
    }
    Results()[name].convert = ReportRatio(state, name, seconds);
}

std::vector<std::filesystem::path> DrawingsIn(const char* folder) {
    std::vector<std::filesystem::path> paths;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() == ".kva") paths.push_back(entry.path());
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

// Parsing alone.
void BM_Parse(benchmark::State& state) {
    const std::vector<uint8_t> bytes =
        ReadDrawing(std::filesystem::path(KOVA_EXAMPLES_DIR) / "stroke-and-circle.kva");
    const auto state_record = std::make_unique<DecoderState>();
    InitDecoderState(*state_record);
    for (auto _ : state) {
        DrawingHeader header{};
        header.styled = 1;
        benchmark::DoNotOptimize(
            ParseDrawing(*state_record, bytes.data(), static_cast<uint16_t>(bytes.size()), header));
    }
}

// The slowest drawing's whole decode through the player at 320 x 240, 60 frames, 6 bits a pixel,
// with its frames 1 and up drawn by `jobs` threads.
std::map<int, double>& ThreadTimes() {
    static std::map<int, double> times;
    return times;
}

void BM_Threads(benchmark::State& state, const std::vector<uint8_t>& bytes, int jobs) {
    FileBuffer file{};
    std::copy(bytes.begin(), bytes.end(), file.data);
    file.length = static_cast<int>(bytes.size());
    DecodeSettings settings{};
    settings.file = &file;
    settings.screen = {320, 240};
    settings.options = {{1, 3, 4, 7}, 3, 3, 21, 4, 0};
    settings.animation_on = true;
    settings.frame_rate = 30;
    settings.timer_delay = kDefaultTimerDelay;
    settings.jobs = jobs;
    double seconds = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        FrameTable table;
        const DecodeOutcome outcome = DecodeDrawing(settings, table);
        benchmark::DoNotOptimize(outcome.installed);
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
    }
    ThreadTimes()[jobs] = seconds / static_cast<double>(state.iterations());
    state.counters["ms"] = ThreadTimes()[jobs] * 1e3;
}

void RegisterCases() {
    benchmark::RegisterBenchmark("Parse", BM_Parse);
    static std::vector<uint8_t> worst =
        ReadDrawing(std::filesystem::path(KOVA_WORST_DIR) / "distinct-arcs.kva");
    for (int jobs : {1, 2, 4, 8}) {
        benchmark::RegisterBenchmark(("Threads/worst/distinct-arcs/" + std::to_string(jobs)).c_str(),
                                     BM_Threads, worst, jobs)
            ->Unit(benchmark::kMillisecond)->MinTime(0.05)->UseRealTime();
    }
    static std::vector<Case> cases;  // registered benchmarks refer to their case
    const std::pair<uint16_t, uint16_t> sizes[] = {{160, 120}, {320, 240}};
    const int frame_counts[] = {24, 60};
    const int32_t requests[] = {1, 2, 4};
    std::vector<std::pair<std::string, std::filesystem::path>> drawings;
    for (const auto& path : DrawingsIn(KOVA_EXAMPLES_DIR)) drawings.push_back({"", path});
    for (const auto& path : DrawingsIn(KOVA_WORST_DIR)) drawings.push_back({"worst/", path});
    for (const auto& [prefix, path] : drawings) {
        for (const auto& [w, h] : sizes) {
            for (int frames : frame_counts) {
                for (int32_t request : requests) {
                    cases.push_back({prefix + path.stem().string(), ReadDrawing(path), w, h, frames,
                                     request});
                }
            }
        }
    }
    static const char* kDepth[] = {"", "1bit", "2bit", "", "6bit"};
    for (const Case& c : cases) {
        const std::string name = c.drawing + "/" + std::to_string(c.width) + "x" +
                                 std::to_string(c.height) + "/" + std::to_string(c.frames) + "f/" +
                                 kDepth[c.colour_request];
        benchmark::RegisterBenchmark(("Floor/" + name).c_str(), BM_Floor, c, name)
            ->Unit(benchmark::kMillisecond)->MinTime(0.02);
        benchmark::RegisterBenchmark(("Decode/" + name).c_str(), BM_Decode, c, name)
            ->Unit(benchmark::kMillisecond)->MinTime(0.05);
        benchmark::RegisterBenchmark(("Convert/" + name).c_str(), BM_Convert, c, name)
            ->Unit(benchmark::kMillisecond)->MinTime(0.02);
    }
}

// With --markdown, a table of the drawings at 160 x 120 with 24 frames and at 320 x 240 with 60
// frames, 6 bits a pixel, follows the run: each decode's time and its multiple of the floor, the
// conversion's multiple, and the slowest decode of the drawing's twelve cases.
void PrintTable() {
    std::map<std::string, double> slowest;
    for (const auto& [name, t] : Results()) {
        double& s = slowest[name.substr(0, name.find('/', name.rfind("worst/") == 0 ? 6 : 0))];
        s = std::max(s, t.decode);
    }
    std::printf("\n| drawing | 160x120, 24 frames: decode ms | x floor | 320x240, 60 frames: floor ms "
                "| decode ms | x floor | convert x floor | slowest decode ms |\n");
    std::printf("|---|---:|---:|---:|---:|---:|---:|---:|\n");
    for (const auto& [drawing, worst] : slowest) {
        const Timings& a = Results()[drawing + "/160x120/24f/6bit"];
        const Timings& b = Results()[drawing + "/320x240/60f/6bit"];
        if (a.floor <= 0 || b.floor <= 0) continue;
        std::printf("| %s | %.2f | %.1f | %.2f | %.2f | %.1f | %.1f | %.1f |\n", drawing.c_str(),
                    a.decode * 1e3, a.decode / a.floor, b.floor * 1e3, b.decode * 1e3,
                    b.decode / b.floor, b.convert / b.floor, worst * 1e3);
    }
    if (!ThreadTimes().empty()) {
        std::printf("\n| threads | worst/distinct-arcs, 320x240, 60 frames: wall ms | x one thread |\n");
        std::printf("|---:|---:|---:|\n");
        const double one = ThreadTimes().begin()->second;
        for (const auto& [jobs, t] : ThreadTimes()) std::printf("| %d | %.1f | %.2f |\n", jobs, t * 1e3, t / one);
    }
}

}  // namespace

int main(int argc, char** argv) {
    bool markdown = false;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--markdown") markdown = true;
        else argv[kept++] = argv[i];
    }
    argc = kept;
    RegisterCases();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (markdown) PrintTable();
    return 0;
}
