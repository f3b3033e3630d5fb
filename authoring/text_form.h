// The text form of drawings (.kvt): its tokens and items, read from text and printed back.
//
//   # a comment runs to the end of the line
//   header colour_mode=3 default_colour=48
//     axis_x.grid_bits_code=2            (an indented line continues the item above)
//   Stroke width_class=2 points=(2, 5) (9, 5)
//   Shape shape_type=Circle x=7 y=7 diameter=4
//   end padding=0b0000
//
// An item starts at the beginning of a line with its kind; its fields are name=value pairs, a
// value being a number, a word, a list of numbers or a list of (x, y) points.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace kova::tool {

struct TextPos {
    int line = 0;
    int column = 0;
};

// A fault in a text, at the place it names.
class TextError : public std::runtime_error {
public:
    TextError(TextPos where, const std::string& message) : std::runtime_error(message), pos(where) {}
    TextPos pos;
};

struct Token {
    enum Type { Word, Number, Bits, Open, Close, Comma, Equals };
    Type type = Word;
    std::string text;
    long long number = 0;  // Number only
    TextPos pos;
};

struct Field {
    std::string name;
    TextPos pos;
    std::vector<Token> value;
};

struct Item {
    std::string kind;
    TextPos pos;
    std::vector<Field> fields;

    const Field* Find(const std::string& name) const;
};

// The items of a text, or a TextError at the first fault of form.
std::vector<Item> ParseText(const std::string& text);

// The text of items, one item a line (the header one field a line), with a leading comment.
std::string PrintItems(const std::vector<Item>& items, const std::string& comment);

// Values for building items to print.
Field NumberField(const std::string& name, long long value);
Field WordField(const std::string& name, const std::string& word);
Field NumbersField(const std::string& name, const std::vector<int>& values);
Field PointsField(const std::string& name, const std::vector<std::pair<int, int>>& points);

// Reading values of a field, with errors at the offending token.
long long NumberValue(const Field& field);
std::vector<int> NumbersValue(const Field& field);
std::vector<std::pair<int, int>> PointsValue(const Field& field);
// A single word (a name, or a 0b bit string).
const Token& WordValue(const Field& field);

}  // namespace kova::tool
