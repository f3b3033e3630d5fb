#include <gtest/gtest.h>

#include "support/decoder_state.h"

#include <utility>
#include <vector>

#include "decoder.h"
#include "support/bit_writer.h"

namespace kova {
namespace {

using namespace test;
using Points = std::vector<std::pair<int, int>>;

struct Prepared {
    uint16_t width;
    uint16_t height;
    DrawingHeader header{};
    std::vector<const DrawingElement*> elements;
};

Prepared Prepare(const std::vector<uint8_t>& bytes, bool styled, uint16_t width, uint16_t height) {
    Prepared p;
    p.width = width;
    p.height = height;
    EXPECT_EQ(PrepareDrawing(test::SharedState(), bytes.data(), static_cast<uint16_t>(bytes.size()), styled, p.width,
                             p.height, p.header),
              0);
    for (const DrawingElement* e = p.header.first_element; e; e = e->next) p.elements.push_back(e);
    return p;
}

Points PointsOf(const DrawingElement& e) {
    Points points;
    for (int i = 0; i < e.stroke.point_count; ++i) points.emplace_back(e.stroke.points[i].x, e.stroke.points[i].y);
    return points;
}

// A stroke through (2, 5) and (9, 5) and a circle at (7, 7) of diameter 4, on uniform four-bit
// axes with no layout block (a 4:3 landscape drawing).
const std::vector<uint8_t> kTenBytes = {0xC0, 0x00, 0x00, 0x00, 0x00,
                                        0x25, 0x95, 0xF4, 0x3B, 0xA0};

TEST(PrepareDrawing, TenByteFileStyledOnTheFullTarget) {
    const Prepared p = Prepare(kTenBytes, true, 320, 240);
    EXPECT_EQ(p.width, 320);
    EXPECT_EQ(p.height, 240);
    EXPECT_EQ(p.header.styled, 1);
    ASSERT_EQ(p.elements.size(), 2u);
    // Width class 1 throughout: margins 1, usable 319 x 239 from (0, 1). Stroke x: 318 x 2/14 =
    // 45.4 and 318 x 9/14 = 204.4; y: 1 + 238 x 5/14 = 86.
    EXPECT_EQ(PointsOf(*p.elements[0]), (Points{{45, 86}, {204, 86}}));
    // Centre: 318 x 0.5 = 159 and 1 + 238 x 0.5 = 120; diameter 4 x min(319, 239) / 14 = 68.3.
    const ShapeRecord& circle = p.elements[1]->shape;
    EXPECT_EQ(circle.x, 159);
    EXPECT_EQ(circle.y, 120);
    EXPECT_EQ(circle.diameter, 68);
}

TEST(PrepareDrawing, TenByteFilePlain) {
    // Margins 32 and 24: usable 288 x 216 from (16, 12).
    const Prepared p = Prepare(kTenBytes, false, 320, 240);
    EXPECT_EQ(p.header.styled, 0);
    ASSERT_EQ(p.elements.size(), 2u);
    // 16 + 287 x 2/14 = 57; 12 + 215 x 5/14 = 12 + 76.8.
    EXPECT_EQ(p.elements[0]->stroke.points[0].x, 57);
    EXPECT_EQ(p.elements[0]->stroke.points[0].y, 89);
    // 16 + 143.5 and 12 + 107.5 round up; 4 x 216/14 = 61.7.
    const ShapeRecord& circle = p.elements[1]->shape;
    EXPECT_EQ(circle.x, 160);
    EXPECT_EQ(circle.y, 120);
    EXPECT_EQ(circle.diameter, 62);
}

TEST(PrepareDrawing, WritesBackTheFittedSize) {
    const Prepared p = Prepare(kTenBytes, true, 160, 160);
    EXPECT_EQ(p.width, 160);
    EXPECT_EQ(p.height, 120);
    // Usable 159 x 119 from (0, 1): the circle's centre 1 + 118 x 0.5 = 60.
    EXPECT_EQ(p.elements[1]->shape.y, 60);
}

TEST(PrepareDrawing, MappingStartsWithNoCarriedStyle) {
    // A stroke, then a Style governing three elements of which only one follows: the parse ends
    // with the carried style still active, but the stroke was read, and is mapped, without it.
    BitWriter w;
    PutPlainHeader(w);
    w.Put(0b00, 2).Put(0, 1).Put(0, 1);                // Stroke, absolute, no bulges
    w.Put(2, 4).Put(5, 4).Put(9, 4).Put(5, 4).Put(15, 4);
    w.Put(0b1100, 4);                                  // Style
    w.Put(0, 3).Put(0, 2).Put(0, 1).Put(0, 1).Put(0, 1);  // D 27, three-bit local coordinates
    w.Put(0, 4).Put(0, 4);                             // origin at grid (0, 0)
    w.Put(3, 8);                                       // count
    w.Put(0b01, 2).Put(6, 3).Put(3, 3).Put(2, 3);      // a Dot at local (3, 2)
    w.Pad();

    for (int run = 0; run < 2; ++run) {  // a second decode of the same bytes gives the same
        const Prepared p = Prepare(w.bytes(), true, 320, 240);
        ASSERT_EQ(p.elements.size(), 3u);
        EXPECT_EQ(PointsOf(*p.elements[0]), (Points{{45, 86}, {204, 86}}));
        // Origin pixel (0, 1); minSide 239: 3 x 238 / 27 = 26.4 and 2 x 238 / 27 = 17.6.
        EXPECT_EQ(p.elements[2]->shape.x, 26);
        EXPECT_EQ(p.elements[2]->shape.y, 1 + 18);
        EXPECT_EQ(test::SharedState().carried.carried_count, 2);
    }
}

TEST(PrepareDrawing, ArenaExhaustionStillPreparesTheElementsRead) {
    // 147 Dots at grid (14, 14): the arena holds 146 records.
    BitWriter w;
    PutPlainHeader(w);
    for (int i = 0; i < 147; ++i) w.Put(0b01, 2).Put(6, 3).Put(14, 4).Put(14, 4);
    w.Pad();
    const Prepared p = Prepare(w.bytes(), true, 320, 240);
    ASSERT_EQ(p.elements.size(), 146u);
    for (const DrawingElement* e : p.elements) {
        EXPECT_EQ(e->shape.x, 318);
        EXPECT_EQ(e->shape.y, 239);
    }
}

TEST(PrepareDrawing, EmptyFileKeepsTheRequestedSizeOfAFourByThreeDrawing) {
    const std::vector<uint8_t> none;
    const Prepared p = Prepare(none, true, 200, 200);
    EXPECT_TRUE(p.elements.empty());
    EXPECT_EQ(p.width, 200);
    EXPECT_EQ(p.height, 150);
}

}  // namespace
}  // namespace kova
