/*
 * Feeds PrepareDrawing seeded random bytes and target sizes, twice per input through the same
 * test::SharedState(). The first run's element list is flattened by Snapshot into plain integers,
 * which the second run must reproduce, so state left over from one preparation that alters the
 * next shows up as a difference.
 */
#include <gtest/gtest.h>

#include "support/decoder_state.h"

#include <random>
#include <vector>

#include "decoder.h"

namespace kova {
namespace {

// The fields mapping rewrites, of every element, for comparing two preparations of the same bytes.
std::vector<int> Snapshot(const DrawingHeader& header) {
    std::vector<int> fields;
    for (const DrawingElement* e = header.first_element; e; e = e->next) {
        // Only the part of the element's own kind holds its fields.
        fields.push_back(static_cast<int>(e->kind));
        // Kinds without a branch here, and not strokes, add only their kind number.
        if (e->kind == ElementKind::Shape) {
            const ShapeRecord& s = e->shape;
            fields.insert(fields.end(), {s.x, s.y, s.diameter, s.width, s.height, s.rotation, s.side,
                                         s.size, s.point_angle_code});
        } else if (e->kind == ElementKind::Instance) {
            const InstanceRecord& i = e->instance;
            fields.insert(fields.end(), {i.x, i.y, i.step_x, i.step_y});
        } else if (e->kind == ElementKind::Animation) {
            const AnimationRecord& a = e->animation;
            fields.insert(fields.end(), {a.pivot_x, a.pivot_y, a.target_x, a.target_y});
        }
        // The kind is tested before point_count is read, so for other elements the loop ends at
        // once.
        for (int k = 0; e->kind == ElementKind::Stroke && k < e->stroke.point_count; ++k) {
            fields.insert(fields.end(), {e->stroke.points[k].x, e->stroke.points[k].y});
        }
    }
    return fields;
}

// Any byte string on any target prepares without undefined behaviour, never enlarges the target,
// and prepares the same way every time.
TEST(PrepareDrawing, RandomInputsOnRandomTargets) {
    // The fixed seed repeats the same inputs on each run with the same standard library, so a
    // reported round can be reproduced.
    std::mt19937 random(20261223);
    std::uniform_int_distribution<int> length_of(0, 1024);
    std::uniform_int_distribution<int> byte_of(0, 255);
    std::uniform_int_distribution<int> side_of(0, 65535);
    const uint16_t sides[] = {0, 1, 2, 40, 120, 240, 320, 65535};
    std::vector<uint8_t> bytes;
    for (int round = 0; round < 5000; ++round) {
        bytes.resize(static_cast<std::size_t>(length_of(random)));
        for (uint8_t& b : bytes) b = static_cast<uint8_t>(byte_of(random));
        const bool any_side = round % 2 == 0;
        const uint16_t w = any_side ? static_cast<uint16_t>(side_of(random)) : sides[round % 8];
        const uint16_t h = any_side ? static_cast<uint16_t>(side_of(random)) : sides[(round / 8) % 8];
        // Changes every three rounds, so it pairs with both kinds of target: rounds 0 and 1 are
        // plain, 3 and 4 styled.
        const uint8_t styled = static_cast<uint8_t>(round / 3 % 2);

        std::vector<int> first;
        for (int run = 0; run < 2; ++run) {
            // Fresh copies for each run, because PrepareDrawing overwrites both with the fitted
            // size.
            uint16_t width = w;
            uint16_t height = h;
            DrawingHeader header{};
            ASSERT_EQ(PrepareDrawing(test::SharedState(), bytes.data(), static_cast<uint16_t>(bytes.size()), styled,
                                     width, height, header),
                      0);
            // A requested side of 0 must therefore come back as 0.
            ASSERT_LE(width, w);
            ASSERT_LE(height, h);
            if (run == 0) first = Snapshot(header);
            else ASSERT_EQ(Snapshot(header), first) << "round " << round;
        }
    }
}

}  // namespace
}  // namespace kova
