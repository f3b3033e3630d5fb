/*
 * Decodes small in-memory files with DecodeDrawing and checks both the outcome it returns and the
 * frames it leaves in a FrameTable. Buffer and Defaults build the input, and a test then changes
 * single settings. The last two tests route allocation through LoggingMemory, which records the
 * order of blocks taken and given back and can make one chosen request fail. They hold
 * DecodeDrawing to one rule: a new table is built in full before the installed one is touched, so
 * a failure leaves the old frames in place.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "player/player.h"
#include "support/example_drawings.h"

namespace kova {
namespace {

using test::kStrokeAndCircle;
using test::TimedStrokeAndCircle;

// The bytes must fit in the data array of FileBuffer, because the copy takes their whole length
// without a check.
FileBuffer Buffer(const std::vector<uint8_t>& bytes) {
    FileBuffer file{};
    std::memcpy(file.data, bytes.data(), bytes.size());
    file.length = static_cast<int>(bytes.size());
    return file;
}

// The settings keep the address of the file, not a copy, so the file must outlive them. That is
// why the tests hold it in a named local and do not pass the result of Buffer directly.
DecodeSettings Defaults(const FileBuffer& file) {
    return {&file, {160, 120}, false, {{1, 2, 3, 4}, 3, 3, 21, 5, 0}, true, 0, kDefaultTimerDelay};
}

// Logs every allocation and release in order, and fails allocation number fail_at when set.
struct LoggingMemory {
    struct Event { bool allocated; void* block; };
    // Counts from zero over the life of the object. The default of -1 never matches, because calls
    // starts at 0 and goes up.
    int fail_at = -1;
    int calls = 0;
    std::vector<Event> events;
    int live = 0;
    // Carries the address of this object as its state, so a copied LoggingMemory would still log
    // to the original. A table filled through it also releases through it later, so the log has to
    // outlive the table's blocks.
    FrameMemory memory{Allocate, Release, this};

    static void* Allocate(std::size_t bytes, void* state) {
        auto* self = static_cast<LoggingMemory*>(state);
        // The counter advances even for the request that fails, but a failed request adds no event
        // and leaves live unchanged.
        if (self->calls++ == self->fail_at) return nullptr;
        void* block = std::malloc(bytes);
        // Fresh blocks hold a pattern that is neither all zeros nor all ones, so a frame byte that
        // was never written does not pass for a cleared or a white one.
        std::memset(block, 0xAB, bytes);
        self->events.push_back({true, block});
        ++self->live;
        return block;
    }
    static void Release(void* block, void* state) {
        auto* self = static_cast<LoggingMemory*>(state);
        self->events.push_back({false, block});
        --self->live;
        std::free(block);
    }
};

TEST(DecodeDrawing, DecodesAStillDrawingForTheDefaultTarget) {
    const FileBuffer file = Buffer(kStrokeAndCircle);
    DecodeSettings settings = Defaults(file);
    settings.options.dash_on = 9;   // left by a dashed stroke of the previous drawing
    settings.options.dash_off = 1;
    FrameTable table;
    const DecodeOutcome o = DecodeDrawing(settings, table);

    // Stops here on failure, since the later checks read the first slot.
    ASSERT_TRUE(o.installed);
    EXPECT_EQ(o.screen.width, 160);
    EXPECT_EQ(o.screen.height, 120);
    // Without a layout block the drawing is 4:3, as the target is; the surface is 120 * 4 / 3 wide.
    EXPECT_EQ(o.drawing.width, 160);
    EXPECT_EQ(o.drawing.height, 120);
    EXPECT_EQ(o.stride, 160);
    EXPECT_EQ(o.bits_per_pixel, 6);   // colour mode 3, full colour requested
    EXPECT_EQ(o.background, 63);      // no background block: white
    EXPECT_EQ(o.mono_ink, 0);
    EXPECT_EQ(o.anim_flags, 0);
    EXPECT_EQ(o.plan.frame_count, 1);
    EXPECT_EQ(o.plan.frame_rate, 0);
    EXPECT_EQ(o.plan.timer_delay, 250);
    EXPECT_FALSE(o.plan.animated);
    // Shorter fitted side 120: classes 1 to 3 are 1, 2 and 3 pixels.
    EXPECT_EQ(o.line_widths[0], 1);
    // Widths follow the shorter side: 1.8, 3.0 and 5.14 at side 180 become 1.2, 2.0 and 3.43 at
    // 120, which round to 1, 2 and 3.
    EXPECT_EQ(o.line_widths[1], 1);
    EXPECT_EQ(o.line_widths[2], 2);
    EXPECT_EQ(o.line_widths[3], 3);
    EXPECT_EQ(o.options.reserved6, 21);
    EXPECT_EQ(o.options.colour_request, 5);

    ASSERT_EQ(table.count(), 1);
    // 19200 pixels take 2400 bytes for one bit of depth, so six bits make 14400.
    EXPECT_EQ(table.frame_size(), 160u * 120 / 8 * 6);
    const DirtyRect& r = table.slots()[0].dirty;
    // The edges are inclusive, so a rectangle over the full 160 x 120 frame ends at 159 and 119.
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, 159);
    EXPECT_EQ(r.bottom, 119);
    // The top-left corner is clear of both elements: white, all bits set.
    EXPECT_EQ(table.slots()[0].pixels[0], 0xFF);
}

TEST(DecodeDrawing, TheOrientationRuleDecidesTheTarget) {
    const FileBuffer file = Buffer(kStrokeAndCircle);
    DecodeSettings settings = Defaults(file);
    settings.screen = {320, 240};
    // The screen is given wide, and the flag swaps its sides before the drawing is fitted.
    settings.portrait = true;
    FrameTable table;
    const DecodeOutcome o = DecodeDrawing(settings, table);
    EXPECT_EQ(o.screen.width, 240);
    EXPECT_EQ(o.screen.height, 320);
    // A 4:3 drawing on a portrait screen: 3 * 240 / 4 = 180 rows.
    EXPECT_EQ(o.drawing.width, 240);
    EXPECT_EQ(o.drawing.height, 180);
    EXPECT_EQ(o.stride, 240);
    // Shorter side 180: 1.8, 3.0 and 5.14 round to 2, 3 and 5.
    EXPECT_EQ(o.line_widths[1], 2);
    EXPECT_EQ(o.line_widths[2], 3);
    EXPECT_EQ(o.line_widths[3], 5);
}

TEST(DecodeDrawing, AnAnimatedDrawingGetsItsFramesAndRate) {
    const std::vector<uint8_t> bytes = TimedStrokeAndCircle();
    const FileBuffer file = Buffer(bytes);
    DecodeSettings settings = Defaults(file);
    FrameTable table;
    DecodeOutcome o = DecodeDrawing(settings, table);
    EXPECT_EQ(o.anim_flags, AnimTimed);
    EXPECT_EQ(o.plan.frame_count, 24);
    EXPECT_EQ(o.plan.frame_rate, 12);
    // 1000 / 12 = 83.3, kept as a whole number.
    EXPECT_EQ(o.plan.timer_delay, 83);
    EXPECT_TRUE(o.plan.animated);
    EXPECT_EQ(table.count(), 24);

    // Switching animation off cuts the plan to one frame, yet animated stays true: it describes
    // the drawing, not the number of frames made. The same table is reused, so its 24 frames give
    // way to one.
    settings.animation_on = false;
    o = DecodeDrawing(settings, table);
    EXPECT_EQ(o.plan.frame_count, 1);
    EXPECT_EQ(o.plan.frame_rate, 0);
    EXPECT_EQ(o.plan.timer_delay, 250);
    EXPECT_TRUE(o.plan.animated);
    EXPECT_EQ(table.count(), 1);
}

TEST(DecodeDrawing, TheNewTableIsCompleteBeforeThePreviousOneIsReleased) {
    LoggingMemory logging;
    const FileBuffer still = Buffer(kStrokeAndCircle);
    FrameTable table;
    DecodeDrawing(Defaults(still), table, logging.memory);
    ASSERT_EQ(table.count(), 1);
    // Marks where the second decode starts in the log. Events 0 and 1 are the old slots and their
    // buffer, matched by address below.
    const std::size_t first = logging.events.size();
    ASSERT_EQ(first, 2u);  // slots, one buffer

    const std::vector<uint8_t> bytes = TimedStrokeAndCircle();
    const FileBuffer timed = Buffer(bytes);
    const DecodeOutcome o = DecodeDrawing(Defaults(timed), table, logging.memory);
    ASSERT_TRUE(o.installed);
    // 25 allocations for the new table, then the previous buffer and its slots.
    ASSERT_EQ(logging.events.size(), first + 25 + 2);
    for (std::size_t i = first; i < first + 25; ++i) EXPECT_TRUE(logging.events[i].allocated) << i;
    // The buffer goes before the slots because the slot array holds the pointer to it.
    EXPECT_FALSE(logging.events[first + 25].allocated);
    EXPECT_EQ(logging.events[first + 25].block, logging.events[1].block);
    EXPECT_FALSE(logging.events[first + 26].allocated);
    EXPECT_EQ(logging.events[first + 26].block, logging.events[0].block);
    // 2 blocks before, 25 taken and 2 given back.
    EXPECT_EQ(logging.live, 25);
    table.Release();
    EXPECT_EQ(logging.live, 0);
}

TEST(DecodeDrawing, AFailedAllocationKeepsThePreviousTableInstalled) {
    const FileBuffer still = Buffer(kStrokeAndCircle);
    const std::vector<uint8_t> bytes = TimedStrokeAndCircle();
    const FileBuffer timed = Buffer(bytes);
    // The slots of the new 24-frame table, its first buffer, one in the middle, its last.
    for (const int fail_at : {0, 1, 12, 24}) {
        LoggingMemory logging;
        FrameTable table;
        DecodeDrawing(Defaults(still), table, logging.memory);
        // Kept to show that the very same slot array stays installed, not an equal rebuilt one.
        FrameSlot* const previous = table.slots();
        const uint8_t corner = previous[0].pixels[0];

        // Shifts the number past the first decode, which made calls 0 and 1. For fail_at 12 the
        // failing call is 14, after the new slots and 11 buffers were obtained, and those 12
        // blocks must be given back for live to return to 2.
        logging.fail_at = logging.calls + fail_at;
        const DecodeOutcome o = DecodeDrawing(Defaults(timed), table, logging.memory);
        EXPECT_FALSE(o.installed) << fail_at;
        EXPECT_EQ(table.slots(), previous) << fail_at;
        EXPECT_EQ(table.count(), 1) << fail_at;
        EXPECT_EQ(table.slots()[0].pixels[0], corner) << fail_at;
        EXPECT_EQ(logging.live, 2) << "only the previous table's blocks remain, " << fail_at;
        // The frame rule's results still stand.
        EXPECT_EQ(o.plan.frame_count, 24) << fail_at;
        EXPECT_EQ(o.plan.frame_rate, 12) << fail_at;
        EXPECT_TRUE(o.plan.animated) << fail_at;
        table.Release();
        EXPECT_EQ(logging.live, 0) << fail_at;
    }
}

}  // namespace
}  // namespace kova
