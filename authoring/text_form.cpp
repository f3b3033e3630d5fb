/*
 * Turns text into a list of items and back, where an item is a kind followed by name=value fields
 * and a value is a run of tokens. Reading cuts the text into lines, the lines into tokens, and
 * gathers the tokens of a margin line and its indented followers before splitting them into
 * fields. Tokens keep both their spelling and their position, so printing works from the spelling
 * and errors can point at a line and column. The field builders make the same token shapes that
 * the value readers check for, and values are only checked for type and range when one of those
 * readers is called. Bad input ends the work with a TextError.
 */
#include "text_form.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>

namespace kova::tool {
namespace {

bool WordStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
// Dots, brackets and digits may follow the first character, so a name such as a.b[3] stays one
// token.
bool WordChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '[' || c == ']';
}

// The length of the well-formed UTF-8 sequence at text[i] and its code point, or 0.
int Utf8Sequence(const std::string& text, size_t i, char32_t& code) {
    // Where char is signed, bytes above 0x7F would be negative and fail every comparison below,
    // hence the unsigned view.
    const auto byte = [&text](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned lead = byte(i);
    int length = 0;
    unsigned low = 0x80;   // the bounds of the second byte that rule out overlong forms, surrogates
    unsigned high = 0xBF;  // and code points past U+10FFFF
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        // ASCII bytes end here too, as do stray continuation bytes and the leads 0xC0 and 0xC1,
        // which could only begin overlong forms. Callers have to deal with ASCII themselves.
        return 0;
    }
    if (i + static_cast<size_t>(length) > text.size()) return 0;
    for (int k = 1; k < length; ++k) {
        const unsigned next = byte(i + static_cast<size_t>(k));
        // Only the second byte has narrowed bounds: E0 80 80 fails because 0x80 is below 0xA0. On
        // failure code may already hold a partial value.
        if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF)) return 0;
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        code = code << 6 | (next & 0x3F);
    }
    return length;
}

std::string Hex(unsigned value, int digits) {
    static const char* kDigits = "0123456789ABCDEF";
    std::string text;
    // Takes four bits at a time from the top, so 0x1B with two digits gives 1B. Bits above the
    // requested digits are dropped.
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) text += kDigits[value >> shift & 15];
    return text;
}

// A character the text form does not know, named so that the message is readable whatever the
// bytes: a printable character as itself, a UTF-8 character whole with its code point, a control
// byte or a byte that is not UTF-8 by its value.
std::string UnexpectedCharacter(const std::string& line, size_t i) {
    const auto c = static_cast<unsigned char>(line[i]);
    if (c >= 0x20 && c < 0x7F) return std::string("unexpected character '") + line[i] + "'";
    char32_t code = 0;
    const int length = Utf8Sequence(line, i, code);
    if (length == 0) {
        // A length of 0 covers both ASCII control bytes and broken UTF-8, and the byte's value
        // tells them apart.
        return "unexpected byte 0x" + Hex(c, 2) + (c < 0x80 ? " (a control character)" : " (not UTF-8)");
    }
    const std::string point =
        "U+" + Hex(static_cast<unsigned>(code), code > 0xFFFFF ? 6 : code > 0xFFFF ? 5 : 4);
    // Tested before the general message because the mark is invisible when printed as itself.
    if (code == 0xFEFF) return "unexpected byte-order mark (" + point + "); save the text without it";
    if (code < 0xA0) return "unexpected control character " + point;
    return "unexpected character '" + line.substr(i, static_cast<size_t>(length)) + "' (" + point + ")";
}

// Tokens of one line, after its comment is cut off.
std::vector<Token> LineTokens(const std::string& line, int line_number) {
    std::vector<Token> tokens;
    size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        // Columns start at 1 and count bytes, so a tab or one byte of a UTF-8 character counts as
        // one. ParseText relies on column 1 meaning the margin.
        const TextPos pos{line_number, static_cast<int>(i) + 1};
        if (c == '#') break;
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        Token t;
        t.pos = pos;
        if (c == '(' || c == ')' || c == ',' || c == '=') {
            t.type = c == '(' ? Token::Open : c == ')' ? Token::Close : c == ',' ? Token::Comma : Token::Equals;
            t.text = std::string(1, c);
            ++i;
        } else if (c == '0' && i + 1 < line.size() && line[i + 1] == 'b') {
            // This branch has to come before the number branch, which would take 0b101 as a number
            // and refuse it.
            size_t j = i + 2;
            while (j < line.size() && (line[j] == '0' || line[j] == '1')) ++j;
            // Without this check 0b102 would split into the bits 0b10 and a separate number 2.
            if (j < line.size() && WordChar(line[j])) throw TextError(pos, "a bit string holds only 0 and 1");
            t.type = Token::Bits;
            t.text = line.substr(i, j - i);
            i = j;
        } else if (std::isdigit(static_cast<unsigned char>(c)) ||
                   (c == '-' && i + 1 < line.size() && std::isdigit(static_cast<unsigned char>(line[i + 1])))) {
            // Letters are taken along with digits so that 12ab is refused as a whole instead of
            // becoming a number and a word.
            size_t j = i + 1;
            while (j < line.size() && std::isalnum(static_cast<unsigned char>(line[j]))) ++j;
            t.type = Token::Number;
            t.text = line.substr(i, j - i);
            // strtoll sets errno on overflow but never clears it, so a leftover value would refuse
            // a good number.
            errno = 0;
            char* end = nullptr;
            // The base is chosen here because automatic detection would read 010 as octal 8. The
            // prefix must come first, so -0x10 is read as decimal, stops at the x and is refused.
            const bool hex = t.text.rfind("0x", 0) == 0;  // decimal otherwise, leading zeros and all
            t.number = std::strtoll(t.text.c_str(), &end, hex ? 16 : 10);
            if (*end != '\0' || errno != 0) throw TextError(pos, "'" + t.text + "' is not a number");
            i = j;
        } else if (WordStart(c)) {
            size_t j = i + 1;
            while (j < line.size() && WordChar(line[j])) ++j;
            t.type = Token::Word;
            t.text = line.substr(i, j - i);
            i = j;
        } else {
            throw TextError(pos, UnexpectedCharacter(line, i));
        }
        tokens.push_back(t);
    }
    return tokens;
}

bool IsEquals(const Token& t) { return t.type == Token::Equals; }

// Splits the tokens after an item's kind into name=value fields: a value runs up to the next
// word that is followed by '='.
std::vector<Field> Fields(const std::vector<Token>& tokens) {
    std::vector<Field> fields;
    size_t i = 0;
    while (i < tokens.size()) {
        const Token& name = tokens[i];
        if (name.type != Token::Word || i + 1 >= tokens.size() || !IsEquals(tokens[i + 1])) {
            throw TextError(name.pos, "expected name=value, found '" + name.text + "'");
        }
        // Names are unique within an item, which is why Find can stop at its first match.
        for (const Field& f : fields) {
            if (f.name == name.text) throw TextError(name.pos, "field '" + name.text + "' is given twice");
        }
        Field field{name.text, name.pos, {}};
        i += 2;
        // Looking one token ahead separates values from names: in a=x y b=1 the word y belongs to
        // a, while b starts a new field. In a=b=c the field a is left empty and b takes c.
        while (i < tokens.size() && !(i + 1 < tokens.size() && tokens[i].type == Token::Word &&
                                      IsEquals(tokens[i + 1]))) {
            if (IsEquals(tokens[i])) throw TextError(tokens[i].pos, "unexpected '='");
            field.value.push_back(tokens[i]);
            ++i;
        }
        fields.push_back(field);
    }
    return fields;
}

// Where to report something missing: the last token of the value, or the field's name when the
// value is empty.
TextPos EndOf(const Field& field) {
    return field.value.empty() ? field.pos : field.value.back().pos;
}

std::string ValueText(const Field& field) {
    std::string text;
    for (size_t i = 0; i < field.value.size(); ++i) {
        const Token& t = field.value[i];
        if (t.type == Token::Comma) {
            text += ", ";
            continue;
        }
        // A space goes between neighbouring tokens except after an opening bracket or comma and
        // before a closing bracket, so points print as (1, 2) (3, 4). Token spellings are used,
        // which keeps a hexadecimal number hexadecimal.
        if (i > 0 && t.type != Token::Close && field.value[i - 1].type != Token::Open &&
            field.value[i - 1].type != Token::Comma) {
            text += " ";
        }
        text += t.text;
    }
    return text;
}

}  // namespace

// The pointer refers into this item's fields and holds only while they are unchanged; null means
// the field is absent.
const Field* Item::Find(const std::string& name) const {
    for (const Field& f : fields) {
        if (f.name == name) return &f;
    }
    return nullptr;
}

std::vector<Item> ParseText(const std::string& text) {
    std::vector<Item> items;
    std::vector<Token> pending;  // tokens of the item being gathered
    size_t start = 0;
    int line_number = 0;
    // Closes the gathered item. The first margin line calls this with nothing pending, which is
    // why an empty list is simply ignored.
    auto flush = [&] {
        if (pending.empty()) return;
        Item item;
        item.kind = pending.front().text;
        item.pos = pending.front().pos;
        item.fields = Fields(std::vector<Token>(pending.begin() + 1, pending.end()));
        items.push_back(item);
        pending.clear();
    };
    // Start may equal the size, giving one last empty line; the step past end then finishes the
    // loop, also for an empty text.
    while (start <= text.size()) {
        // A line ends at LF, CR LF or a lone CR, so that a text saved with any of them reads the same.
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        // The line is already cut, so this only swallows the LF of a CR LF pair, which would
        // otherwise count as a second line and shift later positions.
        if (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n') ++end;
        ++line_number;
        const std::vector<Token> tokens = LineTokens(line, line_number);
        // Blank lines and lines holding only a comment yield no tokens, so they neither end an
        // item nor need one to have begun.
        if (!tokens.empty()) {
            if (tokens.front().pos.column == 1) {
                // The previous item is closed before this line's tokens are added, so its field
                // errors are reported first.
                flush();
                if (tokens.front().type != Token::Word) {
                    throw TextError(tokens.front().pos, "a line at the margin starts an item with its kind");
                }
            } else if (pending.empty()) {
                throw TextError(tokens.front().pos, "an indented line continues an item, but none has begun");
            }
            pending.insert(pending.end(), tokens.begin(), tokens.end());
        }
        start = end + 1;
    }
    // No margin line follows the last item, so it is closed here.
    flush();
    return items;
}

std::string PrintItems(const std::vector<Item>& items, const std::string& comment) {
    std::string out;
    if (!comment.empty()) {
        // Control characters (a file name may hold a line break) are escaped: the comment is one
        // line whatever it names.
        out += "# ";
        for (const char c : comment) {
            // The unsigned value keeps UTF-8 bytes above 0x7F out of the control range, so they
            // pass through unchanged.
            const auto byte = static_cast<unsigned char>(c);
            if (c == '\n') out += "\\n";
            else if (c == '\r') out += "\\r";
            else if (c == '\t') out += "\\t";
            else if (byte < 0x20 || byte == 0x7F) out += "\\x" + Hex(byte, 2);
            else out += c;
        }
        out += "\n";
    }
    for (const Item& item : items) {
        out += item.kind;
        const bool one_a_line = item.kind == "header";
        for (const Field& f : item.fields) {
            // The two spaces matter: without the indent ParseText would take each field line as a
            // new item.
            out += one_a_line ? "\n  " : " ";
            out += f.name + "=" + ValueText(f);
        }
        out += "\n";
    }
    return out;
}

// Both number and text are filled, since NumberValue reads the one and PrintItems the other. Built
// fields carry no real position.
Field NumberField(const std::string& name, long long value) {
    Token t;
    t.type = Token::Number;
    t.number = value;
    t.text = std::to_string(value);
    return Field{name, {}, {t}};
}

Field WordField(const std::string& name, const std::string& word) {
    Token t;
    // The 0b prefix decides the type as LineTokens does. The word itself is not checked, so it
    // must be spelled as a single token to read back the same.
    t.type = word.rfind("0b", 0) == 0 ? Token::Bits : Token::Word;
    t.text = word;
    return Field{name, {}, {t}};
}

Field NumbersField(const std::string& name, const std::vector<int>& values) {
    Field field{name, {}, {}};
    for (int v : values) field.value.push_back(NumberField(name, v).value.front());
    return field;
}

// Each point becomes five tokens, the shape PointsValue expects.
Field PointsField(const std::string& name, const std::vector<std::pair<int, int>>& points) {
    Field field{name, {}, {}};
    auto punct = [](Token::Type type, const char* text) {
        Token t;
        t.type = type;
        t.text = text;
        return t;
    };
    for (const auto& [x, y] : points) {
        field.value.push_back(punct(Token::Open, "("));
        field.value.push_back(NumberField(name, x).value.front());
        field.value.push_back(punct(Token::Comma, ","));
        field.value.push_back(NumberField(name, y).value.front());
        field.value.push_back(punct(Token::Close, ")"));
    }
    return field;
}

long long NumberValue(const Field& field) {
    if (field.value.size() != 1 || field.value.front().type != Token::Number) {
        throw TextError(field.value.empty() ? EndOf(field) : field.value.front().pos,
                        field.name + " takes one number");
    }
    return field.value.front().number;
}

std::vector<int> NumbersValue(const Field& field) {
    std::vector<int> values;
    for (const Token& t : field.value) {
        if (t.type != Token::Number) throw TextError(t.pos, field.name + " takes a list of numbers");
        // The range is that of a signed 16-bit value and is checked before the cast, so the
        // conversion to int loses nothing. An empty value gives an empty list.
        if (t.number < -32768 || t.number > 32767) throw TextError(t.pos, t.text + " is too large");
        values.push_back(static_cast<int>(t.number));
    }
    return values;
}

std::vector<std::pair<int, int>> PointsValue(const Field& field) {
    std::vector<std::pair<int, int>> points;
    const std::vector<Token>& v = field.value;
    const Token::Type shape[5] = {Token::Open, Token::Number, Token::Comma, Token::Number, Token::Close};
    // Walks the value five tokens at a time. An empty value gives no points, and a cut-off (1, 2
    // fails at its missing fifth token and is reported at the 2.
    for (size_t i = 0; i < v.size(); i += 5) {
        for (size_t k = 0; k < 5; ++k) {
            if (i + k >= v.size() || v[i + k].type != shape[k]) {
                throw TextError(i + k < v.size() ? v[i + k].pos : EndOf(field),
                                field.name + " takes a list of (x, y) points");
            }
        }
        // Offsets 1 and 3 in the shape are x and y.
        for (size_t k : {size_t{1}, size_t{3}}) {
            if (v[i + k].number < -32768 || v[i + k].number > 32767) {
                throw TextError(v[i + k].pos, v[i + k].text + " is too large for a coordinate");
            }
        }
        points.emplace_back(static_cast<int>(v[i + 1].number), static_cast<int>(v[i + 3].number));
    }
    return points;
}

// Bit strings are accepted as well, and the token's type tells the caller which it got. The
// reference points into field, so it must not outlive it.
const Token& WordValue(const Field& field) {
    if (field.value.size() != 1 || (field.value.front().type != Token::Word && field.value.front().type != Token::Bits)) {
        throw TextError(field.value.empty() ? EndOf(field) : field.value.front().pos, field.name + " takes one word");
    }
    return field.value.front();
}

}  // namespace kova::tool
