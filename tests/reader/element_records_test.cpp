/*
 * Writes record bits by hand, decodes them with ReadElement and checks both the fields and the
 * exact number of bits taken, since one bit too many or too few would shift every later record.
 * Each test sets up a DrawingHeader, which decides the fields present and their widths, fills a
 * BitWriter, and hands both to Records, whose Next decodes one element per call. All decoding goes
 * through the one test::SharedState, which holds the arena and the carried style. Building a
 * Records clears both, so finish with one reader's strokes before building the next.
 */
#include "reader/element_records.h"

#include <gtest/gtest.h>

#include "support/decoder_state.h"

#include <vector>

#include "reader/decode_arena.h"
#include "support/bit_writer.h"

namespace kova {
namespace {

using test::BitWriter;

// Reads records one after another from bits that hold no header, under a header set up by the
// test, and tells how many bits each took.
class Records {
public:
    // The header is copied, so a test may change its own afterwards without effect on this reader.
    explicit Records(const DrawingHeader& header, const BitWriter& bits)
        : header_(header), bytes_(bits.bytes()) {
        bytes_.resize(bytes_.size() + 4);  // records end well inside the data
        // The length includes the four zero bytes just added, so a record ending in the last
        // written byte isn't treated as running out of data. Bit 7 is the first bit of a byte:
        // reading goes from the high bit down.
        cursor_ = BitCursor{static_cast<int16_t>(bytes_.size()), 0, 7};
        // Gives each reader an empty arena, so arena_bottom in a test counts that reader's strokes
        // alone. It also gives up the space of points and bulges read through an earlier Records.
        ArenaReset(test::SharedState().arena);
        // Without this, a style left over from an earlier test would govern the first records here
        // and change their widths.
        test::SharedState().carried.carried_count = 0;
    }

    // Decodes the record at the cursor and leaves the cursor on the next one, so calls must follow
    // the order in which the bits were written. A Style read by one call affects the calls after
    // it through the shared carried state.
    DrawingElement Next() {
        const int before = Position();
        DrawingElement* e = ArenaTake(test::SharedState().arena, kRecordBytes);
        ReadElement(test::SharedState(), bytes_.data(), cursor_, header_, *e);
        last_bits_ = Position() - before;
        // The record is copied out, but a stroke's points and bulges stay in the arena, so the
        // copy's lists are good until the next ArenaReset.
        return *e;
    }

    // Size of the record read by the latest Next; 0 before the first call.
    int last_bits() const { return last_bits_; }

private:
    // Bits consumed so far. With index 1 and bit 5, one whole byte and two bits are gone: 8 + 7 -
    // 5 = 10.
    int Position() const { return cursor_.index * 8 + 7 - cursor_.bit; }

    DrawingHeader header_;
    std::vector<uint8_t> bytes_;
    BitCursor cursor_{};
    int last_bits_ = 0;
};

DrawingHeader FourBitAxes() {
    // Grid bits codes left at zero give four-bit coordinates on both axes, so 15 is the all-ones x
    // that ends a point list. The cleared flags leave out the style block and the own-scale bit;
    // tests turn on just what they need.
    DrawingHeader h{};
    h.colour_mode = 3;
    h.aspect_code = 1;
    return h;
}

TEST(ReadElement, StrokesOnlyRecordsHaveNoKindCode) {
    DrawingHeader h = FourBitAxes();
    h.strokes_only = 1;
    BitWriter w;
    // Relative bit, bulge bit, the point (3, 4) and the end marker: 1 + 1 + 8 + 4 = 14 bits. The
    // first bit already belongs to the stroke.
    w.PutBit(0).PutBit(0).Put(3, 4).Put(4, 4).Put(15, 4);
    Records r(h, w);
    const DrawingElement e = r.Next();
    EXPECT_EQ(e.kind, ElementKind::Stroke);
    EXPECT_EQ(e.stroke.point_count, 1);
    EXPECT_EQ(r.last_bits(), 14);
}

TEST(ReadElement, KindCodes) {
    struct Case {
        unsigned code;
        int width;
        ElementKind kind;
        int bits;  // whole record
    };
    // Codes starting with 11 take two more bits to tell four kinds apart, while 10 is complete in
    // two. The zero payload clears every flag, so each row gives the kind's shortest form.
    const Case cases[] = {
        {0b1100, 4, ElementKind::Style, 4 + 8 + 8 + 8},          // flags, origin, count
        {0b1101, 4, ElementKind::Group, 4 + 8},
        {0b1110, 4, ElementKind::MaskedGroup, 4 + 8},
        {0b1111, 4, ElementKind::Animation, 4 + 4},              // four clear flags
        {0b10, 2, ElementKind::Instance, 2 + 8 + 4 + 4 + 1},     // no transform
    };
    for (const Case& c : cases) {
        BitWriter w;
        // Forty zero bits are more than any row needs, so the count shows where the reader stopped
        // by itself rather than where the data ended.
        w.Put(c.code, c.width).Put(0, 40);
        Records r(FourBitAxes(), w);
        EXPECT_EQ(r.Next().kind, c.kind) << c.code;
        EXPECT_EQ(r.last_bits(), c.bits) << c.code;
    }
}

TEST(ReadStroke, FirstXAllOnesMeansNoPointsAndNoLevels) {
    for (unsigned has_bulges : {0u, 1u}) {
        BitWriter w;
        w.Put(0b00, 2).PutBit(0).PutBit(has_bulges);
        if (has_bulges) w.PutBit(0);  // bulge mode
        // An all-ones first x ends the stroke before any y, level or flag is read, with or without
        // bulges.
        w.Put(15, 4);
        Records r(FourBitAxes(), w);
        const DrawingElement e = r.Next();
        EXPECT_EQ(e.stroke.point_count, 0);
        // Neither points nor levels are charged to the arena for an empty stroke.
        EXPECT_EQ(ArenaState(test::SharedState().arena).arena_bottom, 0);
        EXPECT_EQ(r.last_bits(), 4 + has_bulges + 4);
    }
}

TEST(ReadStroke, RelativeCodesOfThreeBitsEndAtSeven) {
    BitWriter w;
    w.Put(0b00, 2).PutBit(1).PutBit(0).PutBit(0);  // relative, relative_size_code 0, no bulges
    w.Put(2, 4).Put(5, 4);                          // first point with the axis widths
    // In three bits the end marker is 7, so 6 is the largest x a code can hold.
    w.Put(1, 3).Put(4, 3).Put(6, 3).Put(7, 3);      // codes (1, 4), (6, 7)
    w.Put(7, 3);                                    // end
    Records r(FourBitAxes(), w);
    const DrawingElement e = r.Next();
    EXPECT_EQ(e.stroke.relative, 1);
    ASSERT_EQ(e.stroke.point_count, 3);
    // The code is stored as read and not added to the first point: x is 1, not 2 + 1 = 3.
    EXPECT_EQ(e.stroke.points[1].x, 1);
    EXPECT_EQ(e.stroke.points[1].y, 4);
    EXPECT_EQ(e.stroke.points[2].y, 7);  // y fields are never end-tested
    EXPECT_EQ(r.last_bits(), 5 + 8 + 12 + 3);
}

TEST(ReadStroke, OnlyTheLevelEndsAListInBulgeModeZeroAndAfterAFlag) {
    // Mode 0: level 3, then x = 15 (a coordinate), y 1; then level 15 ends.
    BitWriter mode0;
    mode0.Put(0b00, 2).PutBit(0).PutBit(1).PutBit(0);
    mode0.Put(1, 4).Put(1, 4).Put(3, 4).Put(15, 4).Put(1, 4).Put(15, 4);
    // Mode 1: flag 1 with level 0, x = 15, y 2; flag 0 with x 4, y 4 (neutral); flag 0, x 15 ends.
    BitWriter mode1;
    mode1.Put(0b00, 2).PutBit(0).PutBit(1).PutBit(1);
    mode1.Put(1, 4).Put(1, 4).PutBit(1).Put(0, 4).Put(15, 4).Put(2, 4);
    mode1.PutBit(0).Put(4, 4).Put(4, 4).PutBit(0).Put(15, 4);

    Records r0(FourBitAxes(), mode0);
    // The lists of this stroke are checked before r1 is built, because building it resets the
    // arena they lie in.
    const DrawingElement a = r0.Next();
    ASSERT_EQ(a.stroke.point_count, 2);
    EXPECT_EQ(a.stroke.points[1].x, 15);
    EXPECT_EQ(a.stroke.bulges[0], 3);

    Records r1(FourBitAxes(), mode1);
    const DrawingElement b = r1.Next();
    ASSERT_EQ(b.stroke.point_count, 3);
    // After flag 1 the level is the field tested for the end, so x may be 15. After flag 0 no
    // level is read and the test moves to x.
    EXPECT_EQ(b.stroke.points[1].x, 15);
    EXPECT_EQ(b.stroke.bulges[0], 0);
    // A flag 0 point still gets an entry in bulges, the neutral 7 of four-bit levels, so bulges[i]
    // stays matched with points[i + 1].
    EXPECT_EQ(b.stroke.bulges[1], 7);
    // Three points take 3 x 4 = 12 bytes. Their two levels are charged as 4, the point count
    // rounded up to an even number.
    EXPECT_EQ(ArenaState(test::SharedState().arena).arena_bottom, 12 + 4);
}

TEST(ReadStroke, WideBulgesUseFiveBitLevels) {
    DrawingHeader h = FourBitAxes();
    h.wide_bulges = 1;
    BitWriter w;
    w.Put(0b00, 2).PutBit(0).PutBit(1).PutBit(1);
    // The point after flag 0 has no level of its own; the closing flag 1 is followed by 31, all
    // ones in five bits, which ends the list.
    w.Put(1, 4).Put(1, 4).PutBit(0).Put(2, 4).Put(2, 4).PutBit(1).Put(31, 5);
    Records r(h, w);
    const DrawingElement e = r.Next();
    ASSERT_EQ(e.stroke.point_count, 2);
    EXPECT_EQ(e.stroke.bulges[0], 15);  // neutral of five-bit levels
    // Kind and three flags or mode bits make 5, the first point 8, the flag 0 entry 1 + 4 + 4 = 9,
    // and flag 1 with its level 1 + 5 = 6.
    EXPECT_EQ(r.last_bits(), 5 + 8 + 9 + 6);
}

TEST(ReadStroke, OwnScaleReadsScaleAndRelativeWidthButNoRelativeBit) {
    DrawingHeader h = FourBitAxes();
    h.own_scale_allowed = 1;
    BitWriter w;
    // R is 3 plus the last bit here. With own scale set, the bit that would otherwise say relative
    // is absent, so has_bulges follows at once.
    w.Put(0b00, 2).PutBit(1).Put(5, 3).PutBit(1);  // own scale, scale code 5, R = 4
    w.PutBit(0);                                   // has_bulges
    w.Put(3, 4).Put(3, 4).Put(9, 4).Put(1, 4).Put(15, 4);
    Records r(h, w);
    const DrawingElement e = r.Next();
    EXPECT_EQ(e.own_scale, 1);
    EXPECT_EQ(e.scale_code, 5);
    // The width code is filled in even though the stroke isn't relative, so a nonzero
    // relative_size_code alone doesn't mean relative points.
    EXPECT_EQ(e.stroke.relative, 0);
    EXPECT_EQ(e.stroke.relative_size_code, 1);
    ASSERT_EQ(e.stroke.point_count, 2);
    EXPECT_EQ(e.stroke.points[1].x, 9);
}

TEST(ReadStyleBlock, FieldsFollowTheStyleMask) {
    DrawingHeader h = FourBitAxes();
    // Any field whose header flag is clear takes no bits in the block. With all four set, the
    // order is width class, line type, fill, shadow, then stroke colour.
    h.has_width_class = h.has_line_type = h.has_fill_flag = h.has_shadow_flag = 1;
    h.default_colour = 5;
    h.default_fill_colour = 6;
    // Width class 2, dashed, filled with fill colour 33, shadow, stroke colour 44.
    BitWriter full;
    // The style block sits between the relative bit and has_bulges. Fill and stroke colour each
    // have a presence bit before their six-bit value.
    full.Put(0b00, 2).PutBit(0).PutBit(1).Put(2, 2).Put(1, 2).PutBit(1).PutBit(1).Put(33, 6);
    full.PutBit(1).PutBit(1).Put(44, 6).PutBit(0).Put(15, 4);
    Records r(h, full);
    const DrawingElement e = r.Next();
    EXPECT_EQ(e.style_present, 1);
    EXPECT_EQ(e.width_class, 2);
    EXPECT_EQ(e.line_type, 1);
    EXPECT_EQ(e.filled, 1);
    EXPECT_EQ(e.fill_colour, 33);
    EXPECT_EQ(e.shadow, 1);
    EXPECT_EQ(e.colour, 44);

    // Width class 0: no stroke colour bit; the default colours stay.
    BitWriter thin;
    // Filled 0 also drops the fill colour's presence bit, so the next zero is the shadow, and the
    // one after it is already has_bulges.
    thin.Put(0b00, 2).PutBit(0).PutBit(1).Put(0, 2).Put(0, 2).PutBit(0).PutBit(0);
    thin.PutBit(0).Put(15, 4);
    Records t(h, thin);
    const DrawingElement f = t.Next();
    EXPECT_EQ(f.width_class, 0);
    EXPECT_EQ(f.colour, 5);
    EXPECT_EQ(f.fill_colour, 6);
    EXPECT_EQ(t.last_bits(), 2 + 1 + 1 + 2 + 2 + 1 + 1 + 1 + 4);

    // style_present 0 stops the block.
    BitWriter absent;
    absent.Put(0b00, 2).PutBit(0).PutBit(0).PutBit(0).Put(15, 4);
    Records a(h, absent);
    // With the block absent the width class is 1, not 0.
    EXPECT_EQ(a.Next().width_class, 1);
    EXPECT_EQ(a.last_bits(), 2 + 1 + 1 + 1 + 4);
}

TEST(ReadShape, LandscapeCircleUsesTheVerticalWidthPortraitTheHorizontal) {
    for (unsigned portrait : {0u, 1u}) {
        DrawingHeader h = FourBitAxes();
        h.axis_x.grid_bits_code = 1;  // x: 5 bits, y: 4 bits
        h.portrait = static_cast<uint8_t>(portrait);
        BitWriter w;
        // The diameter uses the width of the shorter side. Landscape writes and reads the low four
        // bits of 10110, which are 0110 = 6; portrait takes all five, 22.
        w.Put(0b01, 2).Put(0, 3).Put(20, 5).Put(9, 4).Put(0b10110, portrait ? 5 : 4);
        Records r(h, w);
        const DrawingElement e = r.Next();
        EXPECT_EQ(e.shape.x, 20);
        EXPECT_EQ(e.shape.y, 9);
        EXPECT_EQ(e.shape.diameter, portrait ? 22 : 6);
        EXPECT_EQ(r.last_bits(), 2 + 3 + 5 + 4 + (portrait ? 5 : 4));
    }
}

TEST(ReadShape, EveryTypeReadsItsFields) {
    DrawingHeader h = FourBitAxes();
    h.axis_x.grid_bits_code = 1;  // A = 5 bits, B = S = 4 bits
    struct Case {
        ShapeType type;
        // Value and bit width of each field, in file order. Different widths for the two axes make
        // a field read with the wrong axis show up in the bit count.
        std::vector<std::pair<unsigned, int>> fields;  // after the centre
    };
    const Case cases[] = {
        {ShapeType::Ellipse, {{21, 5}, {9, 4}, {31, 5}}},
        {ShapeType::Square, {{1, 1}, {9, 4}, {3, 5}}},
        {ShapeType::Rectangle, {{0, 1}, {21, 5}, {9, 4}, {3, 5}}},
        {ShapeType::Polygon, {{4, 3}, {9, 4}}},
        {ShapeType::Star, {{4, 3}, {2, 2}, {9, 4}}},
        {ShapeType::Dot, {}},
        {ShapeType::Grid, {{21, 5}, {9, 4}, {3, 4}, {12, 4}}},
    };
    for (const Case& c : cases) {
        BitWriter w;
        w.Put(0b01, 2).Put(static_cast<unsigned>(c.type), 3).Put(1, 5).Put(2, 4);
        // Kind 2, shape type 3, centre 5 + 4.
        int bits = 14;
        for (const auto& [value, width] : c.fields) {
            w.Put(value, width);
            bits += width;
        }
        Records r(h, w);
        const ShapeRecord s = r.Next().shape;
        EXPECT_EQ(s.shape_type, c.type);
        EXPECT_EQ(r.last_bits(), bits) << static_cast<int>(c.type);
        switch (c.type) {
            case ShapeType::Ellipse:
                EXPECT_EQ(s.width, 21);
                EXPECT_EQ(s.height, 9);
                EXPECT_EQ(s.rotation, 31);
                break;
            case ShapeType::Square:
                EXPECT_EQ(s.rounded, 1);
                EXPECT_EQ(s.side, 9);
                EXPECT_EQ(s.rotation, 3);
                break;
            case ShapeType::Rectangle:
                EXPECT_EQ(s.width, 21);
                EXPECT_EQ(s.height, 9);
                break;
            case ShapeType::Polygon:
                EXPECT_EQ(s.sides_code, 4);
                EXPECT_EQ(s.size, 9);
                break;
            case ShapeType::Star:
                EXPECT_EQ(s.point_angle_code, 2);
                EXPECT_EQ(s.size, 9);
                break;
            case ShapeType::Grid:
                EXPECT_EQ(s.width, 21);
                EXPECT_EQ(s.height, 9);
                EXPECT_EQ(s.rows, 3);
                EXPECT_EQ(s.columns, 12);
                break;
            default:
                break;
        }
    }
}

TEST(ReadShape, OwnScaleSizesUseTheOwnWidthButTheCentreTheAxes) {
    DrawingHeader h = FourBitAxes();
    h.own_scale_allowed = 1;
    BitWriter w;
    w.Put(0b01, 2).PutBit(1).Put(2, 3).PutBit(0);  // own scale, scale code 2, R = 3
    // The centre keeps four bits per axis, since 10 and 11 wouldn't fit in three; the diameter
    // takes R = 3 bits.
    w.Put(0, 3).Put(10, 4).Put(11, 4).Put(5, 3);  // circle at (10, 11), diameter 5
    Records r(h, w);
    const DrawingElement e = r.Next();
    EXPECT_EQ(e.own_scale, 1);
    EXPECT_EQ(e.shape.x, 10);
    EXPECT_EQ(e.shape.diameter, 5);
    EXPECT_EQ(r.last_bits(), 2 + 5 + 3 + 8 + 3);
}

TEST(ReadInstance, TransformFieldsFollowTheirFlags) {
    BitWriter w;
    w.Put(0b10, 2).Put(7, 8).Put(3, 4).Put(4, 4).PutBit(1);
    w.PutBit(1).Put(8, 5);                         // rotated, code 8
    w.PutBit(1).PutBit(1).Put(12, 4).Put(6, 4);    // separate scales 12 and 6
    w.PutBit(1);                                   // mirrored
    // Each step is present just when its repeat count isn't zero. Were step_x read after repeat_x
    // 0, the 3 would land in it and repeat_y would become 5.
    w.PutBit(1).Put(0, 4).Put(3, 4).Put(5, 4);     // repeat_x 0: no step_x; repeat_y 3, step_y 5
    Records r(FourBitAxes(), w);
    const InstanceRecord i = r.Next().instance;
    EXPECT_EQ(i.target, 7);
    EXPECT_EQ(i.x, 3);
    EXPECT_EQ(i.y, 4);
    EXPECT_EQ(i.rotation, 8);
    EXPECT_EQ(i.separate_scale_y, 1);
    EXPECT_EQ(i.scale_x, 12);
    EXPECT_EQ(i.scale_y, 6);
    EXPECT_EQ(i.mirrored, 1);
    EXPECT_EQ(i.repeat_x, 0);
    EXPECT_EQ(i.step_x, 0);
    EXPECT_EQ(i.repeat_y, 3);
    EXPECT_EQ(i.step_y, 5);
    // Target and position 16, transform flag 1, rotation 1 + 5, scales 2 + 8, mirror 1, repeat
    // flag 1, and three four-bit repeat fields.
    EXPECT_EQ(r.last_bits(), 2 + 16 + 1 + 6 + 10 + 1 + 1 + 12);
}

TEST(ReadAnimation, FieldsFollowTheirFlags) {
    BitWriter w;
    w.Put(0b1111, 4);
    w.PutBit(1).Put(2, 2).Put(1, 2);             // timed, quarter 2, duration 1
    w.PutBit(1).PutBit(1).PutBit(1).Put(6, 4).Put(7, 4);  // rotating reversed about (6, 7)
    w.PutBit(1).Put(3, 2).Put(9, 4);             // scaling mode 3 from 9
    w.PutBit(1).Put(2, 2).Put(13, 4).Put(1, 4);  // moving, mode 2, to (13, 1)
    Records r(FourBitAxes(), w);
    const AnimationRecord a = r.Next().animation;
    EXPECT_EQ(a.start_quarter, 2);
    EXPECT_EQ(a.duration_code, 1);
    EXPECT_EQ(a.reversed, 1);
    EXPECT_EQ(a.pivot_x, 6);
    EXPECT_EQ(a.pivot_y, 7);
    EXPECT_EQ(a.scale_mode, 3);
    EXPECT_EQ(a.scale_start, 9);
    EXPECT_EQ(a.move_mode, 2);
    EXPECT_EQ(a.target_x, 13);
    EXPECT_EQ(a.target_y, 1);
    // Every bit written must be consumed: 4 for the kind, 5 for timing, 11 for rotation, 7 for
    // scaling and 11 for the move, 38 in all.
    EXPECT_EQ(r.last_bits(), w.bits());
}

// A Style with size code 0 (three-bit coordinates), strokes only, colours 40 and 41.
BitWriter& PutStyle(BitWriter& w, unsigned count, int origin_width) {
    w.Put(0b1100, 4).Put(1, 3).Put(0, 2).PutBit(1).PutBit(1).PutBit(1);
    w.PutBit(1).Put(40, 6).PutBit(1).Put(41, 6);
    // The origin is read with the width in force before this Style, not the one its size code
    // sets, so the caller passes that width.
    w.Put(2, origin_width).Put(3, origin_width).Put(count, 8);
    return w;
}

TEST(CarriedStyle, GovernsTheNextCountNonStyleRecords) {
    DrawingHeader h = FourBitAxes();
    h.has_width_class = 1;
    BitWriter w;
    PutStyle(w, 2, 4);
    // Two strokes with no kind code, three-bit coordinates, no bulge bit, the carried colours.
    w.PutBit(0).PutBit(0).Put(1, 3).Put(2, 3).Put(7, 3);
    // An empty stroke: 7 is all ones in three bits. It uses up one of the carried count just as a
    // stroke with points does.
    w.PutBit(0).PutBit(0).Put(7, 3);
    // Then a record read with the header's rules again: a Group.
    w.Put(0b1101, 4).Put(9, 8);
    Records r(h, w);
    const DrawingElement style = r.Next();
    EXPECT_EQ(style.style.origin_x, 2);
    EXPECT_EQ(style.style.count, 2);
    // Reading the Style itself doesn't use up any of its count.
    EXPECT_EQ(test::SharedState().carried.carried_count, 2);

    const DrawingElement first = r.Next();
    EXPECT_EQ(first.kind, ElementKind::Stroke);
    EXPECT_EQ(first.colour, 40);
    EXPECT_EQ(first.fill_colour, 41);
    ASSERT_EQ(first.stroke.point_count, 1);
    EXPECT_EQ(first.stroke.points[0].y, 2);
    // Two flag bits, one point of 3 + 3 bits and a three-bit end marker.
    EXPECT_EQ(r.last_bits(), 2 + 6 + 3);

    r.Next();
    EXPECT_EQ(test::SharedState().carried.carried_count, 0);
    const DrawingElement group = r.Next();
    EXPECT_EQ(group.kind, ElementKind::Group);
    EXPECT_EQ(group.group.count, 9);
}

TEST(CarriedStyle, StyleUnderAStyleReadsItsOriginWithTheOldWidthAndCountZeroEndsIt) {
    BitWriter v;
    v.Put(0b1100, 4).Put(0, 3).Put(1, 2).Put(0, 3);   // size code 1 (four bits), no colours
    v.Put(0, 4).Put(0, 4).Put(1, 8);                  // origin, count 1
    v.Put(0b1100, 4).Put(0, 3).Put(2, 2).Put(0, 3);   // size code 2 under the first: origin 4 bits
    v.Put(5, 4).Put(6, 4).Put(0, 8);                  // count 0 ends every carried style
    v.Put(0b1101, 4).Put(0, 8);                       // a Group read with the header's widths
    DrawingHeader h = FourBitAxes();
    h.default_colour = 17;
    Records r(h, v);
    r.Next();
    EXPECT_EQ(test::SharedState().carried.carried_count, 1);
    const DrawingElement second = r.Next();
    EXPECT_EQ(second.style.origin_x, 5);
    EXPECT_EQ(second.style.colour, 17);  // no colours: the header's defaults
    // Kind 4, flags 8, origin 4 + 4 and count 8; the missing colours take no bits.
    EXPECT_EQ(r.last_bits(), 4 + 8 + 8 + 8);
    EXPECT_EQ(test::SharedState().carried.carried_count, 0);  // a Style never decrements, and its count is 0
    EXPECT_EQ(r.Next().kind, ElementKind::Group);
}

TEST(CarriedStyle, ShapeUsesTheCarriedWidthAndNoOwnScaleBit) {
    DrawingHeader h = FourBitAxes();
    h.own_scale_allowed = 1;
    BitWriter w;
    w.Put(0b1100, 4).Put(0, 3).Put(3, 2).Put(0, 3);  // size code 3: six-bit coordinates
    w.Put(0, 4).Put(0, 4).Put(1, 8);
    // The type follows the kind directly although the header allows own scale, because a carried
    // style removes that bit. Centre and diameter all take the carried six bits; 40, 41 and 50
    // wouldn't fit in the header's four.
    w.Put(0b01, 2).Put(0, 3).Put(40, 6).Put(41, 6).Put(50, 6);  // circle
    Records r(h, w);
    r.Next();
    const DrawingElement circle = r.Next();
    EXPECT_EQ(circle.own_scale, 0);
    EXPECT_EQ(circle.shape.x, 40);
    EXPECT_EQ(circle.shape.y, 41);
    EXPECT_EQ(circle.shape.diameter, 50);
    EXPECT_EQ(r.last_bits(), 2 + 3 + 18);
}

}  // namespace
}  // namespace kova
