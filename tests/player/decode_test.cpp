#include "player/player.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace kova {
namespace {

TEST(ApplyOrientation, PutsTheLongerSideAlongTheOrientationAndCapsIt) {
    struct Case { ScreenSize in; bool portrait; ScreenSize out; };
    const Case cases[] = {
        {{320, 240}, true, {240, 320}},
        {{160, 160}, false, {160, 160}},
        {{160, 160}, true, {160, 160}},
        // Swapped to 100 x 400, then the height is cut to 320.
        {{400, 100}, true, {100, 320}},
        {{240, 320}, false, {320, 240}},
        {{40, 32}, false, {40, 32}},
        {{40, 32}, true, {32, 40}},
        // A typed 70000 keeps its low 16 bits, 4464.
        {{4464, 240}, false, {320, 240}},
        {{4464, 240}, true, {240, 320}},
        {{65531, 240}, false, {320, 240}},
        // Upright already, wider than 240: the width is cut to 240 as the height is to 320.
        {{300, 400}, true, {240, 320}},
        {{400, 300}, true, {240, 320}},
        {{250, 300}, true, {240, 300}},
    };
    for (const Case& c : cases) {
        const ScreenSize s = ApplyOrientation(c.in, c.portrait);
        EXPECT_EQ(s.width, c.out.width) << c.in.width << "x" << c.in.height << " " << c.portrait;
        EXPECT_EQ(s.height, c.out.height) << c.in.width << "x" << c.in.height << " " << c.portrait;
    }
}

TEST(SetPenOptions, ScalesTheWidthClassesWithTheShorterSide) {
    struct Case { uint16_t width, height; int32_t cells[4]; };
    const Case cases[] = {
        {43, 32, {1, 1, 1, 1}},     // 0.32, 0.53, 0.91: 0 is raised to 1
        {160, 120, {1, 1, 2, 3}},   // 1.2, 2.0, 3.43
        {320, 240, {1, 2, 4, 7}},   // 2.4, 4.0, 6.86
        {320, 320, {1, 3, 5, 9}},   // 3.2, 5.33, 9.14
        {0, 120, {1, 1, 1, 1}},     // never below 1
    };
    for (const Case& c : cases) {
        RenderOptions options{{1, 2, 3, 4}, 3, 3, 21, 5, 0};
        SetPenOptions(options, c.width, c.height);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(options.line_width[i], c.cells[i]) << c.width << " " << i;
    }
}

TEST(SetPenOptions, HalvesGoUp) {
    // 250 / 100 = 2.5 and 150 / 100 = 1.5: the widths of class 1 become 3 and 2.
    RenderOptions options{};
    SetPenOptions(options, 250, 260);
    EXPECT_EQ(options.line_width[1], 3);
    SetPenOptions(options, 150, 160);
    EXPECT_EQ(options.line_width[1], 2);
}

TEST(SetPenOptions, ResetsTheDashLengthsAndLeavesTheOtherCells) {
    RenderOptions options{{9, 9, 9, 9}, 7, 11, 21, 5, 0};
    SetPenOptions(options, 160, 120);
    EXPECT_EQ(options.dash_on, 3);
    EXPECT_EQ(options.dash_off, 3);
    EXPECT_EQ(options.reserved6, 21);
    EXPECT_EQ(options.colour_request, 5);
    EXPECT_EQ(options.reserved8, 0);
}

TEST(PlanFrames, FollowsTheFrameRule) {
    constexpr uint8_t kMoves = AnimRotating | AnimMoving | AnimScaling;
    struct Case { uint8_t flags; bool on; int rate; FramePlan plan; };
    const Case cases[] = {
        // Still drawings and animation off keep one frame and the timer period.
        {0, true, 7, {1, 0, 250, false}},
        {0x10, true, 7, {1, 0, 250, false}},   // only bits 0 to 3 are animation features
        {AnimTimed, false, 7, {1, 0, 250, true}},
        {AnimScaling, false, 0, {1, 0, 250, true}},
        // 0 stands for 12 frames per second: 24 frames, 1000 / 12 = 83 ms.
        {AnimTimed, true, 0, {24, 12, 83, true}},
        {kMoves, true, 0, {24, 12, 83, true}},
        // Rates above 30 are capped: never more than 60 frames.
        {AnimTimed, true, 30, {60, 30, 33, true}},
        {AnimMoving, true, 50, {60, 30, 33, true}},
        {AnimTimed | AnimMoving, true, INT_MAX, {60, 30, 33, true}},
        // A timed drawing needs at least 4 frames, a moving one at least 8.
        {AnimTimed, true, 1, {4, 2, 500, true}},
        {AnimMoving, true, 1, {8, 4, 250, true}},
        {AnimRotating, true, 4, {8, 4, 250, true}},
        {AnimTimed, true, 3, {6, 3, 333, true}},
        {AnimTimed, true, 7, {14, 7, 142, true}},
        {AnimScaling, true, 7, {14, 7, 142, true}},
        // Negative rates end at 4 or 8 frames, even the most negative one.
        {AnimTimed, true, -5, {4, 2, 500, true}},
        {AnimRotating, true, -5, {8, 4, 250, true}},
        {AnimTimed, true, INT_MIN, {4, 2, 500, true}},
        {AnimTimed | AnimScaling, true, INT_MIN, {8, 4, 250, true}},
    };
    for (const Case& c : cases) {
        const FramePlan p = PlanFrames(c.flags, c.on, c.rate, 250);
        const auto where = ::testing::Message() << "flags " << int{c.flags} << " on " << c.on
                                                << " rate " << c.rate;
        EXPECT_EQ(p.frame_count, c.plan.frame_count) << where;
        EXPECT_EQ(p.frame_rate, c.plan.frame_rate) << where;
        EXPECT_EQ(p.timer_delay, c.plan.timer_delay) << where;
        EXPECT_EQ(p.animated, c.plan.animated) << where;
    }
}

// Hands out blocks full of 0xAB, keeps track of those not yet returned, and fails allocation
// number fail_at (0 = the first) when it is set.
struct CountingMemory {
    int fail_at = -1;
    int calls = 0;
    std::set<void*> live;
    FrameMemory memory{Allocate, Release, this};

    static void* Allocate(std::size_t bytes, void* state) {
        auto* self = static_cast<CountingMemory*>(state);
        if (self->calls++ == self->fail_at) return nullptr;
        void* block = std::malloc(bytes);
        std::memset(block, 0xAB, bytes);
        self->live.insert(block);
        return block;
    }
    static void Release(void* block, void* state) {
        auto* self = static_cast<CountingMemory*>(state);
        EXPECT_EQ(self->live.erase(block), 1u) << "released a block it did not hand out";
        std::free(block);
    }
};

TEST(FrameTable, AllocatesZeroFilledBuffersAndReturnsThemAll) {
    CountingMemory counting;
    {
        FrameTable table = FrameTable::Allocate(3, 24, counting.memory);
        ASSERT_FALSE(table.empty());
        EXPECT_EQ(table.count(), 3);
        EXPECT_EQ(table.frame_size(), 24u);
        EXPECT_EQ(counting.live.size(), 4u);  // the slots and three buffers
        for (int i = 0; i < 3; ++i) {
            const FrameSlot& slot = table.slots()[i];
            EXPECT_EQ(slot.dirty.left, 0);
            EXPECT_EQ(slot.dirty.bottom, 0);
            for (int b = 0; b < 24; ++b) ASSERT_EQ(slot.pixels[b], 0) << "slot " << i;
        }
        FrameTable moved = std::move(table);
        EXPECT_TRUE(table.empty());
        EXPECT_EQ(moved.count(), 3);
        EXPECT_EQ(counting.live.size(), 4u);
    }
    EXPECT_TRUE(counting.live.empty());
}

TEST(FrameTable, AFailedAllocationFreesEverythingObtainedForTheTable) {
    // Allocation 0 is the slots, 1 to 5 the buffers of frames 0 to 4.
    for (int fail_at = 0; fail_at <= 5; ++fail_at) {
        CountingMemory counting;
        counting.fail_at = fail_at;
        const FrameTable table = FrameTable::Allocate(5, 100, counting.memory);
        EXPECT_TRUE(table.empty()) << fail_at;
        EXPECT_EQ(table.count(), 0) << fail_at;
        EXPECT_TRUE(counting.live.empty()) << fail_at;
        EXPECT_EQ(counting.calls, fail_at + 1) << "no allocation after the failed one";
    }
}

TEST(FrameTable, MoveAssignmentReleasesThePreviousTable) {
    CountingMemory counting;
    FrameTable table = FrameTable::Allocate(2, 8, counting.memory);
    const std::set<void*> first = counting.live;
    table = FrameTable::Allocate(1, 8, counting.memory);
    EXPECT_EQ(counting.live.size(), 2u);
    for (void* block : first) EXPECT_EQ(counting.live.count(block), 0u);
    table.Release();
    EXPECT_TRUE(counting.live.empty());
}

TEST(FrameTable, RefusesCountsOutsideOneToSixty) {
    CountingMemory counting;
    EXPECT_TRUE(FrameTable::Allocate(0, 8, counting.memory).empty());
    EXPECT_TRUE(FrameTable::Allocate(61, 8, counting.memory).empty());
    EXPECT_EQ(counting.calls, 0);
    EXPECT_FALSE(FrameTable::Allocate(60, 8, counting.memory).empty());
}

class LoadDrawingFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("kova-load-" + std::to_string(getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
        std::memset(buffer_.data, 0x5A, sizeof buffer_.data);  // a previous file's bytes
        buffer_.length = 77;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string Write(const std::string& name, std::size_t size) {
        const std::string path = (dir_ / name).string();
        std::ofstream out(path, std::ios::binary);
        for (std::size_t i = 0; i < size; ++i) out.put(static_cast<char>(i * 7 + 1));
        return path;
    }
    bool BufferFrom(int first_zero) const {
        for (int i = first_zero; i < kFileBufferBytes; ++i) {
            if (buffer_.data[i] != 0) return false;
        }
        return true;
    }

    std::filesystem::path dir_;
    FileBuffer buffer_;
};

// Every outcome of a load, from a buffer that holds 77 bytes of a previous file: the file's bytes
// and zeros after them when it is read, nothing of it (length 0, all zeros) otherwise.
TEST_F(LoadDrawingFileTest, ReadsWholeFilesUpToTheLimitAndOtherwiseKeepsNothing) {
    struct Case {
        std::string name;       // what the path is
        std::string path;
        LoadStatus status;
        int file_size;
        int length;             // bytes kept
        std::string message;
    };
    const std::string missing = "drawing.kva-that-is-not-there";
    const std::string big = Write("big.kva", 1025);
    // A FIFO that no process writes: opening it to read it whole would wait for ever.
    const std::string fifo = (dir_ / "fifo").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const Case cases[] = {
        {"ten bytes", Write("small.kva", 10), LoadStatus::Loaded, 10, 10, ""},
        {"the limit", Write("full.kva", 1024), LoadStatus::Loaded, 1024, 1024, ""},
        {"one over", big, LoadStatus::Failed, 1025, 0,
         "Cannot read " + big + ": larger than the 1024-byte limit of a drawing"},
        {"missing", missing, LoadStatus::Failed, 0, 0, "Cannot open " + missing + ": No such file or directory"},
        {"a folder", dir_.string(), LoadStatus::Failed, 0, 0, "Cannot read " + dir_.string() + ": Is a directory"},
        {"a FIFO", fifo, LoadStatus::Failed, 0, 0, "Cannot open " + fifo + ": not a regular file"},
        {"a device", "/dev/zero", LoadStatus::Failed, 0, 0, "Cannot open /dev/zero: not a regular file"},
        {"no path", "", LoadStatus::NoFile, 0, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::memset(buffer_.data, 0x5A, sizeof buffer_.data);
        buffer_.length = 77;
        const LoadResult r = LoadDrawingFile(c.path, buffer_);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.file_size, c.file_size);
        EXPECT_EQ(r.message, c.message);
        EXPECT_EQ(buffer_.length, c.length);
        for (int i = 0; i < c.length; ++i) ASSERT_EQ(buffer_.data[i], static_cast<uint8_t>(i * 7 + 1)) << i;
        EXPECT_TRUE(BufferFrom(c.length));
    }
}

// What a front end that is handed a file's bytes, not its path, says of one over the limit: the
// words of the load's own refusal.
TEST(TooLargeMessage, IsTheMessageOfARefusedFile) {
    EXPECT_EQ(TooLargeMessage("big.kva"),
              "Cannot read big.kva: larger than the 1024-byte limit of a drawing");
}

}  // namespace
}  // namespace kova
