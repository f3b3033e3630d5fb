#include <gtest/gtest.h>

#include "support/decoder_state.h"

#include <random>
#include <vector>

#include "reader/decode_arena.h"
#include "reader/parse_drawing.h"

namespace kova {
namespace {

// Any byte string parses without reading or writing out of bounds; every linked record's lists
// lie inside the arena's budget.
TEST(ParseDrawing, RandomInputsStayInsideTheArena) {
    std::mt19937 random(20261222);
    std::uniform_int_distribution<int> length_of(0, 1024);
    std::uniform_int_distribution<int> byte_of(0, 255);
    std::vector<uint8_t> bytes;
    for (int round = 0; round < 100000; ++round) {
        bytes.resize(static_cast<std::size_t>(length_of(random)));
        // Mostly random bytes, sometimes long runs of one value, which reach the arena and the
        // end-of-file paths more often.
        const bool runs = round % 4 == 0;
        const uint8_t fill = static_cast<uint8_t>(byte_of(random));
        for (uint8_t& b : bytes) b = runs && byte_of(random) < 200 ? fill : static_cast<uint8_t>(byte_of(random));

        DrawingHeader header{};
        header.styled = 1;
        ParseReport report{};
        const int result = ParseDrawing(test::SharedState(), bytes.data(), static_cast<uint16_t>(bytes.size()), header, &report);
        ASSERT_TRUE(result == 0 || result == -1);

        int linked = 0;
        long point_bytes = 0;
        for (const DrawingElement* e = header.first_element; e; e = e->next) {
            ++linked;
            if (e->kind != ElementKind::Stroke) continue;
            const StrokeRecord& s = e->stroke;
            ASSERT_GE(s.point_count, 0);
            long sum = 0;
            for (int i = 0; i < s.point_count; ++i) sum += s.points[i].x + s.points[i].y;
            if (s.has_bulges) {
                for (int i = 0; i + 1 < s.point_count; ++i) sum += s.bulges[i];
            }
            EXPECT_GE(sum, 0);  // every stored value is an unsigned field
            point_bytes += 4L * s.point_count;
        }
        ASSERT_EQ(linked, report.linked);
        ASSERT_LE(linked, 146);
        const ArenaBudget budget = ArenaState(test::SharedState().arena);
        ASSERT_LE(budget.arena_bottom, budget.arena_top);
        ASSERT_LE(point_bytes, budget.arena_bottom);
    }
}

}  // namespace
}  // namespace kova
