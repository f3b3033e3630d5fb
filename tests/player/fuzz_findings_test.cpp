// Inputs the decode fuzz target found slow or faulty, kept in fuzz/findings/decode/ and read as
// the target reads them (settings first, then the drawing). Each decodes through the player
// within the work budget of every frame, and the same way twice; a decode that exploded would
// make this test time out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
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

std::vector<uint8_t> ReadInput(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The settings each finding was found with. Findings saved before the settings bytes gained
// their size and frame classes were converted to full-range classes; this table is what they
// read as under the earlier mapping (320 x 240 came from bytes 01 3f ef, 30 per second from 1e),
// so the converted input must read back the same.
struct FoundSettings {
    uint16_t width, height;
    bool portrait;
    int32_t colour_request;
    bool animation_on;
    int frame_rate;
};

const std::map<std::string, FoundSettings> kFoundSettings = {
    {"slow-instance-copies", {320, 240, false, 5, true, 30}},
    {"zero-width-surface", {64, 1, true, 1, false, 2}},
};

// The one-time conversion of inputs saved before the classes (decode_input.h): every earlier
// byte value, converted, reads as the size or rate the earlier mapping gave it, so every earlier
// setting is still reachable and converted findings keep theirs.
TEST(FuzzFindings, ConvertedEarlierSettingsReadAsBefore) {
    const auto read = [](uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3, uint8_t b4) {
        const uint8_t input[5] = {b0, b1, b2, b3, b4};
        FileBuffer file;
        DecodeSettings settings;
        EXPECT_TRUE(fuzz::ReadDecodeInput(input, sizeof input, file, settings));
        return settings;
    };
    for (unsigned v = 0; v < 65536; ++v) {
        const unsigned converted = (v % 320) << 3;
        const DecodeSettings s = read(static_cast<uint8_t>(converted >> 8),
                                      static_cast<uint8_t>(converted & 255), 0, 0, 0);
        ASSERT_EQ(s.screen.width, 1 + v % 320) << "earlier width value " << v;
    }
    for (unsigned b = 0; b < 256; ++b) {
        const DecodeSettings h = read(0, 0, static_cast<uint8_t>(b % 240), 0, 0);
        ASSERT_EQ(h.screen.height, 1 + b % 240) << "earlier height byte " << b;
        const DecodeSettings r = read(0, 0, 0, 0, static_cast<uint8_t>((b % 31) << 3));
        ASSERT_EQ(r.frame_rate, static_cast<int>(b % 31)) << "earlier rate byte " << b;
        const DecodeSettings o = read(0, 0, 0, static_cast<uint8_t>(b), 0);
        EXPECT_EQ(o.portrait, (b & 1) != 0);
        EXPECT_EQ(o.animation_on, (b & 8) == 0);
    }
}

TEST(FuzzFindings, EveryDecodeFindingReadsAtTheSettingsItWasFoundWith) {
    for (const auto& path : Findings()) {
        const std::string name = path.filename().string();
        SCOPED_TRACE(name);
        const auto found = kFoundSettings.find(name);
        ASSERT_NE(found, kFoundSettings.end())
            << "a finding needs its settings in kFoundSettings (an input saved with an earlier "
               "mapping of the settings bytes must first be converted)";
        const std::vector<uint8_t> input = ReadInput(path);
        FileBuffer file;
        DecodeSettings settings;
        ASSERT_TRUE(fuzz::ReadDecodeInput(input.data(), input.size(), file, settings));
        const FoundSettings& want = found->second;
        EXPECT_EQ(settings.screen.width, want.width);
        EXPECT_EQ(settings.screen.height, want.height);
        EXPECT_EQ(settings.portrait, want.portrait);
        EXPECT_EQ(settings.options.colour_request, want.colour_request);
        EXPECT_EQ(settings.animation_on, want.animation_on);
        EXPECT_EQ(settings.frame_rate, want.frame_rate);
    }
}

TEST(FuzzFindings, EveryDecodeFindingStaysWithinTheBudgetAndDecodesAlikeTwice) {
    const auto paths = Findings();
    ASSERT_FALSE(paths.empty());
    for (const auto& path : paths) {
        SCOPED_TRACE(path.filename().string());
        const std::vector<uint8_t> input = ReadInput(path);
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
