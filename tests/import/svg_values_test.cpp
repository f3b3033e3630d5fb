#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "authoring/import/svg_import.h"

namespace kova::tool {
namespace {

std::string Show(const std::vector<PathCommand>& path) {
    std::string s;
    for (const PathCommand& c : path) {
        s += c.type;
        const int n = c.type == 'M' || c.type == 'L' ? 2 : c.type == 'C' ? 6 : c.type == 'A' ? 7 : 0;
        for (int i = 0; i < n; ++i) {
            char number[32];
            std::snprintf(number, sizeof number, " %g", c.v[i]);
            s += number;
        }
        s += ';';
    }
    return s;
}

TEST(PathData, EveryCommandBecomesAbsoluteMoveLineCurveArcOrClose) {
    struct Case {
        const char* data;
        const char* expected;
    };
    const Case cases[] = {
        {"M1 2 L3 4", "M 1 2;L 3 4;"},
        // relative pairs after a move are lines from the point before
        {"m1 2 3 4 5 6", "M 1 2;L 4 6;L 9 12;"},
        {"M1,2H5V7h-1v-2", "M 1 2;L 5 2;L 5 7;L 4 7;L 4 5;"},
        // numbers run together: signs and a second decimal point start the next number
        {"M1-2.5.5 0L.1.2", "M 1 -2.5;L 0.5 0;L 0.1 0.2;"},
        {"M0 0C1 1 2 1 3 0S5 -1 6 0", "M 0 0;C 1 1 2 1 3 0;C 4 -1 5 -1 6 0;"},
        // S after a non-curve takes the current point as its first control point
        {"M0 0L3 0S5 1 6 0", "M 0 0;L 3 0;C 3 0 5 1 6 0;"},
        // a quadratic curve is the cubic with control points two thirds towards its own
        {"M0 0Q3 3 6 0", "M 0 0;C 2 2 4 2 6 0;"},
        {"M0 0Q3 3 6 0T12 0", "M 0 0;C 2 2 4 2 6 0;C 8 -2 10 -2 12 0;"},
        // arc flags are single characters and may run into the next number
        {"M0 0a5 5 0 1010 0", "M 0 0;A 5 5 0 1 0 10 0;"},
        {"M0 0A5,5,30,0,1,10,0", "M 0 0;A 5 5 30 0 1 10 0;"},
        // after a close the current point is the subpath's start
        {"M1 1l2 0z l0 2", "M 1 1;L 3 1;Z;L 1 3;"},
        {"M1e1 2E-1", "M 10 0.2;"},
        {"", ""},
    };
    for (const Case& c : cases) {
        std::string fault;
        EXPECT_EQ(Show(ParsePathData(c.data, &fault)), c.expected) << c.data;
        EXPECT_EQ(fault, "") << c.data;
    }
}

TEST(PathData, AFaultStopsThePathWhereItIsAndSaysWhy) {
    struct Case {
        const char* data;
        const char* kept;
        const char* fault;
    };
    const Case cases[] = {
        {"L1 2", "", "path data must start with a move"},
        {"M1 2 L3", "M 1 2;", "a number was expected"},
        {"M1 2 X3 4", "M 1 2;", "unknown path command 'X'"},
        {"M0 0 A5 5 0 2 0 1 1", "M 0 0;", "an arc flag must be 0 or 1"},
        {"M1 2 L1e999 0", "M 1 2;", "the number 1e999 is out of range"},
        {"M1 2 LNaN 0", "M 1 2;", "a number was expected"},
        {"M1 2 L1e10 0", "M 1 2;", "the number 1e10 is out of range"},
    };
    for (const Case& c : cases) {
        std::string fault;
        EXPECT_EQ(Show(ParsePathData(c.data, &fault)), c.kept) << c.data;
        EXPECT_EQ(fault, c.fault) << c.data;
    }
    std::string fault;
    ParsePathData("M" + std::string(10000, '1') + " 0", &fault);
    EXPECT_EQ(fault, "a number of more than 100 characters");
}

void ExpectMatrix(const Matrix& m, const Matrix& e, const char* text) {
    const double got[] = {m.a, m.b, m.c, m.d, m.e, m.f}, want[] = {e.a, e.b, e.c, e.d, e.e, e.f};
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(got[i], want[i], 1e-12) << text << " value " << i;
}

TEST(Transforms, EachOfTheSixFormsAndTheirCompositionFromTheRight) {
    const double r = std::sqrt(0.5);
    struct Case {
        const char* text;
        Matrix expected;
    };
    const Case cases[] = {
        {"matrix(1 2 3 4 5 6)", {1, 2, 3, 4, 5, 6}},
        {"translate(5)", {1, 0, 0, 1, 5, 0}},
        {"translate(5,-6)", {1, 0, 0, 1, 5, -6}},
        {"scale(2)", {2, 0, 0, 2, 0, 0}},
        {"scale(2 3)", {2, 0, 0, 3, 0, 0}},
        {"rotate(90)", {0, 1, -1, 0, 0, 0}},
        // about (10, 0): the origin goes to (10, -10)
        {"rotate(90 10 0)", {0, 1, -1, 0, 10, -10}},
        {"rotate(45)", {r, r, -r, r, 0, 0}},
        {"skewX(45)", {1, 0, 1, 1, 0, 0}},
        {"skewY(45)", {1, 1, 0, 1, 0, 0}},
        // the scale applies first, then the translation
        {"translate(10 20) scale(2)", {2, 0, 0, 2, 10, 20}},
        {"scale(2),translate(10 20)", {2, 0, 0, 2, 20, 40}},
        {"  ", {}},
    };
    for (const Case& c : cases) ExpectMatrix(ParseTransform(c.text), c.expected, c.text);
}

TEST(Transforms, MalformedListsAreRefusedWithTheReason) {
    for (const char* text : {"rotate(1 2)", "scale()", "translate(1 2", "shear(3)", "matrix(1 2 3 4 5)",
                             "scale(1e999)", "translate 5"}) {
        EXPECT_THROW(ParseTransform(text), ImportError) << text;
    }
}

TEST(Colours, EveryCssFormAndNothingElse) {
    struct Case {
        const char* text;
        std::optional<Rgb> expected;
    };
    const Case cases[] = {
        {"#fff", Rgb{255, 255, 255}},
        {"#1a2B3c", Rgb{0x1a, 0x2b, 0x3c}},
        {"#abc", Rgb{0xaa, 0xbb, 0xcc}},
        {"  red ", Rgb{255, 0, 0}},
        {"CornflowerBlue", Rgb{0x64, 0x95, 0xed}},
        {"rgb(10, 20, 30)", Rgb{10, 20, 30}},
        {"rgb(100%,50%,0%)", Rgb{255, 128, 0}},
        {"rgb(300, -5, 7)", Rgb{255, 0, 7}},
        {"#ab", std::nullopt},
        {"#abcdeg", std::nullopt},
        {"none", std::nullopt},
        {"url(#g)", std::nullopt},
        {"rgb(1,2)", std::nullopt},
        {"blurple", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseColour(c.text), c.expected) << c.text;
}

TEST(Colours, TheNearestOfTheSixtyFourIsTheNearestLevelOfEachChannel) {
    // Levels 0, 85, 170, 255: 42 is nearer 0, 43 nearer 85, 213 nearer 255.
    EXPECT_EQ(NearestColour({0, 0, 0}), 0);
    EXPECT_EQ(NearestColour({255, 255, 255}), 63);
    EXPECT_EQ(NearestColour({42, 43, 213}), 0 << 4 | 1 << 2 | 3);
    EXPECT_EQ(NearestColour({0x2e, 0x34, 0x36}), 21);
    EXPECT_EQ(NearestColour({255, 0, 0}), 48);
}

TEST(Numbers, ListsTakeCommasAndSpacesAndRefuseAbsurdValues) {
    EXPECT_EQ(ParseNumberList(" 1,2 3 , -4.5e1 "), (std::vector<double>{1, 2, 3, -45}));
    EXPECT_THROW(ParseNumberList("1 2 x"), ImportError);
    EXPECT_THROW(ParseNumberList("1e999"), ImportError);
    EXPECT_THROW(ParseNumberList("nan"), ImportError);
}

// Up to 19 significant digits with a power of ten up to 22 the value is one division or
// multiplication of two exact doubles, so it is the nearest double, as the compiler's literal is;
// longer mantissas and larger powers come within a few units in the last place.
TEST(Numbers, DecimalsAreTheNearestDouble) {
    const struct {
        const char* text;
        double value;
    } exact[] = {{"0.1", 0.1},           {".5", 0.5},
                 {"5.", 5},              {"-0.000123", -0.000123},
                 {"1e-7", 1e-7},         {"1E+2", 100},
                 {"00012.50", 12.5},     {"3.141592653589793", 3.141592653589793},
                 {"-0", 0},              {"999999999.5", 999999999.5},
                 {"0.30000000000000004", 0.30000000000000004}};
    for (const auto& c : exact) EXPECT_EQ(ParseNumberList(c.text).at(0), c.value) << c.text;
    EXPECT_DOUBLE_EQ(ParseNumberList("1.5e-25").at(0), 1.5e-25);
    EXPECT_DOUBLE_EQ(ParseNumberList("2.5e-30").at(0), 2.5e-30);
    EXPECT_DOUBLE_EQ(ParseNumberList("123456.78901234567890123").at(0), 123456.78901234567890123);
    EXPECT_DOUBLE_EQ(ParseNumberList("0.000000000000000000000000000000000000000000000012").at(0), 1.2e-47);
}

}  // namespace
}  // namespace kova::tool
