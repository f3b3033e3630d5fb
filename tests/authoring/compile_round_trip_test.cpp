#include <gtest/gtest.h>

#include "support/decoder_state.h"

#include "authoring/authoring.h"
#include "reader/parse_drawing.h"
#include "support/bit_writer.h"

namespace kova::tool {
namespace {

std::vector<const DrawingElement*> Elements(const std::vector<uint8_t>& bytes, DrawingHeader& header) {
    header = DrawingHeader{};
    ParseReport report{};
    EXPECT_EQ(ParseDrawing(test::SharedState(), bytes.data(), static_cast<uint16_t>(bytes.size()), header, &report), 0);
    EXPECT_FALSE(report.dropped_last);
    std::vector<const DrawingElement*> list;
    for (const DrawingElement* e = header.first_element; e; e = e->next) list.push_back(e);
    return list;
}

std::vector<std::pair<int, int>> Positions(const DrawingElement& e) {
    std::vector<std::pair<int, int>> out;
    for (const Point& p : PointPositions(e)) out.emplace_back(p.x, p.y);
    return out;
}

// The stroke (2, 5) (9, 5) and the circle at (7, 7) of diameter 4, in the smallest header.
TEST(CompileText, WritesTheTenByteStrokeAndCircle) {
    const std::vector<uint8_t> bytes = CompileText(
        "header colour_mode=3\n"
        "Stroke points=(2, 5) (9, 5)\n"
        "Shape shape_type=Circle x=7 y=7 diameter=4\n");
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0xC0, 0x00, 0x00, 0x00, 0x00, 0x25, 0x95, 0xF4, 0x3B, 0xA0}));
}

// Leading zeros change nothing: every number is decimal, so 010 is ten (not eight) and 09 is nine.
TEST(CompileText, NumbersWithLeadingZerosAreDecimal) {
    EXPECT_EQ(CompileText("header colour_mode=03\n"
                          "Stroke points=(02, 005) (09, 05)\n"
                          "Shape shape_type=Circle x=007 y=07 diameter=0004\n"),
              (std::vector<uint8_t>{0xC0, 0x00, 0x00, 0x00, 0x00, 0x25, 0x95, 0xF4, 0x3B, 0xA0}));
    DrawingHeader h;
    const std::vector<uint8_t> bytes =
        CompileText("Stroke points=(010, 011) (012, 00)\nShape shape_type=Circle x=010 y=3 diameter=010\n");
    const std::vector<const DrawingElement*> e = Elements(bytes, h);
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(Positions(*e[0]), (std::vector<std::pair<int, int>>{{10, 11}, {12, 0}}));
    EXPECT_EQ(e[1]->shape.x, 10);
    EXPECT_EQ(e[1]->shape.diameter, 10);
}

// A layout block that states only its defaults is a coding choice the header record does not
// show: the text names it, and the 54-bit header comes out as the seven bytes it was read from.
TEST(CompileText, WritesAHeaderWithALayoutBlockOfDefaults) {
    const std::vector<uint8_t> seven{0xE4, 0x70, 0x40, 0x80, 0x12, 0xC8, 0x60};
    const Decompiled text = DecompileDrawing(seven, "seven.kva");
    EXPECT_TRUE(text.warnings.empty());
    EXPECT_NE(text.text.find("layout_present=1"), std::string::npos) << text.text;
    EXPECT_NE(text.text.find("default_colour=48"), std::string::npos) << text.text;
    EXPECT_EQ(CompileText(text.text), seven);
    EXPECT_EQ(CompileText("header colour_mode=3 layout_present=1 default_colour=48 background_colour=0\n"
                          "  axis_x.grid_bits_code=2 axis_y.grid_bits_code=2 axis_y.focus_density_code=1\n"
                          "  axis_y.focus_centre_code=6 axis_y.focus_width_code=1 no_bulges=1 has_width_class=1\n"),
              seven);
}

const char* const kEveryKind =
    "header colour_mode=2 palette=0 48 12 48 own_scale_allowed=1 portrait=1 aspect_code=2 wide_bulges=1\n"
    "  has_width_class=1 has_line_type=1 has_fill_flag=1 has_shadow_flag=1\n"
    "Stroke width_class=2 line_type=3 colour=48 points=(1, 1) (2, 3) (14, 0) bulges=20 15\n"
    "Shape shape_type=Star x=7 y=7 sides_code=2 point_angle_code=1 size=5 filled=1 fill_colour=12 shadow=1\n"
    "Shape scale_code=4 shape_type=Rectangle x=3 y=4 width=9 height=2 rotation=31 rounded=1\n"
    "Style scale_code=2 size_code=3 colour=palette[3] count=2 origin_x=4 origin_y=5\n"
    "Stroke points=(0, 0) (62, 40)     # local coordinates of 6 bits under the style\n"
    "Instance target=0 x=5 y=6 rotation=8 scale_x=12 scale_y=4 mirrored=1 repeat_x=2 step_x=3\n"
    "Group count=2\n"
    "MaskedGroup count=1\n"
    "Animation start_quarter=1 duration_code=2 reversed=1 pivot_x=3 pivot_y=4\n"
    "  scale_mode=2 scale_start=8 move_mode=1 target_x=10 target_y=2\n";

TEST(CompileText, ReadsBackTheFieldsWrittenForEveryKind) {
    DrawingHeader h;
    const std::vector<const DrawingElement*> e = Elements(CompileText(kEveryKind), h);
    EXPECT_EQ(h.colour_mode, 2);
    EXPECT_EQ(h.has_palette, 1);
    EXPECT_EQ(h.palette[3], 48);
    EXPECT_EQ(h.portrait, 1);
    EXPECT_EQ(h.aspect_code, 2);
    EXPECT_EQ(h.wide_bulges, 1);
    EXPECT_EQ(h.has_shadow_flag, 1);
    ASSERT_EQ(e.size(), 9u);

    EXPECT_EQ(e[0]->kind, ElementKind::Stroke);
    EXPECT_EQ(e[0]->width_class, 2);
    EXPECT_EQ(e[0]->line_type, 3);
    EXPECT_EQ(e[0]->colour, 48);
    EXPECT_EQ(Positions(*e[0]), (std::vector<std::pair<int, int>>{{1, 1}, {2, 3}, {14, 0}}));
    ASSERT_EQ(e[0]->stroke.has_bulges, 1);
    EXPECT_EQ(e[0]->stroke.bulges[0], 20);  // 5-bit levels: wide_bulges
    EXPECT_EQ(e[0]->stroke.bulges[1], 15);

    EXPECT_EQ(e[1]->shape.shape_type, ShapeType::Star);
    EXPECT_EQ(e[1]->shape.sides_code, 2);
    EXPECT_EQ(e[1]->shape.point_angle_code, 1);
    EXPECT_EQ(e[1]->shape.size, 5);
    EXPECT_EQ(e[1]->filled, 1);
    EXPECT_EQ(e[1]->fill_colour, 12);
    EXPECT_EQ(e[1]->shadow, 1);

    EXPECT_EQ(e[2]->own_scale, 1);
    EXPECT_EQ(e[2]->scale_code, 4);
    EXPECT_EQ(e[2]->shape.shape_size_code, 1);  // a width of 9 needs 4 bits
    EXPECT_EQ(e[2]->shape.width, 9);
    EXPECT_EQ(e[2]->shape.height, 2);
    EXPECT_EQ(e[2]->shape.rotation, 31);
    EXPECT_EQ(e[2]->shape.rounded, 1);

    EXPECT_EQ(e[3]->kind, ElementKind::Style);
    EXPECT_EQ(e[3]->style.size_code, 3);
    EXPECT_EQ(e[3]->style.colour, 48);
    EXPECT_EQ(e[3]->style.fill_colour, 0);
    EXPECT_EQ(e[3]->style.count, 2);
    EXPECT_EQ(e[3]->style.origin_x, 4);
    EXPECT_EQ(e[3]->style.origin_y, 5);

    EXPECT_EQ(Positions(*e[4]), (std::vector<std::pair<int, int>>{{0, 0}, {62, 40}}));
    EXPECT_EQ(e[4]->colour, 48);  // the carried colour

    const InstanceRecord& in = e[5]->instance;
    EXPECT_EQ(in.x, 5);
    EXPECT_EQ(in.y, 6);
    EXPECT_EQ(in.rotated, 1);
    EXPECT_EQ(in.rotation, 8);
    EXPECT_EQ(in.separate_scale_y, 1);
    EXPECT_EQ(in.scale_x, 12);
    EXPECT_EQ(in.scale_y, 4);
    EXPECT_EQ(in.mirrored, 1);
    EXPECT_EQ(in.repeat_x, 2);
    EXPECT_EQ(in.step_x, 3);
    EXPECT_EQ(in.repeat_y, 0);

    EXPECT_EQ(e[6]->kind, ElementKind::Group);
    EXPECT_EQ(e[6]->group.count, 2);
    EXPECT_EQ(e[7]->kind, ElementKind::MaskedGroup);

    const AnimationRecord& a = e[8]->animation;
    EXPECT_EQ(a.timed, 1);
    EXPECT_EQ(a.start_quarter, 1);
    EXPECT_EQ(a.duration_code, 2);
    EXPECT_EQ(a.rotating, 1);
    EXPECT_EQ(a.reversed, 1);
    EXPECT_EQ(a.pivoted, 1);
    EXPECT_EQ(a.pivot_x, 3);
    EXPECT_EQ(a.scaling, 1);
    EXPECT_EQ(a.scale_mode, 2);
    EXPECT_EQ(a.scale_start, 8);
    EXPECT_EQ(a.moving, 1);
    EXPECT_EQ(a.target_x, 10);
    EXPECT_EQ(a.target_y, 2);
}

TEST(CompileText, DecompilingGivesATextOfTheSameBytes) {
    const std::vector<uint8_t> bytes = CompileText(kEveryKind);
    const Decompiled text = DecompileDrawing(bytes, "every.kva");
    EXPECT_TRUE(text.warnings.empty());
    // 48 is palette entry 1 and entry 3: the Style chose the second.
    EXPECT_NE(text.text.find("colour=palette[3]"), std::string::npos) << text.text;
    EXPECT_EQ(CompileText(text.text), bytes);
}

// Small steps make relative coding the shorter: 2 kind + 1 relative + 1 width + 1 has_bulges +
// 8 first point + 4 x 6 steps + 3 end = 40 bits after the 36-bit header, 76 bits, 10 bytes;
// absolute coding would take 2 + 1 + 1 + 8 + 4 x 8 + 4 = 48, 11 bytes.
TEST(CompileText, ChoosesTheShortestCoding) {
    DrawingHeader h;
    const std::vector<uint8_t> bytes = CompileText("Stroke points=(2, 5) (3, 5) (4, 6) (5, 6) (6, 7)\n");
    EXPECT_EQ(bytes.size(), 10u);
    const std::vector<const DrawingElement*> e = Elements(bytes, h);
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0]->stroke.relative, 1);
    EXPECT_EQ(e[0]->stroke.relative_size_code, 0);
    EXPECT_EQ(Positions(*e[0]), (std::vector<std::pair<int, int>>{{2, 5}, {3, 5}, {4, 6}, {5, 6}, {6, 7}}));
}

// A file that codes everything the long way round: a layout block of defaults, a default colour 0
// behind its presence bit, bulge mode 1 with a neutral level written out, both codes of the step
// -3, and a list that ends with a level code where an x code is shorter.
TEST(CompileText, DecompilingStatesTheChoicesAFileMade) {
    test::BitWriter w;
    w.Put(3, 2).Put(1, 1).Put(0b001000, 6);  // colour mode 3; layout: landscape 4:3, no wide bulges
    w.Put(1, 1).Put(0, 6).Put(0, 1).Put(0, 1);  // default colour 0 stated; no fill, no background
    w.Put(0, 11).Put(0, 11).Put(0, 4).Put(0, 4);
    w.Put(0b00, 2).Put(1, 1).Put(0, 1).Put(1, 1);  // Stroke, relative, 3-bit steps, bulges
    w.Put(1, 1).Put(5, 4).Put(5, 4);               // bulge mode 1; point 0 (5, 5)
    w.Put(1, 1).Put(7, 4).Put(7, 3).Put(1, 3);     // level 7 written; x step -3 as 111, y +1
    w.Put(0, 1).Put(1, 3).Put(7, 3);               // neutral by its flag; x +1, y step -3 as 111
    w.Put(1, 1).Put(15, 4);                        // the end as a level code
    w.Pad();
    const Decompiled text = DecompileDrawing(w.bytes(), "long.kva");
    EXPECT_TRUE(text.warnings.empty());
    for (const char* choice : {"layout_present=1", "default_colour_present=1", "explicit_levels=1 0", "alt_step_x=1",
                               "alt_step_y=2", "end_with_level=1", "points=(5, 5) (2, 6) (3, 3)", "bulges=7 7"}) {
        EXPECT_NE(text.text.find(choice), std::string::npos) << choice << "\n" << text.text;
    }
    EXPECT_EQ(CompileText(text.text), w.bytes());
}

TEST(CompileText, DecompilingAFileWhoseLastRecordEndsAtItsEndNeedsNoEndItem) {
    // A Group of no members and a stroke of one point after the plain 36-bit header:
    // 36 + 12 + 4 + 8 + 4 = 64 bits, exactly the file's 8 bytes.
    test::BitWriter w;
    test::PutPlainHeader(w);
    w.Put(0b1101, 4).Put(0, 8);                   // Group, count 0
    w.Put(0b00, 2).PutBit(0).PutBit(0);           // Stroke, not relative, no bulges
    w.Put(1, 4).Put(2, 4).Put(15, 4);             // point (1, 2), the end marker
    ASSERT_EQ(w.bits(), 64);
    const Decompiled text = DecompileDrawing(w.bytes(), "exact.kva");
    EXPECT_TRUE(text.warnings.empty());
    EXPECT_EQ(text.text.find("\nend"), std::string::npos) << text.text;
    EXPECT_EQ(CompileText(text.text), w.bytes());
    // One byte more is padding the text must state.
    std::vector<uint8_t> longer = w.bytes();
    longer.push_back(0);
    EXPECT_NE(DecompileDrawing(longer, "longer.kva").text.find("\nend padding="), std::string::npos);
}

TEST(CompileText, WritesTheRarelyUsedHeaderFields) {
    struct Case { std::string field; uint8_t DrawingHeader::*member; int value; };
    const Case cases[] = {
        {"layout_spare", &DrawingHeader::layout_spare, 1},
        {"layout_spare", &DrawingHeader::layout_spare, 3},
        {"wide_bulges", &DrawingHeader::wide_bulges, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field + "=" + std::to_string(c.value));
        const std::vector<uint8_t> bytes = CompileText("header " + c.field + "=" + std::to_string(c.value) +
                                                       "\nStroke points=(2, 5) (9, 5)\n");
        DrawingHeader header{};
        const auto elements = Elements(bytes, header);
        EXPECT_EQ(header.*c.member, c.value);
        EXPECT_EQ(header.aspect_code, 1);   // the layout block's other fields keep their defaults
        ASSERT_EQ(elements.size(), 1u);
        EXPECT_EQ(Positions(*elements[0]), (std::vector<std::pair<int, int>>{{2, 5}, {9, 5}}));
        // And the text says it again.
        EXPECT_NE(DecompileDrawing(bytes, "spare.kva").text.find(c.field + "=" + std::to_string(c.value)),
                  std::string::npos);
    }
}

}  // namespace
}  // namespace kova::tool
