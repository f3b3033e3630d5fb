// Inputs the decode fuzz target found slow or faulty, kept in fuzz/findings/decode/ and read as
// the target reads them (settings first, then the drawing). Each decodes through the player
// within the work budget of every frame, and the same way twice; a decode that exploded would
// make this test time out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "compose/frame_loop.h"
#include "fuzz/decode_input.h"
#include "player/player.h"
#include "raster/work_budget.h"

namespace kova {
namespace {

std::vector<std::filesystem::path> Findings() {
    std::vector<std::filesystem::path> paths;
    for (const auto& entry : std::filesystem::directory_iterator(KOVA_FUZZ_FINDINGS "/decode")) {
        paths.push_back(entry.path());
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

TEST(FuzzFindings, EveryDecodeFindingStaysWithinTheBudgetAndDecodesAlikeTwice) {
    const auto paths = Findings();
    ASSERT_FALSE(paths.empty());
    for (const auto& path : paths) {
        SCOPED_TRACE(path.filename().string());
        std::ifstream in(path, std::ios::binary);
        const std::vector<uint8_t> input{std::istreambuf_iterator<char>(in),
                                         std::istreambuf_iterator<char>()};
        FileBuffer file;
        DecodeSettings settings;
        ASSERT_TRUE(fuzz::ReadDecodeInput(input.data(), input.size(), file, settings));

        FrameTable first;
        const DecodeOutcome outcome = DecodeDrawing(settings, first);
        ASSERT_TRUE(outcome.installed);
        EXPECT_EQ(first.count(), outcome.plan.frame_count);
        const DecodeWork work = outcome.work;
        EXPECT_LE(work.first_charged, kFirstFrameWorkBudget);
        EXPECT_LE(work.most_later_charged, kFrameWorkBudget);

        FrameTable second;
        DecodeDrawing(settings, second);
        ASSERT_EQ(second.count(), first.count());
        for (int i = 0; i < first.count(); ++i) {
            const FrameSlot& a = first.slots()[i];
            const FrameSlot& b = second.slots()[i];
            EXPECT_EQ(std::memcmp(a.pixels, b.pixels, first.frame_size()), 0) << "frame " << i;
            EXPECT_EQ(std::memcmp(&a.dirty, &b.dirty, sizeof a.dirty), 0) << "frame " << i;
        }
    }
}

}  // namespace
}  // namespace kova
