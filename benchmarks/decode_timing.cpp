// Decoding time of each gallery drawing at 320 x 240, as the viewer decodes it (full colour, the
// default rate), in plain C++ so that the same program runs natively and in WebAssembly; the web
// benchmark runs both builds and prints their ratio.
//   decode_timing EXAMPLES_DIR       prints "NAME MICROSECONDS" a line, one decode each
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "player/player.h"

namespace {

using namespace kova;
using Clock = std::chrono::steady_clock;

// Microseconds of one whole decode: the mean over as many decodes as fill a fifth of a second.
double TimeDecode(const std::vector<uint8_t>& bytes) {
    FileBuffer file{};
    std::copy(bytes.begin(), bytes.end(), file.data);
    file.length = static_cast<int>(bytes.size());
    DecodeSettings settings{};
    settings.file = &file;
    settings.screen = {320, 240};
    settings.options = RenderOptions{{1, 2, 3, 4}, 3, 3, 21, 5, 0};
    settings.animation_on = true;
    settings.timer_delay = kDefaultTimerDelay;

    FrameTable table;
    DecodeDrawing(settings, table);  // warms the caches
    int runs = 0;
    const Clock::time_point start = Clock::now();
    Clock::duration spent{};
    do {
        DecodeDrawing(settings, table);
        ++runs;
        spent = Clock::now() - start;
    } while (spent < std::chrono::milliseconds(200));
    return std::chrono::duration<double, std::micro>(spent).count() / runs;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: decode_timing EXAMPLES_DIR\n");
        return 2;
    }
    std::vector<std::filesystem::path> drawings;
    for (const auto& entry : std::filesystem::directory_iterator(argv[1])) {
        if (entry.path().extension() == ".kva") drawings.push_back(entry.path());
    }
    std::sort(drawings.begin(), drawings.end());
    for (const std::filesystem::path& path : drawings) {
        std::ifstream in(path, std::ios::binary);
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                         std::istreambuf_iterator<char>()};
        if (bytes.size() > static_cast<std::size_t>(kFileBufferBytes)) continue;
        std::printf("%s %.1f\n", path.stem().string().c_str(), TimeDecode(bytes));
    }
    return 0;
}
