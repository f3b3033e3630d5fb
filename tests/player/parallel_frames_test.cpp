// Frames 1 and up drawn on worker threads, each with its own decoder state, are the frames,
// rectangles, options and charges of the serial decode. player/drawings/dash-carry.kva changes
// the dash lengths in the second quarter of its frames, which a dashed rectangle after it reads in
// every frame: a run of frames that starts after that quarter starts otherwise than frame 1 did
// and is drawn again from the run before (without that, ten of its twenty frames differ).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "player/player.h"

namespace kova {
namespace {

std::vector<std::filesystem::path> DrawingsIn(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> paths;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() == ".kva") paths.push_back(entry.path());
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

TEST(DecodeDrawing, FramesOnSeveralThreadsAreTheSerialFrames) {
    for (const char* folder : {KOVA_PLAYER_DRAWINGS, KOVA_EXAMPLES_DIR, KOVA_WORST_DIR}) {
        for (const auto& path : DrawingsIn(folder)) {
            std::ifstream in(path, std::ios::binary);
            const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
            FileBuffer file{};
            std::memcpy(file.data, bytes.data(), std::min<size_t>(bytes.size(), kFileBufferBytes));
            file.length = static_cast<int>(bytes.size());
            DecodeSettings settings{};
            settings.file = &file;
            settings.screen = {160, 120};
            settings.options = {{1, 2, 3, 4}, 3, 3, 21, 5, 0};
            settings.animation_on = true;
            settings.frame_rate = 10;
            settings.timer_delay = kDefaultTimerDelay;
            FrameTable serial;
            const DecodeOutcome one = DecodeDrawing(settings, serial);
            ASSERT_TRUE(one.installed) << path;
            for (const int jobs : {2, 3, 7, 0}) {
                settings.jobs = jobs;
                FrameTable parallel;
                const DecodeOutcome many = DecodeDrawing(settings, parallel);
                ASSERT_TRUE(many.installed) << path;
                ASSERT_EQ(parallel.count(), serial.count());
                for (int k = 0; k < serial.count(); ++k) {
                    const FrameSlot& a = serial.slots()[k];
                    const FrameSlot& b = parallel.slots()[k];
                    ASSERT_EQ(std::memcmp(a.pixels, b.pixels, serial.frame_size()), 0)
                        << path << " jobs " << jobs << " frame " << k;
                    ASSERT_TRUE(a.dirty.left == b.dirty.left && a.dirty.top == b.dirty.top &&
                                a.dirty.right == b.dirty.right && a.dirty.bottom == b.dirty.bottom)
                        << path << " jobs " << jobs << " frame " << k;
                }
                EXPECT_EQ(std::memcmp(&many.options, &one.options, sizeof one.options), 0) << path;
                EXPECT_EQ(many.work.first_charged, one.work.first_charged) << path;
                EXPECT_EQ(many.work.most_later_charged, one.work.most_later_charged) << path;
                EXPECT_EQ(many.work.frames_cut, one.work.frames_cut) << path;
            }
        }
    }
}

}  // namespace
}  // namespace kova
