// Decodes that reuse the memory of the decodes before them (DecodeReuse) give what decodes into
// fresh, zero-filled memory give: the same frames, rectangles, options and charges, whatever the
// decode before drew, at whatever size, depth and frame count. The reused buffers hold the
// previous drawing's frames when the next decode starts, so a frame that depended on zero-filled
// memory would differ.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "player/player.h"

namespace kova {
namespace {

std::vector<std::filesystem::path> Drawings() {
    std::vector<std::filesystem::path> paths;
    for (const char* folder : {KOVA_EXAMPLES_DIR, KOVA_PLAYER_DRAWINGS}) {
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            if (entry.path().extension() == ".kva") paths.push_back(entry.path());
        }
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

FileBuffer Load(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    FileBuffer file{};
    std::memcpy(file.data, bytes.data(), std::min<size_t>(bytes.size(), kFileBufferBytes));
    file.length = static_cast<int>(bytes.size());
    return file;
}

// A target, a depth, a frame rate (so a frame count) and threads.
struct Setting {
    ScreenSize screen;
    bool portrait;
    int32_t colour_request;  // 1, 3 or 5
    int frame_rate;
    int jobs;
    bool first_frame_only;
};

// Large and small in turn, so that a decode finds the spare table both too small and larger than
// it needs; every depth; 60, 20, 8 and 24 frames; one thread and several.
const Setting kSettings[] = {
    {{320, 240}, false, 5, 30, 1, false},
    {{160, 120}, false, 1, 10, 1, false},
    {{240, 320}, true, 3, 4, 3, false},
    {{96, 64}, false, 5, 12, 1, false},
    {{320, 240}, false, 3, 30, 2, false},
    {{128, 160}, false, 5, 12, 1, true},
};

DecodeSettings SettingsFor(const FileBuffer& file, const Setting& s) {
    DecodeSettings settings{};
    settings.file = &file;
    settings.screen = s.screen;
    settings.portrait = s.portrait;
    settings.options = {{1, 2, 3, 4}, 3, 3, 21, s.colour_request, 0};
    settings.animation_on = true;
    settings.frame_rate = s.frame_rate;
    settings.timer_delay = kDefaultTimerDelay;
    settings.jobs = s.jobs;
    settings.first_frame_only = s.first_frame_only;
    return settings;
}

bool SameRect(const DirtyRect& a, const DirtyRect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

void ExpectSameDecode(const DecodeOutcome& fresh, const FrameTable& fresh_table,
                      const DecodeOutcome& reused, const FrameTable& reused_table,
                      const std::string& what) {
    ASSERT_TRUE(fresh.installed) << what;
    ASSERT_TRUE(reused.installed) << what;
    ASSERT_EQ(reused_table.count(), fresh_table.count()) << what;
    ASSERT_EQ(reused_table.frame_size(), fresh_table.frame_size()) << what;
    EXPECT_EQ(std::memcmp(&reused.options, &fresh.options, sizeof fresh.options), 0) << what;
    EXPECT_EQ(reused.work.first_charged, fresh.work.first_charged) << what;
    EXPECT_EQ(reused.work.most_later_charged, fresh.work.most_later_charged) << what;
    EXPECT_EQ(reused.work.frames_cut, fresh.work.frames_cut) << what;
    EXPECT_EQ(reused.stride, fresh.stride) << what;
    EXPECT_EQ(reused.bits_per_pixel, fresh.bits_per_pixel) << what;
    for (int k = 0; k < fresh_table.count(); ++k) {
        const FrameSlot& a = fresh_table.slots()[k];
        const FrameSlot& b = reused_table.slots()[k];
        ASSERT_EQ(std::memcmp(a.pixels, b.pixels, fresh_table.frame_size()), 0) << what << " frame " << k;
        ASSERT_TRUE(SameRect(a.dirty, b.dirty)) << what << " frame " << k;
    }
}

TEST(DecodeReuse, EachDecodeIntoReusedMemoryIsTheDecodeIntoFreshMemory) {
    const std::vector<std::filesystem::path> drawings = Drawings();
    ASSERT_GT(drawings.size(), 10u);
    DecodeReuse reuse;
    FrameTable table;
    size_t turn = 0;
    // Every drawing at every setting, the setting turning with each decode so that each follows
    // another drawing at another size, depth and frame count.
    for (size_t round = 0; round < std::size(kSettings); ++round) {
        for (const auto& path : drawings) {
            const FileBuffer file = Load(path);
            const Setting& s = kSettings[(round + turn++) % std::size(kSettings)];
            const DecodeSettings settings = SettingsFor(file, s);
            FrameTable fresh_table;
            const DecodeOutcome fresh = DecodeDrawing(settings, fresh_table);
            const DecodeOutcome reused = DecodeDrawing(settings, table, reuse);
            ExpectSameDecode(fresh, fresh_table, reused, table,
                             path.filename().string() + " at " + std::to_string(s.screen.width) + "x" +
                                 std::to_string(s.screen.height) + " colour " +
                                 std::to_string(s.colour_request) + " rate " +
                                 std::to_string(s.frame_rate));
        }
    }
}

// Drawing after drawing at one setting, each twice, as the viewer opens one file after another:
// the surface buffers stay attached from the decode before, which may have been of any drawing,
// the worst included (whose paints reach every edge of the surface), on one thread and several.
TEST(DecodeReuse, DrawingAfterDrawingAtOneSettingIsTheDecodeIntoFreshMemory) {
    std::vector<std::filesystem::path> drawings = Drawings();
    for (const auto& entry : std::filesystem::directory_iterator(KOVA_WORST_DIR)) {
        if (entry.path().extension() == ".kva") drawings.push_back(entry.path());
    }
    std::sort(drawings.begin(), drawings.end());
    const Setting kOneSetting[] = {
        {{320, 240}, false, 5, 6, 1, false},
        {{96, 64}, false, 1, 6, 3, false},
    };
    for (const Setting& s : kOneSetting) {
        DecodeReuse reuse;
        FrameTable table;
        for (const auto& path : drawings) {
            const FileBuffer file = Load(path);
            const DecodeSettings settings = SettingsFor(file, s);
            FrameTable fresh_table;
            const DecodeOutcome fresh = DecodeDrawing(settings, fresh_table);
            for (int again = 0; again < 2; ++again) {
                const DecodeOutcome reused = DecodeDrawing(settings, table, reuse);
                ExpectSameDecode(fresh, fresh_table, reused, table,
                                 path.filename().string() + " at " + std::to_string(s.screen.width) +
                                     "x" + std::to_string(s.screen.height) + " decode " +
                                     std::to_string(again));
            }
        }
    }
}

// Hands out blocks full of 0xAB and counts the allocations; sets raise, when given, on each one,
// so that a decode is cancelled once its frame table is allocated and before it draws.
struct CountingMemory {
    int calls = 0;
    int live = 0;
    std::atomic<bool>* raise = nullptr;
    FrameMemory memory{Allocate, Release, this};
    static void* Allocate(std::size_t bytes, void* state) {
        auto* self = static_cast<CountingMemory*>(state);
        ++self->calls;
        ++self->live;
        if (self->raise) self->raise->store(true);
        void* block = std::malloc(bytes);
        std::memset(block, 0xAB, bytes);
        return block;
    }
    static void Release(void* block, void* state) {
        --static_cast<CountingMemory*>(state)->live;
        std::free(block);
    }
};

TEST(DecodeReuse, ADecodeThatFitsInTheSpareTableAllocatesNoFrames) {
    CountingMemory counting;
    const FileBuffer file = Load(std::filesystem::path(KOVA_EXAMPLES_DIR) / "windmill.kva");
    DecodeSettings settings = SettingsFor(file, kSettings[0]);  // 320 x 240, 60 frames
    DecodeReuse reuse;
    FrameTable table;
    ASSERT_TRUE(DecodeDrawing(settings, table, reuse, counting.memory).installed);
    ASSERT_EQ(table.count(), 60);
    // The second decode needs a second table: the first one is still shown.
    ASSERT_TRUE(DecodeDrawing(settings, table, reuse, counting.memory).installed);
    const int after_two = counting.calls;
    EXPECT_EQ(after_two, 2 * 61);
    // From then on the shown table and the spare one take turns; smaller frames fit too.
    ASSERT_TRUE(DecodeDrawing(settings, table, reuse, counting.memory).installed);
    settings.screen = {160, 120};
    settings.frame_rate = 10;
    ASSERT_TRUE(DecodeDrawing(settings, table, reuse, counting.memory).installed);
    EXPECT_EQ(table.count(), 20);
    EXPECT_EQ(counting.calls, after_two);
    EXPECT_EQ(counting.live, 2 * 61);
    // Larger frames than the spare's do not fit: it goes, and a new table comes.
    settings.screen = {320, 240};
    settings.frame_rate = 30;
    settings.options.colour_request = 5;
    ASSERT_TRUE(DecodeDrawing(settings, table, reuse, counting.memory).installed);
    EXPECT_EQ(counting.live, 2 * 61);
    table.Release();
    reuse.Clear();
    EXPECT_EQ(counting.live, 0);
}

TEST(DecodeReuse, ACancelledDecodeKeepsTheShownFramesAndItsMemoryForTheNext) {
    CountingMemory counting;
    const FileBuffer file = Load(std::filesystem::path(KOVA_EXAMPLES_DIR) / "windmill.kva");
    DecodeSettings settings = SettingsFor(file, kSettings[1]);  // 160 x 120, 20 frames
    DecodeReuse reuse;
    FrameTable table;
    ASSERT_TRUE(DecodeDrawing(settings, table, reuse, counting.memory).installed);
    FrameSlot* const shown = table.slots();
    ASSERT_EQ(counting.calls, 21);

    // Cancelled before it starts: nothing allocated, nothing replaced.
    std::atomic<bool> cancel{true};
    settings.cancel = &cancel;
    DecodeOutcome o = DecodeDrawing(settings, table, reuse, counting.memory);
    EXPECT_TRUE(o.cancelled);
    EXPECT_FALSE(o.installed);
    EXPECT_EQ(counting.calls, 21);

    // Cancelled once its table is allocated: the shown frames stay, the new table is kept.
    cancel = false;
    counting.raise = &cancel;
    o = DecodeDrawing(settings, table, reuse, counting.memory);
    EXPECT_TRUE(o.cancelled);
    EXPECT_FALSE(o.installed);
    EXPECT_EQ(table.slots(), shown);
    EXPECT_EQ(counting.calls, 42);

    // The next decode draws into the table the cancelled one left.
    counting.raise = nullptr;
    cancel = false;
    ASSERT_TRUE(DecodeDrawing(settings, table, reuse, counting.memory).installed);
    EXPECT_EQ(counting.calls, 42) << "the cancelled decode's table was used again";
    EXPECT_NE(table.slots(), shown);
    table.Release();
    reuse.Clear();
    EXPECT_EQ(counting.live, 0);
}

}  // namespace
}  // namespace kova
