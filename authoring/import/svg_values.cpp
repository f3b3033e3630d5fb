// The parsers of SVG attribute values: numbers, transform lists, path data and colours.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "svg_import.h"
#include "svg_values.h"

namespace kova::tool {
namespace {

// Turns the text of SVG attributes into numbers, matrices, path commands, colours and name-value
// pairs. Numbers share one route: a NumberReader walks a view of the text, Read marks out a token
// and DecimalValue converts it, and the list, transform, path, colour and length parsers build on
// that. Failure is reported in three ways: numbers, lists, transforms and lengths throw
// ImportError, a colour comes back empty, and path data returns the commands read so far with the
// reason in `fault`. Path commands leave here in absolute coordinates and only as moves, lines,
// cubics, arcs and closes.
constexpr double kPi = 3.14159265358979323846;

// A fixed set rather than std::isspace, so the answer does not depend on the locale.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// The cast to unsigned char matters: std::tolower is undefined for negative values, which a plain
// char above 127 can be.
std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The value of a number token already checked by NumberReader::Read (sign, digits with at most
// one point, an optional exponent). Up to 19 significant digits and a power of ten up to 22 give
// one correctly rounded division or multiplication of two exact doubles, which covers every
// number real art writes; longer mantissas and larger powers come within a few units in the last
// place. Written here rather than taken from strtod, whose long double arithmetic is a large part
// of the import's code in the web page.
double DecimalValue(std::string_view token) {
    std::size_t i = 0;
    const bool negative = token[i] == '-';
    if (token[i] == '-' || token[i] == '+') ++i;
    // Nineteen decimal digits are below 10^19 and so fit in 64 bits, which is why digit collection
    // stops there.
    uint64_t mantissa = 0;
    int significant = 0;
    long long exponent = 0;  // of ten, applied to the mantissa
    bool after_point = false;
    for (; i < token.size() && token[i] != 'e' && token[i] != 'E'; ++i) {
        if (token[i] == '.') {
            after_point = true;
            continue;
        }
        const int digit = token[i] - '0';
        if (significant < 19) {
            // Leading zeros are not significant. In "0.0012" the zeros leave the count at 0 but
            // still lower the exponent, ending with mantissa 12 and exponent -4.
            if (mantissa != 0 || digit != 0) ++significant;
            mantissa = mantissa * 10 + static_cast<uint64_t>(digit);
            // Each digit kept after the point moves the scale down one place, so "12.5" becomes
            // 125 with exponent -1. Digits past the nineteenth after the point change neither
            // mantissa nor exponent.
            if (after_point) --exponent;
        } else if (!after_point) {
            ++exponent;  // a digit past the nineteenth, before the point, still counts its place
        }
    }
    if (i < token.size()) {
        ++i;
        // Read takes an exponent into the token only when a digit follows it, so there is a
        // character to look at here.
        const bool exponent_negative = token[i] == '-';
        if (token[i] == '-' || token[i] == '+') ++i;
        long long written = 0;
        // Capped at 100000 on each step so that a long run of exponent digits cannot overflow.
        // Such a power is already far outside the range of a double.
        for (; i < token.size(); ++i) written = std::min(written * 10 + (token[i] - '0'), 100000LL);
        exponent += exponent_negative ? -written : written;
    }
    constexpr double kExactPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                       1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    double value = static_cast<double>(mantissa);
    // Zero is settled first because "0e999" would otherwise multiply 0 by infinity and give a NaN.
    if (mantissa == 0) {
        value = 0;
    } else if (exponent >= -22 && exponent <= 22 && mantissa <= (uint64_t{1} << 53)) {
        // Negative powers divide by the positive one, since 0.1 or 0.01 has no exact double while
        // 10 and 100 do. "12.5" is computed as 125 / 10.
        value = exponent < 0 ? value / kExactPowers[-exponent] : value * kExactPowers[exponent];
    } else if (exponent < -300) {
        // Two steps, so that the power itself stays a normal double.
        value = value * std::pow(10.0, static_cast<double>(exponent + 300)) * 1e-300;
    } else {
        // A huge exponent makes this infinite, which Read then rejects as out of range.
        value *= std::pow(10.0, static_cast<double>(exponent));
    }
    return negative ? -value : value;
}

}  // namespace

// --- Numbers -------------------------------------------------------------------------------------

void NumberReader::SkipSeparators() {
    while (pos < text.size() && (IsSpace(text[pos]) || text[pos] == ',')) ++pos;
}

// Unlike SkipSeparators this stops at a comma, for places where a comma would mean something else.
void NumberReader::SkipSpaces() {
    while (pos < text.size() && IsSpace(text[pos])) ++pos;
}

// Looks at one character only, so a lone "-" or "." passes here and still fails in Read.
bool NumberReader::AtNumber() const {
    if (pos >= text.size()) return false;
    const char c = text[pos];
    return std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '+';
}

// Reads one number starting exactly at `pos`; leading spaces are the caller's to skip. `pos` moves
// only on success, so after a failure it still points at the bad text. The longest valid token is
// taken and the rest left, so "10-5" reads as 10 and then -5, and "1.5.5" as 1.5 and then .5.
// `fault` may be null.
std::optional<double> NumberReader::Read(std::string* fault) {
    const std::size_t start = pos;
    std::size_t i = pos;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t digits = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++digits;
    }
    // Digits are counted on both sides of the point together, so "5." and ".5" are accepted while
    // "." and "+" are not.
    if (digits == 0) {
        if (fault) *fault = "a number was expected";
        return std::nullopt;
    }
    // The exponent is looked at through a second index and accepted only if a digit follows. In
    // "2em" the "e" therefore stays unread, and ParseLength finds the unit "em".
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
        if (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) {
            while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) ++j;
            i = j;
        }
    }
    // Checked before the conversion, and the token itself is kept out of the message because it
    // may be very long.
    if (i - start > kMaxNumberChars) {
        if (fault) *fault = "a number of more than " + std::to_string(kMaxNumberChars) + " characters";
        return std::nullopt;
    }
    const std::string_view token = text.substr(start, i - start);
    const double value = DecimalValue(token);
    if (!std::isfinite(value) || std::fabs(value) > kMaxSvgNumber) {
        if (fault) *fault = "the number " + std::string(token) + " is out of range";
        return std::nullopt;
    }
    pos = i;
    return value;
}

// Reads the number at the front and ignores what follows it, so "12px" gives 12. `what` names the
// value in the error message.
double ParseNumber(std::string_view text, const char* what) {
    NumberReader reader{text};
    reader.SkipSpaces();
    std::string fault;
    const std::optional<double> value = reader.Read(&fault);
    if (!value) throw ImportError(std::string(what) + ": " + fault);
    return *value;
}

// Empty or blank text gives an empty list, not an error. One malformed entry rejects the whole
// list.
std::vector<double> ParseNumberList(std::string_view text) {
    std::vector<double> values;
    NumberReader reader{text};
    reader.SkipSeparators();
    while (reader.pos < text.size()) {
        std::string fault;
        const std::optional<double> value = reader.Read(&fault);
        // Only the first 40 characters are quoted, to keep the message short for long lists.
        if (!value) throw ImportError("malformed number list \"" + std::string(text.substr(0, 40)) + "\": " + fault);
        values.push_back(*value);
        // Skipping here, before the loop tests `pos`, lets a list end in spaces or a comma.
        reader.SkipSeparators();
    }
    return values;
}

// --- Transforms ----------------------------------------------------------------------------------

Matrix Multiply(const Matrix& m, const Matrix& n) {
    // The product applies `n` to a point first and then `m`. A matrix maps (x, y) to (a*x + c*y +
    // e, b*x + d*y + f), so the order of the arguments matters.
    return {m.a * n.a + m.c * n.b,       m.b * n.a + m.d * n.b,
            m.a * n.c + m.c * n.d,       m.b * n.c + m.d * n.d,
            m.a * n.e + m.c * n.f + m.e, m.b * n.e + m.d * n.f + m.f};
}

// Reads a list of functions such as "translate(10) scale(2)" into one matrix. Empty text returns
// the starting matrix, and an unknown name or a wrong number of values throws.
Matrix ParseTransform(std::string_view text) {
    Matrix result;
    std::size_t pos = 0;
    const auto fail = [&](const std::string& why) -> ImportError {
        return ImportError("malformed transform \"" + std::string(text.substr(0, 60)) + "\": " + why);
    };
    while (true) {
        while (pos < text.size() && (IsSpace(text[pos]) || text[pos] == ',')) ++pos;
        if (pos >= text.size()) break;
        std::size_t name_end = pos;
        while (name_end < text.size() && std::isalpha(static_cast<unsigned char>(text[name_end]))) ++name_end;
        const std::string name(text.substr(pos, name_end - pos));
        pos = name_end;
        while (pos < text.size() && IsSpace(text[pos])) ++pos;
        if (pos >= text.size() || text[pos] != '(') throw fail("\"(\" expected after \"" + name + "\"");
        // The arguments run to the first closing bracket, as no transform function nests another.
        const std::size_t close = text.find(')', pos);
        if (close == std::string_view::npos) throw fail("\")\" missing");
        std::vector<double> args;
        // The list's own error is caught and thrown again so that the message also quotes the
        // transform it came from.
        try {
            args = ParseNumberList(text.substr(pos + 1, close - pos - 1));
        } catch (const ImportError& e) {
            throw fail(e.what());
        }
        pos = close + 1;
        const std::size_t n = args.size();
        // The branches below set only the entries they change, so a default Matrix has to be the
        // identity.
        Matrix m;
        if (name == "matrix" && n == 6) {
            m = {args[0], args[1], args[2], args[3], args[4], args[5]};
        } else if (name == "translate" && (n == 1 || n == 2)) {
            m.e = args[0];
            m.f = n == 2 ? args[1] : 0;
        } else if (name == "scale" && (n == 1 || n == 2)) {
            m.a = args[0];
            // A single scale factor applies to both axes, whereas a single translate value leaves
            // y at 0.
            m.d = n == 2 ? args[1] : args[0];
        } else if (name == "rotate" && (n == 1 || n == 3)) {
            const double angle = args[0] * kPi / 180;
            const Matrix turn{std::cos(angle), std::sin(angle), -std::sin(angle), std::cos(angle), 0, 0};
            if (n == 3) {
                const Matrix there{1, 0, 0, 1, args[1], args[2]};
                const Matrix back{1, 0, 0, 1, -args[1], -args[2]};
                // Moves the given centre to the origin, turns, and moves it back. With "rotate(90
                // 10 0)" the point (10, 0) goes to (0, 0), stays there in the turn and returns to
                // (10, 0).
                m = Multiply(there, Multiply(turn, back));
            } else {
                m = turn;
            }
        } else if (name == "skewX" && n == 1) {
            m.c = std::tan(args[0] * kPi / 180);
        } else if (name == "skewY" && n == 1) {
            m.b = std::tan(args[0] * kPi / 180);
        } else {
            throw fail("\"" + name + "\" with " + std::to_string(n) + " values");
        }
        // Each new function goes on the right, so the last one written acts first on a point.
        // "translate(10) scale(2)" takes x = 1 to 2 and then to 12.
        result = Multiply(result, m);
    }
    return result;
}

// --- Path data -----------------------------------------------------------------------------------

std::vector<PathCommand> ParsePathData(std::string_view text, std::string* fault, std::size_t max_commands) {
    // Each round of the loop reads one set of arguments, either after a new letter or by repeating
    // the letter still in `command`. The current point, the subpath start and the last control
    // point carry over between rounds.
    std::vector<PathCommand> out;
    NumberReader reader{text};
    double cx = 0, cy = 0;          // current point
    double sx = 0, sy = 0;          // start of the subpath
    double last_cx = 0, last_cy = 0;  // last control point, for S and T
    char previous = 0;
    char command = 0;
    // Stopping keeps the commands already read, so a path with an error near its end still yields
    // its beginning. Without a `fault` to write to, the caller cannot tell this from a complete
    // path.
    const auto stop = [&](const std::string& why) {
        if (fault) *fault = why;
        return out;
    };
    reader.SkipSeparators();
    while (reader.pos < text.size()) {
        const char c = text[reader.pos];
        // The letter "e" is no path command and belongs to numbers, so it is left to the number
        // reader, which reports it when it stands alone.
        if (std::isalpha(static_cast<unsigned char>(c)) && c != 'e' && c != 'E') {
            if (!std::strchr("MmLlHhVvCcSsQqTtAaZz", c)) return stop(std::string("unknown path command '") + c + "'");
            command = c;
            ++reader.pos;
            reader.SkipSeparators();
        } else if (command == 0) {
            return stop("path data must start with a move");
        } else if (command == 'Z' || command == 'z') {
            // A close takes no arguments, so it cannot be repeated by further numbers as the other
            // commands can.
            return stop("numbers after a close");
        }
        if (out.empty() && command != 'M' && command != 'm') return stop("path data must start with a move");
        // Tested before a command is added, closes included, so the result never holds more than
        // `max_commands`.
        if (out.size() >= max_commands) return stop("more than " + std::to_string(max_commands) + " commands");
        const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(command)));
        const bool relative = command != upper;
        if (upper == 'Z') {
            out.push_back({'Z', {}});
            // A close returns the current point to the start of the subpath. After "M10 10 h5 z",
            // a relative "l1 0" therefore ends at (11, 10), not (16, 10).
            cx = sx, cy = sy;
            previous = 'Z';
            reader.SkipSeparators();
            continue;
        }
        static const char* kArgs = "MLHVCSQTA";
        static const int kCounts[] = {2, 2, 1, 1, 6, 4, 4, 2, 7};
        // The two tables run in parallel, so a letter's position in `kArgs` picks its argument
        // count. The lookup always succeeds, because other letters were refused above and Z has
        // been dealt with.
        const int count = kCounts[std::strchr(kArgs, upper) - kArgs];
        double a[7];
        for (int i = 0; i < count; ++i) {
            if (upper == 'A' && (i == 3 || i == 4)) {
                // Flags are one character each and may run together with what follows.
                reader.SkipSeparators();
                if (reader.pos < text.size() && (text[reader.pos] == '0' || text[reader.pos] == '1')) {
                    // The number reader would take "0110" as one number. In "a1 1 0 0110 10" this
                    // gives the flags 0 and 1, and then 10 and 10 as the end point.
                    a[i] = text[reader.pos] - '0';
                    ++reader.pos;
                    continue;
                }
                return stop("an arc flag must be 0 or 1");
            }
            reader.SkipSeparators();
            std::string why;
            const std::optional<double> value = reader.Read(&why);
            if (!value) return stop(why);
            a[i] = *value;
        }
        // Needed before the loop tests `pos` again, or trailing spaces would be taken for another
        // set of arguments.
        reader.SkipSeparators();
        // Relative coordinates count from the current point as it was before this command, and so
        // do all the points of one curve.
        const double ox = relative ? cx : 0, oy = relative ? cy : 0;
        PathCommand p;
        switch (upper) {
            case 'M':
                p = {'M', {a[0] + ox, a[1] + oy}};
                // Remembered so that a later close can return here.
                sx = p.v[0], sy = p.v[1];
                // Further pairs after a move are lines.
                command = relative ? 'l' : 'L';
                break;
            case 'L': p = {'L', {a[0] + ox, a[1] + oy}}; break;
            // Horizontal and vertical lines become ordinary lines by filling in the coordinate
            // that stays the same.
            case 'H': p = {'L', {a[0] + ox, cy}}; break;
            case 'V': p = {'L', {cx, a[0] + oy}}; break;
            case 'C':
                p = {'C', {a[0] + ox, a[1] + oy, a[2] + ox, a[3] + oy, a[4] + ox, a[5] + oy}};
                break;
            case 'S': {
                const bool smooth = previous == 'C' || previous == 'S';
                // The first control point is the last one mirrored in the current point, but only
                // after another cubic. With the current point (10, 0) and the last control point
                // (10, 10) it is (10, -10). After any other command it is the current point
                // itself.
                const double x1 = smooth ? 2 * cx - last_cx : cx, y1 = smooth ? 2 * cy - last_cy : cy;
                p = {'C', {x1, y1, a[0] + ox, a[1] + oy, a[2] + ox, a[3] + oy}};
                break;
            }
            case 'Q':
            // Both forms find the quadratic's single control point first and then share the
            // conversion. From (0, 0) with control point (3, 3) to (6, 0), the cubic's control
            // points are (2, 2) and (4, 2).
            case 'T': {
                double qx, qy, x, y;
                if (upper == 'Q') {
                    qx = a[0] + ox, qy = a[1] + oy, x = a[2] + ox, y = a[3] + oy;
                } else {
                    const bool smooth = previous == 'Q' || previous == 'T';
                    qx = smooth ? 2 * cx - last_cx : cx, qy = smooth ? 2 * cy - last_cy : cy;
                    x = a[0] + ox, y = a[1] + oy;
                }
                // A quadratic curve is the cubic with its control points two thirds of the way.
                p = {'C', {cx + 2.0 / 3 * (qx - cx), cy + 2.0 / 3 * (qy - cy), x + 2.0 / 3 * (qx - x),
                           y + 2.0 / 3 * (qy - y), x, y}};
                // Keeps the quadratic's own control point, not the cubic's, because a following T
                // must mirror this one. A chain of T commands mirrors the point computed for the
                // one before.
                last_cx = qx, last_cy = qy;
                break;
            }
            // Only the end point is made absolute; the radii, the rotation and the flags are not
            // positions.
            case 'A': p = {'A', {a[0], a[1], a[2], a[3], a[4], a[5] + ox, a[6] + oy}}; break;
        }
        // Q and T are left out because they have already stored their own control point, which
        // this would overwrite.
        if (p.type == 'C' && upper != 'Q' && upper != 'T') last_cx = p.v[2], last_cy = p.v[3];
        // Index of the end point in `v`: after two control points in a cubic, after five arc
        // parameters in an arc, and at the front for moves and lines.
        const int end = p.type == 'C' ? 4 : p.type == 'A' ? 5 : 0;
        cx = p.v[end], cy = p.v[end + 1];
        for (double v : p.v) {
            // The numbers read were each in range, but adding the current point or mirroring a
            // control point can take a coordinate past the limit. The offending command is not
            // added.
            if (!std::isfinite(v) || std::fabs(v) > kMaxSvgNumber) return stop("a coordinate out of range");
        }
        out.push_back(p);
        // Uses `upper`, fixed before the switch, so a move is recorded as M even though `command`
        // has already become a line.
        previous = upper;
    }
    return out;
}

// --- Colours -------------------------------------------------------------------------------------

namespace {

// A keyword in lower case, as ParseColour lowers its input before comparing, and its colour packed
// as 0xRRGGBB.
struct NamedColour {
    const char* name;
    uint32_t rgb;
};

// The CSS colour keywords.
constexpr NamedColour kNamedColours[] = {
    {"aliceblue", 0xf0f8ff}, {"antiquewhite", 0xfaebd7}, {"aqua", 0x00ffff}, {"aquamarine", 0x7fffd4},
    {"azure", 0xf0ffff}, {"beige", 0xf5f5dc}, {"bisque", 0xffe4c4}, {"black", 0x000000},
    {"blanchedalmond", 0xffebcd}, {"blue", 0x0000ff}, {"blueviolet", 0x8a2be2}, {"brown", 0xa52a2a},
    {"burlywood", 0xdeb887}, {"cadetblue", 0x5f9ea0}, {"chartreuse", 0x7fff00}, {"chocolate", 0xd2691e},
    {"coral", 0xff7f50}, {"cornflowerblue", 0x6495ed}, {"cornsilk", 0xfff8dc}, {"crimson", 0xdc143c},
    {"cyan", 0x00ffff}, {"darkblue", 0x00008b}, {"darkcyan", 0x008b8b}, {"darkgoldenrod", 0xb8860b},
    {"darkgray", 0xa9a9a9}, {"darkgreen", 0x006400}, {"darkgrey", 0xa9a9a9}, {"darkkhaki", 0xbdb76b},
    {"darkmagenta", 0x8b008b}, {"darkolivegreen", 0x556b2f}, {"darkorange", 0xff8c00},
    {"darkorchid", 0x9932cc}, {"darkred", 0x8b0000}, {"darksalmon", 0xe9967a},
    {"darkseagreen", 0x8fbc8f}, {"darkslateblue", 0x483d8b}, {"darkslategray", 0x2f4f4f},
    {"darkslategrey", 0x2f4f4f}, {"darkturquoise", 0x00ced1}, {"darkviolet", 0x9400d3},
    {"deeppink", 0xff1493}, {"deepskyblue", 0x00bfff}, {"dimgray", 0x696969}, {"dimgrey", 0x696969},
    {"dodgerblue", 0x1e90ff}, {"firebrick", 0xb22222}, {"floralwhite", 0xfffaf0},
    {"forestgreen", 0x228b22}, {"fuchsia", 0xff00ff}, {"gainsboro", 0xdcdcdc}, {"ghostwhite", 0xf8f8ff},
    {"gold", 0xffd700}, {"goldenrod", 0xdaa520}, {"gray", 0x808080}, {"green", 0x008000},
    {"greenyellow", 0xadff2f}, {"grey", 0x808080}, {"honeydew", 0xf0fff0}, {"hotpink", 0xff69b4},
    {"indianred", 0xcd5c5c}, {"indigo", 0x4b0082}, {"ivory", 0xfffff0}, {"khaki", 0xf0e68c},
    {"lavender", 0xe6e6fa}, {"lavenderblush", 0xfff0f5}, {"lawngreen", 0x7cfc00},
    {"lemonchiffon", 0xfffacd}, {"lightblue", 0xadd8e6}, {"lightcoral", 0xf08080},
    {"lightcyan", 0xe0ffff}, {"lightgoldenrodyellow", 0xfafad2}, {"lightgray", 0xd3d3d3},
    {"lightgreen", 0x90ee90}, {"lightgrey", 0xd3d3d3}, {"lightpink", 0xffb6c1},
    {"lightsalmon", 0xffa07a}, {"lightseagreen", 0x20b2aa}, {"lightskyblue", 0x87cefa},
    {"lightslategray", 0x778899}, {"lightslategrey", 0x778899}, {"lightsteelblue", 0xb0c4de},
    {"lightyellow", 0xffffe0}, {"lime", 0x00ff00}, {"limegreen", 0x32cd32}, {"linen", 0xfaf0e6},
    {"magenta", 0xff00ff}, {"maroon", 0x800000}, {"mediumaquamarine", 0x66cdaa},
    {"mediumblue", 0x0000cd}, {"mediumorchid", 0xba55d3}, {"mediumpurple", 0x9370db},
    {"mediumseagreen", 0x3cb371}, {"mediumslateblue", 0x7b68ee}, {"mediumspringgreen", 0x00fa9a},
    {"mediumturquoise", 0x48d1cc}, {"mediumvioletred", 0xc71585}, {"midnightblue", 0x191970},
    {"mintcream", 0xf5fffa}, {"mistyrose", 0xffe4e1}, {"moccasin", 0xffe4b5},
    {"navajowhite", 0xffdead}, {"navy", 0x000080}, {"oldlace", 0xfdf5e6}, {"olive", 0x808000},
    {"olivedrab", 0x6b8e23}, {"orange", 0xffa500}, {"orangered", 0xff4500}, {"orchid", 0xda70d6},
    {"palegoldenrod", 0xeee8aa}, {"palegreen", 0x98fb98}, {"paleturquoise", 0xafeeee},
    {"palevioletred", 0xdb7093}, {"papayawhip", 0xffefd5}, {"peachpuff", 0xffdab9}, {"peru", 0xcd853f},
    {"pink", 0xffc0cb}, {"plum", 0xdda0dd}, {"powderblue", 0xb0e0e6}, {"purple", 0x800080},
    {"rebeccapurple", 0x663399}, {"red", 0xff0000}, {"rosybrown", 0xbc8f8f}, {"royalblue", 0x4169e1},
    {"saddlebrown", 0x8b4513}, {"salmon", 0xfa8072}, {"sandybrown", 0xf4a460}, {"seagreen", 0x2e8b57},
    {"seashell", 0xfff5ee}, {"sienna", 0xa0522d}, {"silver", 0xc0c0c0}, {"skyblue", 0x87ceeb},
    {"slateblue", 0x6a5acd}, {"slategray", 0x708090}, {"slategrey", 0x708090}, {"snow", 0xfffafa},
    {"springgreen", 0x00ff7f}, {"steelblue", 0x4682b4}, {"tan", 0xd2b48c}, {"teal", 0x008080},
    {"thistle", 0xd8bfd8}, {"tomato", 0xff6347}, {"turquoise", 0x40e0d0}, {"violet", 0xee82ee},
    {"wheat", 0xf5deb3}, {"white", 0xffffff}, {"whitesmoke", 0xf5f5f5}, {"yellow", 0xffff00},
    {"yellowgreen", 0x9acd32},
};

// Upper-case digits give -1, so the text must be lowered first, as ParseColour does.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

// Accepts #rgb, #rrggbb, rgb(), rgba() and the colour keywords, in either case and with spaces
// around them. Everything else, "none" included, returns an empty result instead of throwing, so
// the caller decides what it means.
std::optional<Rgb> ParseColour(std::string_view input) {
    std::size_t begin = 0, end = input.size();
    while (begin < end && IsSpace(input[begin])) ++begin;
    while (end > begin && IsSpace(input[end - 1])) --end;
    const std::string text = Lower(input.substr(begin, end - begin));
    if (text.empty()) return std::nullopt;
    if (text[0] == '#') {
        int digits[6];
        const std::size_t n = text.size() - 1;
        if (n != 3 && n != 6) return std::nullopt;
        for (std::size_t i = 0; i < n; ++i) {
            digits[i] = HexDigit(text[i + 1]);
            if (digits[i] < 0) return std::nullopt;
        }
        if (n == 3) {
            // Multiplying by 17 repeats the digit, as the short form means: "a" is 10, and 10 * 17
            // is 170, or 0xaa.
            return Rgb{static_cast<uint8_t>(digits[0] * 17), static_cast<uint8_t>(digits[1] * 17),
                       static_cast<uint8_t>(digits[2] * 17)};
        }
        return Rgb{static_cast<uint8_t>(digits[0] * 16 + digits[1]),
                   static_cast<uint8_t>(digits[2] * 16 + digits[3]),
                   static_cast<uint8_t>(digits[4] * 16 + digits[5])};
    }
    if (text.rfind("rgb(", 0) == 0 || text.rfind("rgba(", 0) == 0) {
        const std::size_t open = text.find('(');
        if (text.back() != ')') return std::nullopt;
        // The view points into the local `text`, which outlives the reader. The two characters
        // taken off besides the prefix are the opening and closing brackets.
        NumberReader reader{std::string_view(text).substr(open + 1, text.size() - open - 2)};
        double channels[3];
        for (double& channel : channels) {
            reader.SkipSeparators();
            const std::optional<double> value = reader.Read(nullptr);
            if (!value) return std::nullopt;
            channel = *value;
            reader.SkipSpaces();
            if (reader.pos < reader.text.size() && reader.text[reader.pos] == '%') {
                // Each channel may be a percentage on its own, with 100% standing for 255.
                channel = channel * 255 / 100;
                ++reader.pos;
            }
        }
        const auto clamp = [](double v) {
            // Clamped before the cast, so that 300 becomes 255 instead of wrapping to 44. Halves
            // round up: 50% is 127.5 and gives 128.
            return static_cast<uint8_t>(std::lround(v < 0 ? 0 : v > 255 ? 255 : v));
        };
        return Rgb{clamp(channels[0]), clamp(channels[1]), clamp(channels[2])};
    }
    for (const NamedColour& named : kNamedColours) {
        if (text == named.name) {
            // The casts keep the low byte of each shift. For orange, 0xffa500, this gives 0xff,
            // 0xa5 and 0x00.
            return Rgb{static_cast<uint8_t>(named.rgb >> 16), static_cast<uint8_t>(named.rgb >> 8),
                       static_cast<uint8_t>(named.rgb)};
        }
    }
    return std::nullopt;
}

int NearestColour(Rgb colour) {
    // The 64 colours form a grid, so the nearest is the nearest level of each channel.
    const auto level = [](uint8_t v) { return (v * 3 + 127) / 255; };
    // The levels 0 to 3 stand for 0, 85, 170 and 255, and each takes two bits with red highest, so
    // the result is 0 to 63. A channel of 42 gives level 0 and 43 gives level 1. The colour (255,
    // 128, 0) has levels 3, 2 and 0, which make 56.
    return level(colour.r) << 4 | level(colour.g) << 2 | level(colour.b);
}

// --- Style declarations --------------------------------------------------------------------------

std::vector<std::pair<std::string, std::string>> ParseDeclarations(std::string_view text) {
    // Pairs keep the order of the text and repeated names are kept too, so it is for the caller to
    // choose between them. Names are lowered, while values keep their case.
    std::vector<std::pair<std::string, std::string>> out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find(';', pos);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view item = text.substr(pos, end - pos);
        const std::size_t colon = item.find(':');
        // An item without a colon is skipped silently, as is the empty one between two semicolons.
        // The split is at the first colon, so later ones stay in the value.
        if (colon != std::string_view::npos) {
            std::string name = Lower(Trim(item.substr(0, colon)));
            std::string value(Trim(item.substr(colon + 1)));
            if (value.size() >= 10 && Lower(value.substr(value.size() - 10)) == "!important") {
                // The mark is removed and not reported. The trimmed view points into `value`
                // itself, so it is copied to a new string before the assignment.
                value = std::string(Trim(std::string_view(value).substr(0, value.size() - 10)));
            }
            if (!name.empty()) out.emplace_back(std::move(name), std::move(value));
        }
        pos = end + 1;
    }
    return out;
}

// Returns a view into the given text, valid only as long as that text is.
std::string_view Trim(std::string_view text) {
    std::size_t begin = 0, end = text.size();
    while (begin < end && IsSpace(text[begin])) ++begin;
    while (end > begin && IsSpace(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

// Returns a length in pixels: a number, then an optional unit in either case. `percent_of` is the
// length that 100% stands for, so "25%" of 200 gives 50.
double ParseLength(std::string_view input, double percent_of, const char* what) {
    const std::string_view text = Trim(input);
    NumberReader reader{text};
    std::string fault;
    const std::optional<double> value = reader.Read(&fault);
    if (!value) throw ImportError(std::string(what) + " \"" + std::string(text.substr(0, 40)) + "\": " + fault);
    // All the text left after the number must be the unit, so stray characters end in the unknown
    // unit error below.
    const std::string unit = Lower(Trim(text.substr(reader.pos)));
    // Factors follow the CSS inch of 96 pixels: a point is 1/72 of it, or 4/3 pixels, and "25.4mm"
    // gives 96. The units em and ex use fixed sizes of 16 and 8 pixels, whatever font size the
    // document sets.
    double scale = 1;
    if (unit.empty() || unit == "px") scale = 1;
    else if (unit == "pt") scale = 4.0 / 3;
    else if (unit == "pc") scale = 16;
    else if (unit == "mm") scale = 96 / 25.4;
    else if (unit == "cm") scale = 96 / 2.54;
    else if (unit == "in") scale = 96;
    else if (unit == "em") scale = 16;
    else if (unit == "ex") scale = 8;
    else if (unit == "%") scale = percent_of / 100;
    else throw ImportError(std::string(what) + " \"" + std::string(text.substr(0, 40)) + "\": unknown unit");
    return *value * scale;
}

}  // namespace kova::tool
