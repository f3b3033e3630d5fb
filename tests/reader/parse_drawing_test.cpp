#include "reader/parse_drawing.h"

#include <gtest/gtest.h>

#include "support/decoder_state.h"

#include <vector>

#include "reader/bit_cursor.h"
#include "reader/decode_arena.h"
#include "reader/element_records.h"
#include "reader/header.h"
#include "support/bit_writer.h"

namespace kova {
namespace {

using namespace test;

std::vector<const DrawingElement*> Elements(const DrawingHeader& header) {
    std::vector<const DrawingElement*> list;
    for (const DrawingElement* e = header.first_element; e; e = e->next) list.push_back(e);
    return list;
}

struct Parsed {
    DrawingHeader header{};
    ParseReport report{};
    std::vector<const DrawingElement*> elements;
};

Parsed Parse(const std::vector<uint8_t>& bytes) {
    Parsed p;
    p.header.styled = 1;
    ParseDrawing(test::SharedState(), bytes.data(), static_cast<uint16_t>(bytes.size()), p.header, &p.report);
    p.elements = Elements(p.header);
    return p;
}

std::vector<std::pair<int, int>> PointsOf(const DrawingElement& e) {
    std::vector<std::pair<int, int>> points;
    for (int i = 0; i < e.stroke.point_count; ++i) {
        points.emplace_back(e.stroke.points[i].x, e.stroke.points[i].y);
    }
    return points;
}

const std::vector<uint8_t> kTenBytes = {0xC0, 0x00, 0x00, 0x00, 0x00,
                                        0x25, 0x95, 0xF4, 0x3B, 0xA0};

TEST(ParseDrawing, TenByteFileHoldsAStrokeAndACircle) {
    const Parsed p = Parse(kTenBytes);
    EXPECT_EQ(p.report.result, 0);
    EXPECT_FALSE(p.report.dropped_last);
    ASSERT_EQ(p.elements.size(), 2u);

    const DrawingElement& stroke = *p.elements[0];
    EXPECT_EQ(stroke.kind, ElementKind::Stroke);
    EXPECT_EQ(stroke.stroke.relative, 0);
    EXPECT_EQ(stroke.stroke.has_bulges, 0);
    EXPECT_EQ(PointsOf(stroke), (std::vector<std::pair<int, int>>{{2, 5}, {9, 5}}));
    EXPECT_EQ(stroke.width_class, 1);  // no style block: the defaults

    const DrawingElement& circle = *p.elements[1];
    EXPECT_EQ(circle.kind, ElementKind::Shape);
    EXPECT_EQ(circle.shape.shape_type, ShapeType::Circle);
    EXPECT_EQ(circle.shape.x, 7);
    EXPECT_EQ(circle.shape.y, 7);
    EXPECT_EQ(circle.shape.diameter, 4);
    EXPECT_EQ(circle.next, nullptr);
}

TEST(ParseDrawing, TenByteFileRecordsEndWhereExpected) {
    DrawingHeader header{};
    BitCursor cursor{10, 0, 7};
    ArenaReset(test::SharedState().arena);
    test::SharedState().carried.carried_count = 0;
    ReadHeader(kTenBytes.data(), cursor, header);
    EXPECT_EQ(cursor.index * 8 + 7 - cursor.bit, 36);

    DrawingElement* stroke = ArenaTake(test::SharedState().arena, kRecordBytes);
    ReadElement(test::SharedState(), kTenBytes.data(), cursor, header, *stroke);
    EXPECT_EQ(cursor.index, 7);
    EXPECT_EQ(cursor.bit, 3);

    DrawingElement* circle = ArenaTake(test::SharedState().arena, kRecordBytes);
    ReadElement(test::SharedState(), kTenBytes.data(), cursor, header, *circle);
    EXPECT_EQ(cursor.index, 9);
    EXPECT_EQ(cursor.bit, 2);
}

TEST(ParseDrawing, FilesTooShortForAnElementHaveNone) {
    for (const std::vector<uint8_t>& bytes :
         {std::vector<uint8_t>{}, std::vector<uint8_t>{0xC0}, std::vector<uint8_t>{0xFF, 0xFF}}) {
        const Parsed p = Parse(bytes);
        EXPECT_EQ(p.report.result, 0);
        EXPECT_EQ(p.header.first_element, nullptr);
    }
}

TEST(ParseDrawing, ArenaHolds146RecordsWithoutPoints) {
    BitWriter w;
    PutPlainHeader(w);
    for (int i = 0; i < 147; ++i) w.Put(0b1101, 4).Put(0, 8);  // Group, count 0
    ASSERT_EQ(w.bits(), 1800);  // exactly 225 bytes

    const Parsed p = Parse(w.bytes());
    EXPECT_EQ(p.report.result, -1);
    EXPECT_EQ(p.elements.size(), 146u);
    for (const DrawingElement* e : p.elements) EXPECT_EQ(e->kind, ElementKind::Group);
}

// A stroke with bulges in bulge mode 1: points given as flag 0 (neutral level) entries.
BitWriter BulgedStroke(int points) {
    BitWriter w;
    PutPlainHeader(w);
    w.Put(0b00, 2).PutBit(0).PutBit(1);  // Stroke, not relative, has_bulges
    w.PutBit(1);                         // bulge mode 1
    w.Put(1, 4).Put(1, 4);
    for (int i = 1; i < points; ++i) w.PutBit(0).Put(2, 4).Put(2, 4);
    w.PutBit(0).Put(15, 4);              // end
    w.Pad();                             // the stroke ends in the last byte
    return w;
}

TEST(ParseDrawing, BulgedStrokesTakeEvenLevelRuns) {
    for (const auto& [points, bytes] : {std::pair{3, 12 + 4}, std::pair{2, 8 + 2}}) {
        const Parsed p = Parse(BulgedStroke(points).bytes());
        ASSERT_GE(p.elements.size(), 1u);
        EXPECT_EQ(p.elements[0]->stroke.point_count, points);
        EXPECT_EQ(p.elements.size(), 1u);
        EXPECT_EQ(ArenaState(test::SharedState().arena).arena_bottom, bytes) << points;
        EXPECT_EQ(p.elements[0]->stroke.bulges[0], 7);  // neutral level
    }
}

TEST(ParseDrawing, ZeroPaddingIntoTheSecondToLastByteStartsAStroke) {
    std::vector<uint8_t> bytes = kTenBytes;
    bytes.push_back(0x00);
    bytes.push_back(0x00);
    const Parsed p = Parse(bytes);
    ASSERT_EQ(p.elements.size(), 3u);
    EXPECT_EQ(p.elements[2]->kind, ElementKind::Stroke);
    EXPECT_EQ(PointsOf(*p.elements[2]), (std::vector<std::pair<int, int>>{{0, 0}, {0, 0}}));
    EXPECT_EQ(p.report.result, 0);
}

TEST(ParseDrawing, RecordReadingThroughTheByteAfterTheFileIsDropped) {
    // A Style whose count byte lies wholly past the end ends with index = length + 1.
    BitWriter style;
    PutPlainHeader(style);
    style.Put(0b1100, 4).Put(0, 8);
    ASSERT_EQ(style.bytes().size(), 6u);
    const Parsed dropped = Parse(style.bytes());
    EXPECT_TRUE(dropped.report.dropped_last);
    EXPECT_EQ(dropped.header.first_element, nullptr);
    EXPECT_EQ(ArenaState(test::SharedState().arena).arena_top, kArenaBytes - kRecordBytes);  // its space stays used

    // An Instance whose reads stop inside the byte after the file is linked: its x takes two
    // zero bits from past the end, its y reads all ones and has_transform reads zero.
    BitWriter instance;
    PutPlainHeader(instance);
    instance.Put(0b10, 2).Put(0x81, 8).Put(0b11, 2);
    ASSERT_EQ(instance.bytes().size(), 6u);
    const Parsed linked = Parse(instance.bytes());
    EXPECT_FALSE(linked.report.dropped_last);
    ASSERT_EQ(linked.elements.size(), 1u);
    EXPECT_EQ(linked.elements[0]->instance.target, 0x81);
    EXPECT_EQ(linked.elements[0]->instance.x, 12);
    EXPECT_EQ(linked.elements[0]->instance.y, 15);
    EXPECT_EQ(linked.elements[0]->instance.has_transform, 0);
}

TEST(ParseDrawing, ADrawingThatFillsTheArenaExactlyParsesWhole) {
    // 145 Groups and a stroke of two points: 146 records of 28 bytes and 2 points of 4 bytes are
    // 4088 + 8 = 4096 bytes, the whole arena. The file ends with the stroke's end marker, on a byte
    // boundary (36 + 145 x 12 + 4 + 2 x 8 + 4 = 1800 bits), so nothing else is read.
    BitWriter w;
    PutPlainHeader(w);
    for (int i = 0; i < 145; ++i) w.Put(0b1101, 4).Put(0, 8);
    w.Put(0b00, 2).PutBit(0).PutBit(0);
    w.Put(1, 4).Put(2, 4).Put(13, 4).Put(4, 4).Put(15, 4);
    ASSERT_EQ(w.bits(), 1800);
    const Parsed p = Parse(w.bytes());
    EXPECT_EQ(p.report.result, 0);
    EXPECT_FALSE(p.report.dropped_last);
    ASSERT_EQ(p.elements.size(), 146u);
    for (int i = 0; i < 145; ++i) EXPECT_EQ(p.elements[i]->kind, ElementKind::Group) << i;
    EXPECT_EQ(p.elements.back()->kind, ElementKind::Stroke);
    EXPECT_EQ(PointsOf(*p.elements.back()), (std::vector<std::pair<int, int>>{{1, 2}, {13, 4}}));
    EXPECT_EQ(p.elements.back()->next, nullptr);
    EXPECT_EQ(ArenaState(test::SharedState().arena).arena_bottom, 8);
    EXPECT_EQ(ArenaState(test::SharedState().arena).arena_top, 8);
}

TEST(ParseDrawing, ARecordThatFillsTheArenaToItsLastByteIsTaken) {
    // A stroke of two points first (a 28-byte record and 8 bytes of points), then 145 Groups: the
    // last Group's record takes the arena's last 28 bytes, 4096 - 36 - 144 x 28 = 28.
    BitWriter w;
    PutPlainHeader(w);
    w.Put(0b00, 2).PutBit(0).PutBit(0);
    w.Put(1, 4).Put(2, 4).Put(13, 4).Put(4, 4).Put(15, 4);
    for (int i = 0; i < 145; ++i) w.Put(0b1101, 4).Put(0, 8);
    ASSERT_EQ(w.bits(), 1800);
    const Parsed p = Parse(w.bytes());
    EXPECT_EQ(p.report.result, 0);
    EXPECT_FALSE(p.report.dropped_last);
    ASSERT_EQ(p.elements.size(), 146u);
    EXPECT_EQ(p.elements.front()->kind, ElementKind::Stroke);
    EXPECT_EQ(p.elements.back()->kind, ElementKind::Group);
    EXPECT_EQ(ArenaState(test::SharedState().arena).arena_bottom, 8);
    EXPECT_EQ(ArenaState(test::SharedState().arena).arena_top, 8);
    // One Group more finds no room.
    w.Put(0b1101, 4).Put(0, 8);
    const Parsed over = Parse(w.bytes());
    EXPECT_EQ(over.report.result, -1);
    EXPECT_EQ(over.elements.size(), 146u);
}

TEST(ParseDrawing, BulgedStrokeThatFillsTheArenaKeepsItsLevelsInOrder) {
    // 144 Groups and the stroke's record leave 4096 - 145 * 28 = 36 bytes: seven points and their
    // six levels take 28 + 8, the whole rest; eight points would take 32 + 8.
    for (int points : {7, 8}) {
        BitWriter w;
        PutPlainHeader(w);
        for (int i = 0; i < 144; ++i) w.Put(0b1101, 4).Put(0, 8);
        w.Put(0b00, 2).PutBit(0).PutBit(1);  // Stroke, not relative, has_bulges
        w.PutBit(0);                         // bulge mode 0: a level before every later point
        w.Put(1, 4).Put(1, 4);
        for (int i = 1; i < points; ++i) w.Put(i, 4).Put(2, 4).Put(3, 4);
        w.Put(15, 4);                        // end
        w.Pad();
        const Parsed p = Parse(w.bytes());
        if (points == 8) {
            EXPECT_EQ(p.report.result, -1);
            EXPECT_EQ(p.elements.size(), 144u);
            EXPECT_EQ(ArenaState(test::SharedState().arena).arena_bottom, 0);
            continue;
        }
        EXPECT_EQ(p.report.result, 0);
        ASSERT_EQ(p.elements.size(), 145u);
        const DrawingElement& stroke = *p.elements.back();
        ASSERT_EQ(stroke.stroke.point_count, 7);
        EXPECT_EQ(PointsOf(stroke), (std::vector<std::pair<int, int>>{
                                        {1, 1}, {2, 3}, {2, 3}, {2, 3}, {2, 3}, {2, 3}, {2, 3}}));
        for (int i = 0; i < 6; ++i) EXPECT_EQ(stroke.stroke.bulges[i], i + 1) << i;
        EXPECT_EQ(ArenaState(test::SharedState().arena).arena_bottom, 36);
        EXPECT_EQ(ArenaState(test::SharedState().arena).arena_top, 36);
        for (int i = 0; i < 144; ++i) EXPECT_EQ(p.elements[i]->kind, ElementKind::Group) << i;
    }
}

TEST(ParseDrawing, StrokeWhosePointsDoNotFitEndsTheParse) {
    // 145 Groups leave 4096 - 146 * 28 = 8 bytes once the stroke's record is taken: room for two
    // points, not three.
    for (int points : {2, 3}) {
        BitWriter w;
        PutPlainHeader(w);
        for (int i = 0; i < 145; ++i) w.Put(0b1101, 4).Put(0, 8);
        w.Put(0b00, 2).PutBit(0).PutBit(0);
        for (int i = 0; i < points; ++i) w.Put(1, 4).Put(2, 4);
        w.Put(15, 4).Put(0, 8);
        const Parsed p = Parse(w.bytes());
        if (points == 2) {
            EXPECT_EQ(p.elements.size(), 146u);
            EXPECT_EQ(p.elements.back()->stroke.point_count, 2);
        } else {
            EXPECT_EQ(p.report.result, -1);
            EXPECT_EQ(p.elements.size(), 145u);
            EXPECT_EQ(ArenaState(test::SharedState().arena).arena_bottom, 0);  // nothing was charged for it
        }
    }
}

}  // namespace
}  // namespace kova
