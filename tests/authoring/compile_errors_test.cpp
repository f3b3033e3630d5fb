#include <gtest/gtest.h>

#include "authoring/authoring.h"

namespace kova::tool {
namespace {

// Every kind of fault a text can hold is reported at its line and column, saying what is wrong.
TEST(CompileErrors, NameTheLineColumnAndFault) {
    // 4-bit axes: grid positions 0..14, 15 ends a point list. Colour mode 1: colours 0..3.
    const std::string header = "header colour_mode=1 has_width_class=1\n";
    struct Case {
        std::string text;
        int line, column;
        std::string message;
    };
    const Case cases[] = {
        {header + "Strok points=(1, 1)\n", 2, 1, "unknown kind 'Strok'"},
        {header + "Stroke colr=3\n", 2, 8, "unknown field 'colr' for a Stroke"},
        {header + "Shape shape_type=Circle x=1 y=1 width=3\n", 2, 33, "width is not a field of a Circle"},
        {header + "Shape shape_type=Circle x=3 y=3\n  diameter=40\n", 3, 12, "diameter 40 does not fit in 4 bits (0..15)"},
        {header + "Shape shape_type=Dot x=15 y=3\n", 2, 24, "x 15 is beyond the axis: grid positions run 0..14"},
        {header + "Stroke colour=5 points=(1, 1)\n", 2, 15, "colour 5 is beyond colour mode 1 (values 0..3)"},
        {header + "Stroke relative=1 points=(0, 0) (9, 0)\n", 2, 33,
         "point 1 x: relative step 9 is beyond the relative width of 4 bits (steps -7..7)"},
        {"header own_scale_allowed=1\nStroke own_scale=1 points=(0, 0) (8, 0)\n", 2, 34,
         "point 1 x: relative step 8 is beyond the relative width of 4 bits (steps -7..7)"},
        {"header strokes_only=1\nStroke points=(1, 1)\nShape shape_type=Dot x=1 y=1\n", 3, 1,
         "a Shape cannot be written while the header's strokes_only is set"},
        {"header\nStyle strokes_only=1 count=2\nStroke points=(1, 1)\nShape shape_type=Dot\n", 4, 1,
         "a Shape cannot be written while the carried style's strokes_only is set"},
        {header + "Stroke width_class=2 points=(1, 1)\n  line_type=1\n", 3, 13, "line_type needs the header's has_line_type"},
        {"header no_bulges=1\nStroke points=(1, 1) (2, 2) bulges=3\n", 2, 36,
         "bulges cannot be written while the header's no_bulges is set"},
        {header + "Stroke points=(1, 1) (2 2)\n", 2, 25, "points takes a list of (x, y) points"},
        // A list that breaks off is reported where it breaks off (the comma after 9), not at the
        // field's name (column 8), with or without a line end, or a line that follows.
        {header + "Stroke points=(2, 5) (9,", 2, 24, "points takes a list of (x, y) points"},
        {header + "Stroke points=(2, 5) (9,\n  width_class=1\n", 2, 24, "points takes a list of (x, y) points"},
        {header + "Stroke points=(1, 1) (2, 2)\n  (3, 15)\n", 3, 3, "point 2 y 15 is beyond the axis: grid positions run 0..14"},
        {"# nothing above\n  Stroke\n", 2, 3, "an indented line continues an item, but none has begun"},
        // Characters outside the text form are named whole, never as a part of a UTF-8 sequence
        // or as a raw control byte.
        {"\xEF\xBB\xBFheader\n", 1, 1, "unexpected byte-order mark (U+FEFF); save the text without it"},
        {header + "Stroke colour=\xC3\xA9\n", 2, 15, "unexpected character '\xC3\xA9' (U+00E9)"},
        {header + "Stroke \xF0\x9F\x99\x82\n", 2, 8, "unexpected character '\xF0\x9F\x99\x82' (U+1F642)"},
        {header + "Stroke\xFF\n", 2, 7, "unexpected byte 0xFF (not UTF-8)"},
        {header + "Stroke \xE2\x82\n", 2, 8, "unexpected byte 0xE2 (not UTF-8)"},
        {header + "Stroke \xC0\xAF\n", 2, 8, "unexpected byte 0xC0 (not UTF-8)"},  // an overlong '/'
        {header + "Stroke \xC2\x85\n", 2, 8, "unexpected control character U+0085"},
        {header + "Stroke " + std::string(1, '\0') + "\n", 2, 8, "unexpected byte 0x00 (a control character)"},
    };
    for (const Case& c : cases) {
        try {
            CompileText(c.text);
            ADD_FAILURE() << "no error for:\n" << c.text;
        } catch (const TextError& e) {
            EXPECT_EQ(e.pos.line, c.line) << c.text;
            EXPECT_EQ(e.pos.column, c.column) << c.text;
            EXPECT_EQ(std::string(e.what()), c.message) << c.text;
        }
    }
}

// On 7-bit axes a stroke of 300 points that jump by 100 is coded absolutely: kind 2 bits,
// relative 1, has_bulges 1, 300 x 14 point bits and a 7-bit end, 4211 bits. After the 36-bit
// header the first ends at bit 4247 and the second at 8458, past 8192.
TEST(CompileErrors, ADrawingOverTheByteLimitIsRefusedAtTheElementThatPassesIt) {
    std::string points;
    for (int i = 0; i < 300; ++i) points += i % 2 ? " (100, 100)" : " (0, 0)";
    const std::string text = "header axis_x.grid_bits_code=3 axis_y.grid_bits_code=3\nStroke points=" + points +
                             "\nStroke points=" + points + "\n";
    try {
        CompileText(text);
        FAIL();
    } catch (const TextError& e) {
        EXPECT_EQ(e.pos.line, 3);
        EXPECT_EQ(e.pos.column, 1);
        EXPECT_EQ(std::string(e.what()), "the drawing passes the 1024-byte limit with this element (1058 bytes)");
    }
}

// Exactly at the limit: 300 and 281 absolute points make 36 + 2 x 11 + 581 x 14 = 8192 bits, 1024
// whole bytes. One stroke of 582 points makes 36 + 11 + 582 x 14 = 8195 bits, 1025 bytes.
TEST(CompileErrors, ADrawingOfExactly1024BytesCompilesAndOneOf1025IsRefused) {
    const auto stroke = [](int count) {
        std::string points;
        for (int i = 0; i < count; ++i) points += i % 2 ? " (100, 100)" : " (0, 0)";
        return "Stroke points=" + points + "\n";
    };
    const std::string header = "header axis_x.grid_bits_code=3 axis_y.grid_bits_code=3\n";
    EXPECT_EQ(CompileText(header + stroke(300) + stroke(281)).size(), 1024u);
    try {
        CompileText(header + stroke(582));
        FAIL();
    } catch (const TextError& e) {
        EXPECT_EQ(e.pos.line, 2);
        EXPECT_EQ(std::string(e.what()), "the drawing passes the 1024-byte limit with this element (1025 bytes)");
    }
}

// The element arena holds 146 records: the 147th Group does not fit.
TEST(CompileErrors, ADrawingOverTheElementArenaIsRefusedAtTheRecordThatDoesNotFit) {
    std::string text = "header\n";
    for (int i = 0; i < 147; ++i) text += "Group count=0\n";
    try {
        CompileText(text);
        FAIL();
    } catch (const TextError& e) {
        EXPECT_EQ(e.pos.line, 148);
        EXPECT_EQ(std::string(e.what()), "the element arena of 4096 bytes is full: no room for this record");
    }
}

}  // namespace
}  // namespace kova::tool
