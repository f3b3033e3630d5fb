#include "drawing_text.h"

#include <algorithm>
#include <memory>
#include <set>

#include "drawing_json.h"
#include "reader/header.h"
#include "reader/parse_drawing.h"

namespace kova::tool {
namespace {

// The 1024-byte limit in bits (8192), so that CompileText can test it against the running bit
// count after each element and name the one that crosses it.
constexpr int64_t kMaxBits = 1024 * 8;

// One field of a record: its name in the text, the widest value the stream can carry, and how to
// reach it.
template <class R>
struct FieldDef {
    // Matched as a whole string against the field names in the text; the dots in names such as
    // axis_x.grid_bits_code are plain characters, not a path that is walked.
    const char* name;
    // BoundedNumber accepts 0 to 2^bits - 1, so 7 bits allow 0..127.
    int bits;
    // Plain function pointers suffice because the lambdas that the macro makes capture nothing.
    int (*get)(const R&);
    // Casts without a range check, so the value must already have passed BoundedNumber or
    // ColourValue.
    void (*set)(R&, int);
};

// Builds the accessors as lambdas because some members are bit fields, which no pointer or
// reference can reach. The setter casts to the member's declared type, which also lets enum
// members such as shape_type sit in the same int-based table.
#define KOVA_FIELD(R, NAME, BITS, MEMBER)                                             \
    FieldDef<R> {                                                                     \
        NAME, BITS, [](const R& r) { return static_cast<int>(r.MEMBER); },            \
            [](R& r, int v) { r.MEMBER = static_cast<decltype(r.MEMBER)>(v); }        \
    }
#define HF(NAME, BITS, MEMBER) KOVA_FIELD(DrawingHeader, NAME, BITS, MEMBER)
#define EF(NAME, BITS, MEMBER) KOVA_FIELD(DrawingElement, NAME, BITS, MEMBER)

using HeaderField = FieldDef<DrawingHeader>;
using ElementField = FieldDef<DrawingElement>;

// The order here is the order in which HeaderItem prints the fields. The palette is a list and has
// no entry: HeaderOfItem and HeaderItem treat it by name.
const HeaderField kHeaderFields[] = {
    HF("colour_mode", 2, colour_mode),
    HF("has_palette", 1, has_palette),
    HF("portrait", 1, portrait),
    HF("aspect_code", 2, aspect_code),
    HF("wide_bulges", 1, wide_bulges),
    HF("layout_spare", 2, layout_spare),
    HF("default_colour", 6, default_colour),
    HF("default_fill_colour", 6, default_fill_colour),
    HF("background_colour", 6, background_colour),
    HF("axis_x.grid_bits_code", 2, axis_x.grid_bits_code),
    HF("axis_x.focus_density_code", 2, axis_x.focus_density_code),
    HF("axis_x.focus_centre_code", 4, axis_x.focus_centre_code),
    HF("axis_x.focus_width_code", 2, axis_x.focus_width_code),
    HF("axis_x.axis_spare", 1, axis_x.axis_spare),
    HF("axis_y.grid_bits_code", 2, axis_y.grid_bits_code),
    HF("axis_y.focus_density_code", 2, axis_y.focus_density_code),
    HF("axis_y.focus_centre_code", 4, axis_y.focus_centre_code),
    HF("axis_y.focus_width_code", 2, axis_y.focus_width_code),
    HF("axis_y.axis_spare", 1, axis_y.axis_spare),
    HF("own_scale_allowed", 1, own_scale_allowed),
    HF("stream_spare", 1, stream_spare),
    HF("strokes_only", 1, strokes_only),
    HF("no_bulges", 1, no_bulges),
    HF("has_width_class", 1, has_width_class),
    HF("has_line_type", 1, has_line_type),
    HF("has_fill_flag", 1, has_fill_flag),
    HF("has_shadow_flag", 1, has_shadow_flag),
};

// Shared by strokes and shapes, the two kinds for which Drawable is true.
const ElementField kStyleBlockFields[] = {
    EF("own_scale", 1, own_scale),         EF("scale_code", 3, scale_code),
    EF("style_present", 1, style_present), EF("width_class", 2, width_class),
    EF("line_type", 2, line_type),         EF("filled", 1, filled),
    EF("has_fill_colour", 1, has_fill_colour), EF("fill_colour", 6, fill_colour),
    EF("shadow", 1, shadow),               EF("has_colour", 1, has_colour),
    EF("colour", 6, colour),
};

// Points and bulges are lists rather than single numbers, so they are named in ExtraFieldsOf
// instead.
const ElementField kStrokeFields[] = {
    EF("relative", 1, stroke.relative),
    EF("relative_size_code", 1, stroke.relative_size_code),
    EF("has_bulges", 1, stroke.has_bulges),
};

// The first four entries must stay shape_size_code, shape_type, x and y: FieldsOf copies them by
// index for every shape type. The rest are picked by name through ShapeTypeFields.
const ElementField kShapeFields[] = {
    EF("shape_size_code", 1, shape.shape_size_code), EF("shape_type", 3, shape.shape_type),
    EF("x", 7, shape.x),                             EF("y", 7, shape.y),
    EF("diameter", 7, shape.diameter),               EF("rounded", 1, shape.rounded),
    EF("side", 7, shape.side),                       EF("width", 7, shape.width),
    EF("height", 7, shape.height),                   EF("rotation", 5, shape.rotation),
    EF("sides_code", 3, shape.sides_code),           EF("point_angle_code", 2, shape.point_angle_code),
    EF("size", 7, shape.size),                       EF("rows", 4, shape.rows),
    EF("columns", 4, shape.columns),
};

// Names such as x and rotation also occur in the shape table. They do not clash because a lookup
// uses the table of one kind at a time.
const ElementField kInstanceFields[] = {
    EF("target", 8, instance.target),
    EF("x", 7, instance.x),
    EF("y", 7, instance.y),
    EF("has_transform", 1, instance.has_transform),
    EF("rotated", 1, instance.rotated),
    EF("rotation", 5, instance.rotation),
    EF("scaled", 1, instance.scaled),
    EF("separate_scale_y", 1, instance.separate_scale_y),
    EF("scale_x", 4, instance.scale_x),
    EF("scale_y", 4, instance.scale_y),
    EF("mirrored", 1, instance.mirrored),
    EF("repeated", 1, instance.repeated),
    EF("repeat_x", 4, instance.repeat_x),
    EF("step_x", 7, instance.step_x),
    EF("repeat_y", 4, instance.repeat_y),
    EF("step_y", 7, instance.step_y),
};

// Here colour and fill_colour reach the style record's own members, not those of the style block;
// they still go through ColourValue, which is chosen by field name.
const ElementField kStyleFields[] = {
    EF("scale_code", 3, style.scale_code),   EF("size_code", 2, style.size_code),
    EF("strokes_only", 1, style.strokes_only), EF("no_bulges", 1, style.no_bulges),
    EF("has_colours", 1, style.has_colours), EF("colour", 6, style.colour),
    EF("fill_colour", 6, style.fill_colour), EF("origin_x", 7, style.origin_x),
    EF("origin_y", 7, style.origin_y),       EF("count", 8, style.count),
};

const ElementField kGroupFields[] = {EF("count", 8, group.count)};

const ElementField kAnimationFields[] = {
    EF("timed", 1, animation.timed),
    EF("start_quarter", 2, animation.start_quarter),
    EF("duration_code", 2, animation.duration_code),
    EF("rotating", 1, animation.rotating),
    EF("reversed", 1, animation.reversed),
    EF("pivoted", 1, animation.pivoted),
    EF("pivot_x", 7, animation.pivot_x),
    EF("pivot_y", 7, animation.pivot_y),
    EF("scaling", 1, animation.scaling),
    EF("scale_mode", 2, animation.scale_mode),
    EF("scale_start", 4, animation.scale_start),
    EF("moving", 1, animation.moving),
    EF("move_mode", 2, animation.move_mode),
    EF("target_x", 7, animation.target_x),
    EF("target_y", 7, animation.target_y),
};

// The size fields each shape type has.
std::vector<std::string> ShapeTypeFields(ShapeType type) {
    // The strings must match names in kShapeFields exactly. FieldsOf would silently leave out a
    // misspelt one, and the text would then reject that field.
    switch (type) {
        case ShapeType::Circle: return {"diameter"};
        case ShapeType::Ellipse: return {"width", "height", "rotation"};
        case ShapeType::Square: return {"rounded", "side", "rotation"};
        case ShapeType::Rectangle: return {"rounded", "width", "height", "rotation"};
        case ShapeType::Polygon: return {"sides_code", "size"};
        case ShapeType::Star: return {"sides_code", "point_angle_code", "size"};
        // A dot has no size of its own and keeps just the four common shape fields.
        case ShapeType::Dot: return {};
        case ShapeType::Grid: return {"width", "height", "rows", "columns"};
    }
    return {};
}

// True for the kinds that carry the style block, and so need default colours and the inference of
// style_present.
bool Drawable(ElementKind kind) { return kind == ElementKind::Stroke || kind == ElementKind::Shape; }

// The record fields an element of this kind (and shape type) has, in stream order.
// A shape's type; other kinds have none (their records hold no shape part).
ShapeType ShapeTypeOf(const DrawingElement& r) {
    // Circle is a mere placeholder for other kinds, since FieldsOf looks at the type for shapes
    // alone.
    return r.kind == ElementKind::Shape ? r.shape.shape_type : ShapeType::Circle;
}

// Copies the table entries into a fresh list on each call. LowerElement uses the result to accept
// field names, and AddDifferences uses it to decide what to compare, so a field missing here can
// be neither read nor printed.
std::vector<ElementField> FieldsOf(ElementKind kind, ShapeType type) {
    std::vector<ElementField> fields;
    auto add = [&fields](const auto& table) { fields.insert(fields.end(), std::begin(table), std::end(table)); };
    switch (kind) {
        case ElementKind::Stroke:
            add(kStyleBlockFields);
            add(kStrokeFields);
            break;
        case ElementKind::Shape: {
            add(kStyleBlockFields);
            const std::vector<std::string> sizes = ShapeTypeFields(type);
            // None of these four names appears in ShapeTypeFields, so the scan below adds no
            // duplicates.
            for (int i = 0; i < 4; ++i) fields.push_back(kShapeFields[i]);
            // Walks the table rather than the names, so the result keeps table order: a grid gets
            // width, height, rows, columns after the common four.
            for (const ElementField& f : kShapeFields) {
                if (std::find(sizes.begin(), sizes.end(), f.name) != sizes.end()) fields.push_back(f);
            }
            break;
        }
        case ElementKind::Instance: add(kInstanceFields); break;
        case ElementKind::Style: add(kStyleFields); break;
        case ElementKind::Group:
        case ElementKind::MaskedGroup: add(kGroupFields); break;
        case ElementKind::Animation: add(kAnimationFields); break;
    }
    return fields;
}

// Fields of the text that are not record fields: coding choices and permissions.
std::vector<std::string> ExtraFieldsOf(ElementKind kind) {
    // A name listed here also needs a branch in LowerElement's chain, which has no final else:
    // without one the field would be accepted and ignored.
    switch (kind) {
        case ElementKind::Stroke:
            return {"points", "bulges", "bulge_mode", "explicit_levels", "end_with_level", "alt_step_x",
                    "alt_step_y", "beyond_axis"};
        case ElementKind::Style: return {"colour_present", "fill_colour_present", "beyond_axis"};
        case ElementKind::Shape:
        case ElementKind::Instance:
        case ElementKind::Animation: return {"beyond_axis"};
        default: return {};
    }
}

// Each name must be known to HeaderChoice, because HeaderItem dereferences its result without a
// null test.
const char* const kHeaderChoiceNames[] = {"layout_present", "default_colour_present",
                                          "default_fill_colour_present", "background_present"};

// Returns a pointer into the caller's struct, so the same lookup serves reading and writing. Null
// means the name is no coding choice, and HeaderOfItem then goes on to the record fields.
std::optional<int>* HeaderChoice(HeaderChoices& c, const std::string& name) {
    if (name == "layout_present") return &c.layout_present;
    if (name == "default_colour_present") return &c.default_colour_present;
    if (name == "default_fill_colour_present") return &c.default_fill_colour_present;
    if (name == "background_present") return &c.background_present;
    return nullptr;
}

// Leaves kind untouched when no name matches. The bound covers the seven kinds numbered 0 to 6, so
// a new kind has to raise it.
bool ElementKindOfName(const std::string& name, ElementKind& kind) {
    for (int k = 0; k <= 6; ++k) {
        if (name == KindName(static_cast<ElementKind>(k))) {
            kind = static_cast<ElementKind>(k);
            return true;
        }
    }
    return false;
}

// Needs a non-empty word. Only capital vowels count, so a word starting with E gets "an" and one
// starting with a small e gets "a".
std::string Article(const std::string& word) {
    return (std::string("AEIOU").find(word.front()) != std::string::npos ? "an " : "a ") + word;
}

// Compares as long long before narrowing, so a huge number is refused rather than wrapped into
// range. With 3 bits, 7 passes and 8 is reported as outside 0..7.
int BoundedNumber(const Field& field, int bits) {
    const long long v = NumberValue(field);
    if (v < 0 || v >= (1LL << bits)) {
        throw TextError(field.value.front().pos, field.name + " " + std::to_string(v) + " does not fit in its " +
                                                     std::to_string(bits) + " bits (0.." +
                                                     std::to_string((1 << bits) - 1) + ")");
    }
    return static_cast<int>(v);
}

// A colour: a number, or palette[N] for an entry of a colour mode 2 palette.
int ColourValue(const Field& field, const DrawingHeader& header, std::optional<int>& index) {
    // A lone word must be a palette entry; anything else falls through to the 6-bit number below.
    // index is set just for the palette form, which is how callers tell the two spellings of one
    // colour apart.
    if (field.value.size() == 1 && field.value.front().type == Token::Word) {
        const Token& t = field.value.front();
        const std::string& w = t.text;
        // Eight characters for "palette[", one digit and the closing bracket make ten. The length
        // is tested first, so indexing positions 8 and 9 is valid.
        if (w.size() == 10 && w.rfind("palette[", 0) == 0 && w[9] == ']' && w[8] >= '0' && w[8] <= '3') {
            // Relies on the colour mode already being in the header, which is why HeaderOfItem
            // reads it ahead of the colour fields.
            if (header.colour_mode != 2) {
                throw TextError(t.pos, w + " names a colour only in colour mode 2");
            }
            // The entry number is kept next to the colour because two entries may hold the same
            // colour, and the colour alone would not say which one was named.
            index = w[8] - '0';
            return PaletteColour(header, *index);
        }
        throw TextError(t.pos, field.name + " takes a colour: a number or palette[0] .. palette[3]");
    }
    return BoundedNumber(field, 6);
}

// Must stay the exact inverse of the word test in ColourValue, or printed text would not parse.
std::string PaletteWord(int index) { return "palette[" + std::to_string(index) + "]"; }

int FlagValue(const Field& field) { return BoundedNumber(field, 1); }

// Where a fault of a field's value is reported: at the value, or at the item for a field the text
// leaves out.
TextPos PosOf(const Item* item, const std::string& field, int index = -1) {
    // With no item at all, as when a text starts without a header, the fault goes to the start of
    // the text. A negative index means the field as a whole.
    if (!item) return TextPos{1, 1};
    const Field* f = item->Find(field);
    if (!f) return item->pos;
    if (index >= 0) {
        // The index-th entry: a point opens with its parenthesis, a number stands alone.
        int seen = -1;
        // seen advances on matching tokens only, because the type test comes first in the
        // condition. For points (1,2) (3,4), index 1 gives the second parenthesis; for a plain
        // list it gives the second number. An index past the end falls back to the first token.
        for (const Token& t : f->value) {
            if ((field == "points" ? t.type == Token::Open : t.type == Token::Number) && ++seen == index) return t.pos;
        }
    }
    return f->value.empty() ? f->pos : f->value.front().pos;
}

// The record and choices an element item states; the flags it leaves out are set where a field
// needs them (the coding of relative strokes and own-scale sizes is left to CompileItem).
AuthoredElement LowerElement(const Item& item, const EncodeState& state) {
    // Works in a fixed order: defaults, then the shape type, then the stated fields, then the
    // inferred flags. Defaults must come first because the inference compares final values with
    // them.
    const DrawingHeader& header = state.header;
    AuthoredElement e;
    DrawingElement& r = e.record;
    if (!ElementKindOfName(item.kind, r.kind)) {
        throw TextError(item.pos, "unknown kind '" + item.kind + "'");
    }
    // A drawable takes its default colours from the encode state, which can differ between
    // positions in the stream; a Style record below takes them from the header.
    uint8_t colour_default = 0;
    uint8_t fill_default = 0;
    DefaultColours(state, colour_default, fill_default);
    // width_class starts at 1, not 0, and the style_present test further down compares with the
    // same 1. The two have to change together.
    if (Drawable(r.kind)) {
        r.width_class = 1;
        r.colour = colour_default;
        r.fill_colour = fill_default;
    }
    if (r.kind == ElementKind::Style) {
        r.style.colour = header.default_colour;
        r.style.fill_colour = header.default_fill_colour;
    }
    // Read ahead of the other fields because it decides which names the table accepts, so a
    // shape_type written last in the item still works.
    if (const Field* f = item.Find("shape_type"); f && r.kind == ElementKind::Shape) {
        if (f->value.size() == 1 && f->value.front().type == Token::Word) {
            bool known = false;
            // Eight values, as many as the field's 3 bits can carry.
            for (int t = 0; t < 8; ++t) {
                if (f->value.front().text == ShapeTypeName(static_cast<ShapeType>(t))) {
                    r.shape.shape_type = static_cast<ShapeType>(t);
                    known = true;
                }
            }
            if (!known) throw TextError(f->value.front().pos, "unknown shape_type '" + f->value.front().text + "'");
        } else {
            // The type may also be given as its number, 0 to 7.
            r.shape.shape_type = static_cast<ShapeType>(BoundedNumber(*f, 3));
        }
    }
    // Built once the kind and shape type are known; later changes to the record would not update
    // it.
    const std::vector<ElementField> table = FieldsOf(r.kind, ShapeTypeOf(r));
    const std::vector<std::string> extras = ExtraFieldsOf(r.kind);
    ElementChoices& c = e.choices;
    for (const Field& f : item.fields) {
        const auto def = std::find_if(table.begin(), table.end(), [&](const ElementField& d) { return f.name == d.name; });
        if (def != table.end()) {
            // Already stored above, and its word form would fail as a number in BoundedNumber.
            if (f.name == "shape_type") continue;
            int v = 0;
            // A palette word stores both the colour in the record and the entry in the choices; a
            // number leaves the entry unset.
            if (f.name == "colour") v = ColourValue(f, header, c.colour_index);
            else if (f.name == "fill_colour") v = ColourValue(f, header, c.fill_colour_index);
            else v = BoundedNumber(f, def->bits);
            def->set(r, v);
            continue;
        }
        if (std::find(extras.begin(), extras.end(), f.name) == extras.end()) {
            // Separates a real shape field used on the wrong type from an unknown name: diameter
            // on a square is reported as not belonging to that type.
            const bool other_shape = r.kind == ElementKind::Shape &&
                                     std::any_of(std::begin(kShapeFields), std::end(kShapeFields),
                                                 [&](const ElementField& d) { return f.name == d.name; });
            throw TextError(f.pos, other_shape ? f.name + " is not a field of " +
                                                     Article(ShapeTypeName(r.shape.shape_type))
                                               : "unknown field '" + f.name + "' for " + Article(item.kind));
        }
        if (f.name == "points") {
            for (const auto& [x, y] : PointsValue(f)) {
                e.points.push_back(Point{static_cast<int16_t>(x), static_cast<int16_t>(y)});
            }
        } else if (f.name == "bulges") {
            // Levels are 5 bits wide, so 31 is accepted and 32 refused.
            for (int level : NumbersValue(f)) {
                if (level < 0 || level > 31) throw TextError(f.pos, "bulge level " + std::to_string(level) + " does not fit in 5 bits");
                e.bulges.push_back(static_cast<uint8_t>(level));
            }
        } else if (f.name == "explicit_levels") {
            c.explicit_levels = NumbersValue(f);
            for (int v : c.explicit_levels) {
                if (v != 0 && v != 1) throw TextError(f.pos, "explicit_levels takes flags 0 and 1");
            }
        } else if (f.name == "alt_step_x" || f.name == "alt_step_y") {
            // A set, so repeated indices collapse and the order in the text does not matter.
            std::set<int>& set = f.name == "alt_step_x" ? c.alt_step_x : c.alt_step_y;
            for (int i : NumbersValue(f)) set.insert(i);
        } else if (f.name == "bulge_mode") {
            // The choice is an optional: a stated 0 is different from leaving the field out, which
            // leaves the decision to the encoder.
            c.bulge_mode = FlagValue(f);
        } else if (f.name == "end_with_level") {
            c.end_with_level = FlagValue(f);
        } else if (f.name == "colour_present") {
            c.colour_present = FlagValue(f);
        } else if (f.name == "fill_colour_present") {
            c.fill_colour_present = FlagValue(f);
        } else if (f.name == "beyond_axis") {
            e.beyond_axis = FlagValue(f);
        }
    }

    // Presence flags the text leaves out are set exactly where a value needs them.
    const auto given = [&item](const char* name) { return item.Find(name) != nullptr; };
    // A flag the text states is kept as stated, even when a value would call for the other
    // setting.
    const auto set_flag = [&](const char* name, uint8_t& flag, bool needed) {
        if (!given(name)) flag = needed ? 1 : 0;
    };
    // own_scale depends on a code being stated, not on its value, so scale_code 0 still turns it
    // on. The colour flags compare values instead, so naming the default colour leaves them off.
    if (Drawable(r.kind)) {
        // The style block's flags are bit fields, set in place.
        if (!given("own_scale")) r.own_scale = given("scale_code") || given("shape_size_code");
        if (!given("has_colour")) r.has_colour = r.colour != colour_default;
        if (!given("has_fill_colour")) r.has_fill_colour = r.fill_colour != fill_default;
        // Comes after the colour flags because it reads them: a colour other than the default sets
        // has_colour, which in turn sets style_present.
        if (!given("style_present")) {
            r.style_present = r.width_class != 1 || r.line_type || r.filled || r.shadow ||
                              r.has_colour || r.has_fill_colour;
        }
    }
    if (r.kind == ElementKind::Stroke) {
        StrokeRecord& s = r.stroke;
        // bulge_mode and end_with_level count here when stated at all, even as 0, because the test
        // asks whether the optional holds a value.
        set_flag("has_bulges", s.has_bulges,
                 !e.bulges.empty() || c.bulge_mode || !c.explicit_levels.empty() || c.end_with_level);
        // A stroke with its own scale can state relative_size_code without becoming relative,
        // hence the own_scale test.
        set_flag("relative", s.relative, !r.own_scale && given("relative_size_code"));
        // The count must follow the list, since the points themselves live in the AuthoredElement
        // and not in the record.
        s.point_count = static_cast<int32_t>(e.points.size());
    }
    // The order runs from inner flags to outer ones. With scale_y 3 alone, separate_scale_y
    // becomes 1, then scaled, then has_transform; testing has_transform earlier would miss it.
    if (r.kind == ElementKind::Instance) {
        InstanceRecord& in = r.instance;
        set_flag("rotated", in.rotated, in.rotation != 0);
        set_flag("separate_scale_y", in.separate_scale_y, in.scale_y != 0);
        set_flag("scaled", in.scaled, in.scale_x != 0 || in.separate_scale_y);
        set_flag("repeated", in.repeated, in.repeat_x || in.repeat_y || in.step_x || in.step_y);
        set_flag("has_transform", in.has_transform, in.rotated || in.scaled || in.mirrored || in.repeated);
    }
    if (r.kind == ElementKind::Style) {
        StyleRecord& st = r.style;
        // A stated colour_present or fill_colour_present needs the flag even when both colours
        // equal the header's defaults.
        set_flag("has_colours", st.has_colours,
                 st.colour != header.default_colour || st.fill_colour != header.default_fill_colour ||
                     c.colour_present || c.fill_colour_present);
    }
    if (r.kind == ElementKind::Animation) {
        AnimationRecord& a = r.animation;
        // Zero values set none of these flags, so an animation with start_quarter 0 and
        // duration_code 0 has to state timed=1 to be timed.
        set_flag("timed", a.timed, a.start_quarter || a.duration_code);
        // Set before rotating, which depends on it: pivot_x 5 alone gives pivoted 1 and then
        // rotating 1.
        set_flag("pivoted", a.pivoted, a.pivot_x || a.pivot_y);
        set_flag("rotating", a.rotating, a.reversed || a.pivoted);
        set_flag("scaling", a.scaling, a.scale_mode || a.scale_start);
        set_flag("moving", a.moving, a.move_mode || a.target_x || a.target_y);
    }
    return e;
}

// Bits of one record written from position 0 of `record` equal the original's from `start`
// (bits past the end of the file are never read back and match anything).
bool SameBits(const std::vector<uint8_t>& original, int64_t start, const BitSink& record) {
    for (int64_t i = 0; i < record.bits; ++i) {
        const int64_t at = start + i;
        // Positions only grow, so once one bit lies past the file the remaining ones do too and
        // the comparison is settled.
        if (at >= static_cast<int64_t>(original.size()) * 8) return true;
        // Bits count from the top of each byte: position 10 is byte 1 shifted right by 5.
        const int a = (original[at / 8] >> (7 - at % 8)) & 1;
        const int b = (record.bytes[i / 8] >> (7 - i % 8)) & 1;
        if (a != b) return false;
    }
    return true;
}

// The four-iterator form of std::equal returns false for lists of different length, so no separate
// size test is needed.
bool SamePoints(const std::vector<Point>& a, const std::vector<Point>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const Point& p, const Point& q) { return p.x == q.x && p.y == q.y; });
}

// The element as a reader sees it, without its list storage, for comparing records.
Json RecordJson(DrawingElement r) {
    // The record is passed by value, so clearing these members leaves the caller's copy alone.
    // Points and bulges are compared separately, because a parsed record holds them behind its
    // pointers while a written one keeps them in the AuthoredElement.
    if (r.kind == ElementKind::Stroke) {
        r.stroke.points = nullptr;
        r.stroke.bulges = nullptr;
        r.stroke.point_count = 0;
    }
    r.next = nullptr;
    return ElementJson(r);
}

// There is one level for each pair of neighbouring points, so 4 points give 3 levels. Fewer than
// two points return an empty list, which also keeps the length from becoming negative.
std::vector<uint8_t> Levels(const DrawingElement& r) {
    if (!r.stroke.has_bulges || r.stroke.point_count < 2) return {};
    return std::vector<uint8_t>(r.stroke.bulges, r.stroke.bulges + r.stroke.point_count - 1);
}

// Reads the bytes back and checks that they hold exactly the header and elements written.
void CheckReadsBack(const std::vector<uint8_t>& bytes, const DrawingHeader& header,
                    const std::vector<AuthoredElement>& written, TextPos header_pos,
                    const std::vector<const Item*>& items, TextPos end_pos) {
    // styled is set here and in the expected copy below, so it cannot make the two headers differ.
    DrawingHeader parsed{};
    parsed.styled = 1;
    ParseReport report{};
    const auto parse_state = std::make_unique<DecoderState>();
    InitDecoderState(*parse_state);
    // The narrowing to 16 bits loses nothing, as CompileText has already limited the bytes to
    // 1024.
    ParseDrawing(*parse_state, bytes.data(), static_cast<uint16_t>(bytes.size()), parsed, &report);
    DrawingHeader expected = header;
    expected.styled = 1;
    if (HeaderJson(parsed) != HeaderJson(expected)) {
        throw TextError(header_pos, "the file does not read back this header");
    }
    // Declared outside the loop because its final value, the number of elements read back, decides
    // the checks after it.
    size_t i = 0;
    for (const DrawingElement* e = parsed.first_element; e; e = e->next, ++i) {
        // Must precede the access to written[i]. Bits after the last record, stated padding
        // included, can parse as one more element, and that would change the drawing.
        if (i >= written.size()) throw TextError(end_pos, "the file reads back with elements after the last");
        const AuthoredElement& w = written[i];
        // RecordJson leaves out the lists, so a stroke needs its points and bulges compared as
        // well.
        if (RecordJson(*e) != RecordJson(w.record) ||
            (e->kind == ElementKind::Stroke && (!SamePoints(PointPositions(*e), w.points) || Levels(*e) != w.bulges))) {
            throw TextError(items[i]->pos, "this element does not read back as written");
        }
    }
    // Reached with too few elements or with a failed parse. The fault is placed at the first item
    // that did not come back, or at the end when each one did.
    if (i < written.size() || report.result != 0) {
        throw TextError(i < items.size() ? items[i]->pos : end_pos,
                        report.result != 0 ? "the drawing needs more than the 4096-byte element arena"
                                           : "this element does not read back: the file ends inside it");
    }
}

// Covers from up to but not including to, first bit leftmost. An empty range gives just "0b".
std::string BitString(const std::vector<uint8_t>& bytes, int64_t from, int64_t to) {
    std::string s = "0b";
    for (int64_t at = from; at < to; ++at) s += ((bytes[at / 8] >> (7 - at % 8)) & 1) ? '1' : '0';
    return s;
}

// Replaces in place, so a field keeps its position and a name is not added twice. HeaderItem and
// AddDifferences rely on this to turn a numeric colour into a palette word.
void SetOrAdd(Item& item, const Field& field) {
    for (Field& f : item.fields) {
        if (f.name == field.name) {
            f = field;
            return;
        }
    }
    item.fields.push_back(field);
}

// The header item: the fields that differ from the defaults, then those that the defaults would
// set otherwise, then the coding choices that differ from the shortest.
Item HeaderItem(const DrawingHeader& header, const HeaderChoices& found) {
    // Built in stages, since later fields depend on what the earlier ones would compile to.
    Item item{"header", {}, {}};
    HeaderChoices none;
    // Takes the defaults from the same function that compiling uses, so a field left out here
    // comes back with the same value.
    const DrawingHeader defaults = HeaderOfItem(nullptr, none);
    for (const HeaderField& f : kHeaderFields) {
        const std::string name = f.name;
        if (name == "has_palette") continue;  // follows from the palette, stated below when it does not
        // colour_mode is stated even at its default, so the printed header always shows it.
        if (f.get(header) != f.get(defaults) || name == "colour_mode") {
            item.fields.push_back(NumberField(f.name, f.get(header)));
        }
    }
    // Colour mode 2 uses four entries and the other modes one. A palette of zeros is not printed,
    // because the header starts with zeros.
    if (header.palette[0] || header.palette[1] || header.palette[2] || header.palette[3]) {
        const int entries = header.colour_mode == 2 ? 4 : 1;
        item.fields.push_back(NumbersField("palette", std::vector<int>(header.palette, header.palette + entries)));
    }
    HeaderChoices stated;
    // Lowers the item as it stands to see which has_palette it would imply. A header with the flag
    // set over a palette of zeros would imply 0, so the flag is then stated.
    DrawingHeader lowered = HeaderOfItem(&item, stated);
    if (lowered.has_palette != header.has_palette) item.fields.push_back(NumberField("has_palette", header.has_palette));
    BitSink shortest;
    HeaderChoices chosen;
    // Written with no choices given, so chosen ends up with what the encoder picks by itself; only
    // departures from that need to be in the text.
    WriteHeader(shortest, header, chosen);
    // HeaderChoice takes a non-const reference, and found is const.
    HeaderChoices found_copy = found;
    for (const char* name : kHeaderChoiceNames) {
        const std::optional<int>& f = *HeaderChoice(found_copy, name);
        if (f && f != *HeaderChoice(chosen, name)) item.fields.push_back(NumberField(name, *f));
    }
    // Overwrites the numeric colour when the file named a different palette entry from the one the
    // encoder would pick.
    auto index_word = [&](const char* name, const std::optional<int>& f, const std::optional<int>& c) {
        if (f && f != c) SetOrAdd(item, WordField(name, PaletteWord(*f)));
    };
    index_word("default_colour", found.default_colour_index, chosen.default_colour_index);
    index_word("default_fill_colour", found.default_fill_colour_index, chosen.default_fill_colour_index);
    return item;
}


// The set's order makes the printed indices ascending.
std::vector<int> SetList(const std::set<int>& s) { return std::vector<int>(s.begin(), s.end()); }

std::vector<std::pair<int, int>> PointPairs(const std::vector<Point>& points) {
    std::vector<std::pair<int, int>> pairs;
    for (const Point& p : points) pairs.emplace_back(p.x, p.y);
    return pairs;
}

// Flags that the values of other fields set when the text leaves them out.
bool PresenceFlag(const std::string& name) {
    // Only flags that LowerElement can infer belong here. Fields such as filled, mirrored and
    // reversed are values in their own right and stay out, so ElementItem never postpones or drops
    // them.
    static const std::set<std::string> flags = {
        "style_present", "has_colour", "has_fill_colour", "has_bulges", "relative",
        "has_transform", "rotated", "scaled", "separate_scale_y", "repeated", "has_colours",
        "timed", "rotating", "pivoted", "scaling", "moving"};
    return flags.count(name) > 0;
}

// Adds to an element item every field and choice in which `compiled` (what the item compiles to)
// differs from `found` (what the file holds); with values_only, only the value fields, whose
// presence flags may then follow by themselves. Returns whether anything was added.
bool AddDifferences(Item& item, const AuthoredElement& found, const AuthoredElement& compiled,
                    const DrawingHeader& header, bool everything, bool values_only = false) {
    // Fields are added or replaced, never removed, so repeated calls on one item can only bring it
    // closer to a full statement.
    bool added = false;
    const auto put = [&](const Field& field) {
        SetOrAdd(item, field);
        added = true;
    };
    for (const ElementField& f : FieldsOf(found.record.kind, ShapeTypeOf(found.record))) {
        // With everything set, equality is ignored. With values_only, a differing flag is passed
        // over for now, because the values added in this round may imply it in the next.
        if (!everything && (f.get(found.record) == f.get(compiled.record) || (values_only && PresenceFlag(f.name)))) {
            continue;
        }
        if (std::string(f.name) == "shape_type") {
            put(WordField(f.name, ShapeTypeName(found.record.shape.shape_type)));
        } else {
            put(NumberField(f.name, f.get(found.record)));
        }
    }
    if (found.record.kind == ElementKind::Stroke) {
        if (everything || !SamePoints(found.points, compiled.points)) put(PointsField("points", PointPairs(found.points)));
        if (everything || found.bulges != compiled.bulges) {
            put(NumbersField("bulges", std::vector<int>(found.bulges.begin(), found.bulges.end())));
        }
    }
    // The test is one-sided: a choice that found does not hold is not stated, even if compiling
    // made one.
    const ElementChoices& a = found.choices;
    const ElementChoices& b = compiled.choices;
    const auto choice = [&](const char* name, const std::optional<int>& fa, const std::optional<int>& fb) {
        if (fa && (everything || fa != fb)) put(NumberField(name, *fa));
    };
    choice("bulge_mode", a.bulge_mode, b.bulge_mode);
    choice("end_with_level", a.end_with_level, b.end_with_level);
    choice("colour_present", a.colour_present, b.colour_present);
    choice("fill_colour_present", a.fill_colour_present, b.fill_colour_present);
    if (!a.explicit_levels.empty() && (everything || a.explicit_levels != b.explicit_levels)) {
        put(NumbersField("explicit_levels", a.explicit_levels));
    }
    if (!a.alt_step_x.empty() && (everything || a.alt_step_x != b.alt_step_x)) put(NumbersField("alt_step_x", SetList(a.alt_step_x)));
    if (!a.alt_step_y.empty() && (everything || a.alt_step_y != b.alt_step_y)) put(NumbersField("alt_step_y", SetList(a.alt_step_y)));
    // Stated only as 1; leaving it out already means 0.
    if (found.beyond_axis && (everything || !compiled.beyond_axis)) put(NumberField("beyond_axis", 1));
    // Needs colour mode 2, because ColourValue refuses a palette word in other modes. It runs
    // after the field loop so that the word replaces a number put there.
    const auto index = [&](const char* name, const std::optional<int>& fa, const std::optional<int>& fb) {
        if (fa && header.colour_mode == 2 && (everything || fa != fb)) put(WordField(name, PaletteWord(*fa)));
    };
    index("colour", a.colour_index, b.colour_index);
    index("fill_colour", a.fill_colour_index, b.fill_colour_index);
    return added;
}


// The text of one element found in a file, from `start` to `end` of its bits: the fewest fields
// and choices whose shortest coding reproduces those bits and the record.
Item ElementItem(const AuthoredElement& element, const EncodeState& before, const DrawingHeader& header,
                 const std::vector<uint8_t>& bytes, int64_t start, int64_t end) {
    const DrawingElement& r = element.record;
    Item item{KindName(r.kind), {}, {}};
    // Stated even for the default type, because it decides which other fields the item may have.
    if (r.kind == ElementKind::Shape) item.fields.push_back(WordField("shape_type", ShapeTypeName(r.shape.shape_type)));
    // Compiles the item where the element stood; false when it fails or differs from the file.
    const auto reproduces = [&](const Item& candidate, AuthoredElement* compiled) {
        // Works on a copy of the state and a fresh sink, so a trial leaves no trace.
        EncodeState state = before;
        BitSink trial;
        AuthoredElement result;
        try {
            result = CompileItem(candidate, state, trial);
        } catch (const TextError&) {
            return false;
        }
        // Handed out before the bits are compared, so that a mismatch still gives AddDifferences
        // something to work with.
        if (compiled) *compiled = result;
        return trial.bits == end - start && SameBits(bytes, start, trial);
    };
    // Add what differs until nothing does; the last round states everything.
    constexpr int kRounds = 6;
    bool reproduced = false;
    // Round 0 adds values, the middle rounds add whatever still differs including flags, and round
    // 5 states everything. For an animation with a pivot, round 0 adds pivot_x, after which
    // pivoted and rotating follow without being written.
    for (int round = 0; round < kRounds && !reproduced; ++round) {
        // Starts as the element itself, so when the trial fails to compile the comparison finds no
        // difference and adds nothing until the final round.
        AuthoredElement compiled = element;
        const bool same_bits = reproduces(item, &compiled);
        const bool added = AddDifferences(item, element, compiled, header, round == kRounds - 1, round == 0);
        // Needs both tests: equal bits could still come from a record or choices that differ, and
        // an item just changed has not yet been tried.
        reproduced = same_bits && !added;
    }
    // Drop the flags and choices that the values left imply after all.
    for (size_t i = item.fields.size(); i-- > 0;) {
        // The loop runs from the back, so removing a field does not shift the ones still to be
        // visited.
        const std::string& name = item.fields[i].name;
        const bool choice = PresenceFlag(name) || name == "bulge_mode" || name == "explicit_levels" ||
                            name == "end_with_level" || name == "relative_size_code";
        // An item that never reproduced the bits keeps all its fields, since there is no working
        // version to shorten.
        if (!reproduced || !choice) continue;
        Item shorter = item;
        shorter.fields.erase(shorter.fields.begin() + static_cast<std::ptrdiff_t>(i));
        AuthoredElement compiled;
        // AddDifferences may alter shorter, but then it returns true and the trial is discarded; a
        // shorter item that is accepted is unchanged since it compiled.
        if (reproduces(shorter, &compiled) && !AddDifferences(shorter, element, compiled, header, false)) item = shorter;
    }
    return item;
}
}  // namespace

// Also serves as the source of the header defaults: a null item returns them at once, with fields
// not set here at zero.
DrawingHeader HeaderOfItem(const Item* item, HeaderChoices& choices) {
    DrawingHeader h{};
    h.colour_mode = 3;
    h.aspect_code = 1;
    h.background_colour = 63;
    if (!item) return h;
    // The colour mode and palette first: the colour fields may name palette entries.
    std::vector<const Field*> ordered;
    // The explicit has_palette is applied before the palette, which then leaves the flag alone.
    for (const char* first : {"colour_mode", "has_palette", "palette"}) {
        if (const Field* f = item->Find(first)) ordered.push_back(f);
    }
    for (const Field& f : item->fields) {
        // Compared by address and not by name, so the fields taken above are not processed twice
        // and the rest keep their order in the text.
        if (std::find(ordered.begin(), ordered.end(), &f) == ordered.end()) ordered.push_back(&f);
    }
    for (const Field* f : ordered) {
        // May point past the table for palette and choice names, so def is dereferenced only in
        // the last branch.
        const auto def = std::find_if(std::begin(kHeaderFields), std::end(kHeaderFields),
                                      [&](const HeaderField& d) { return f->name == d.name; });
        if (f->name == "palette") {
            const std::vector<int> entries = NumbersValue(*f);
            // Fewer than four entries are allowed, and those not given stay zero.
            if (entries.size() > 4) throw TextError(f->pos, "a palette has at most four entries");
            for (size_t i = 0; i < entries.size(); ++i) {
                if (entries[i] < 0 || entries[i] > 63) {
                    throw TextError(f->value[i].pos, "palette entry " + std::to_string(entries[i]) + " is not a colour (0..63)");
                }
                h.palette[i] = static_cast<uint8_t>(entries[i]);
            }
            // One non-zero entry turns the flag on, so a palette of zeros needs has_palette=1 to
            // be present.
            if (!item->Find("has_palette")) h.has_palette = std::any_of(entries.begin(), entries.end(), [](int v) { return v != 0; });
        } else if (std::optional<int>* choice = HeaderChoice(choices, f->name)) {
            *choice = FlagValue(*f);
        } else if (def == std::end(kHeaderFields)) {
            throw TextError(f->pos, "unknown field '" + f->name + "' for the header");
        } else if (f->name == "default_colour") {
            // Looks up palette words in h as filled so far, which is complete because the palette
            // was handled first.
            h.default_colour = static_cast<uint8_t>(ColourValue(*f, h, choices.default_colour_index));
        } else if (f->name == "default_fill_colour") {
            h.default_fill_colour = static_cast<uint8_t>(ColourValue(*f, h, choices.default_fill_colour_index));
        } else {
            def->set(h, BoundedNumber(*f, def->bits));
        }
    }
    return h;
}

// Advances state and appends to out only in the final write; earlier attempts use copies. Returns
// the element as written, choices included, which ElementItem compares with the file and
// CheckReadsBack with the parsed result.
AuthoredElement CompileItem(const Item& item, EncodeState& state, BitSink& out) {
    AuthoredElement e = LowerElement(item, state);
    const auto given = [&item](const char* name) { return item.Find(name) != nullptr; };
    // Codings the text leaves open and the record shows: the shortest that can express the element.
    std::vector<AuthoredElement> candidates;
    // Each candidate starts from the same lowered element, so changes do not build up from one to
    // the next.
    const auto variant = [&](auto change) {
        AuthoredElement v = e;
        change(v.record);
        candidates.push_back(v);
    };
    // Skipped when the text fixes relative_size_code, or states relative=0 without an own scale:
    // the coding is then settled and the element is written as lowered.
    if (e.record.kind == ElementKind::Stroke && !given("relative_size_code") &&
        (e.record.own_scale || e.record.stroke.relative || !given("relative"))) {
        // The absolute coding takes part when neither own_scale nor relative decides against it.
        // That makes three candidates; otherwise there are two.
        if (!e.record.own_scale && !given("relative")) variant([](DrawingElement&) {});
        for (uint8_t code : {0, 1}) {
            variant([code](DrawingElement& r) {
                if (!r.own_scale) r.stroke.relative = 1;
                r.stroke.relative_size_code = code;
            });
        }
    }
    // A shape with its own scale leaves just the size code open, so both values are tried.
    if (e.record.kind == ElementKind::Shape && e.record.own_scale && !given("shape_size_code")) {
        for (uint8_t code : {0, 1}) variant([code](DrawingElement& r) { r.shape.shape_size_code = code; });
    }
    if (!candidates.empty()) {
        // When none fits, the error reported is the absolute coding's, or else the widest relative one's.
        const bool absolute_first = e.record.kind == ElementKind::Stroke && candidates.size() == 3;
        // Minus one marks that no candidate has fitted yet.
        int64_t best = -1;
        e = absolute_first ? candidates.front() : candidates.back();
        // The comparison is strict, so the earlier candidate wins a tie: absolute before relative,
        // and code 0 before code 1.
        for (const AuthoredElement& c : candidates) {
            EncodeState trial_state = state;
            BitSink trial;
            // WriteElement gets its own copy, so e takes the candidate as it was before the trial
            // and the final write starts afresh.
            AuthoredElement copy = c;
            try {
                WriteElement(trial, trial_state, copy);
            } catch (const EncodeError&) {
                continue;
            }
            if (best < 0 || trial.bits < best) {
                best = trial.bits;
                e = c;
            }
        }
    }
    // The real write. The encoder names a field and an index, and PosOf turns them into a place in
    // the text.
    try {
        WriteElement(out, state, e);
    } catch (const EncodeError& error) {
        throw TextError(PosOf(&item, error.field, error.index), error.what());
    }
    return e;
}

std::vector<uint8_t> CompileText(const std::string& text) {
    const std::vector<Item> items = ParseText(text);
    const Item* header_item = nullptr;
    const Item* end_item = nullptr;
    std::vector<const Item*> elements;
    // Allows header only as the first item and end only as the last, which also rules out a second
    // one of either. The pointers refer into items, which must not change afterwards.
    for (size_t i = 0; i < items.size(); ++i) {
        const Item& item = items[i];
        if (item.kind == "header") {
            if (i != 0) throw TextError(item.pos, "the header comes first");
            header_item = &item;
        } else if (item.kind == "end") {
            if (i + 1 != items.size()) throw TextError(item.pos, "end is the last item");
            end_item = &item;
        } else {
            elements.push_back(&item);
        }
    }

    // An empty text, or one whose lines are all comments, is no drawing: it would compile to an
    // empty one without a word. A text of elements alone takes the header's defaults.
    if (items.empty()) throw TextError(TextPos{1, 1}, "the text holds no header and no element");
    HeaderChoices header_choices;
    EncodeState state;
    state.header = HeaderOfItem(header_item, header_choices);
    BitSink out;
    // The header goes out before any element, since the records follow it in the same sink.
    try {
        WriteHeader(out, state.header, header_choices);
    } catch (const EncodeError& error) {
        throw TextError(PosOf(header_item, error.field), error.what());
    }

    // Under `end length=` the records may run past the limit: the cut applies first, and what
    // the file holds past its end the reader gives as all ones.
    const bool cut = end_item && end_item->Find("length");
    std::vector<AuthoredElement> written;
    for (const Item* item : elements) {
        written.push_back(CompileItem(*item, state, out));
        // Tested after each element so that the fault names the one that crosses: 8193 bits are
        // reported as 1025 bytes.
        if (!cut && out.bits > kMaxBits) {
            throw TextError(item->pos, "the drawing passes the 1024-byte limit with this element (" +
                                           std::to_string((out.bits + 7) / 8) + " bytes)");
        }
    }

    // Without an end item, faults at the end go to the last line, counted as the newlines plus
    // one.
    const TextPos end_pos = end_item ? end_item->pos : TextPos{static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1, 1};
    std::optional<long long> length;
    std::string padding;
    if (end_item) {
        for (const Field& f : end_item->fields) {
            if (f.name == "padding") {
                const Token& t = WordValue(f);
                if (t.type != Token::Bits) throw TextError(t.pos, "padding takes bits, as in 0b0101");
                // Drops the leading "0b", leaving one character per bit.
                padding = t.text.substr(2);
            } else if (f.name == "length") {
                length = NumberValue(f);
                if (*length < 0 || *length > 1024) throw TextError(f.pos, "length runs 0..1024 bytes");
            } else {
                throw TextError(f.pos, "unknown field '" + f.name + "' for end");
            }
        }
    }
    const int64_t last = out.bits;
    // Bits missing from the last byte: 13 bits leave 3, and 16 leave 0 because of the outer
    // remainder.
    const int64_t fill = (8 - last % 8) % 8;
    if (end_item && end_item->Find("padding")) {
        const int64_t n = static_cast<int64_t>(padding.size());
        // On a byte boundary a full byte of padding is also accepted, because a file may carry one
        // more byte after its last record.
        if (n != fill && !(fill == 0 && n == 8)) {
            throw TextError(end_item->Find("padding")->pos,
                            "padding fills the last byte: " + std::to_string(fill) + " bits here" +
                                (fill == 0 ? " (or 8, a whole byte)" : ""));
        }
        for (char bit : padding) out.Put(bit == '1', 1);
    }
    out.bytes.resize(static_cast<size_t>((out.bits + 7) / 8));
    // Cuts the file when length is shorter and adds zero bytes when it is longer.
    if (length) out.bytes.resize(static_cast<size_t>(*length), 0);
    // Still needed after the check per element: records of exactly 8192 bits with a whole byte of
    // padding make 1025 bytes.
    if (out.bytes.size() > 1024) throw TextError(end_pos, "the drawing takes more than 1024 bytes");

    // Runs on the final bytes, after padding and cutting, so a cut that changes what a reader sees
    // is refused here.
    CheckReadsBack(out.bytes, state.header, written, PosOf(header_item, ""), elements, end_pos);
    return out.bytes;
}

// Problems are gathered as warnings next to the text instead of being thrown, so a partly readable
// file still yields the elements that could be recovered.
Decompiled DecompileDrawing(const std::vector<uint8_t>& bytes, const std::string& name) {
    Decompiled result;
    DrawingHeader header{};
    header.styled = 1;
    ParseReport report{};
    const auto parse_state = std::make_unique<DecoderState>();
    InitDecoderState(*parse_state);
    ParseDrawing(*parse_state, bytes.data(), static_cast<uint16_t>(bytes.size()), header, &report);
    // Stays true while the text stands for the entire file. It decides whether an end item is
    // worked out and whether the text is compiled again as a check.
    bool whole = true;
    if (report.result != 0) {
        result.warnings.push_back("the element arena ran out after " + std::to_string(report.linked) +
                                  " elements: the text holds those, and compiles to a shorter file");
        whole = false;
    }
    if (report.dropped_last) {
        result.warnings.push_back("the last record ran past the end of the file and was dropped: the text "
                                  "leaves it out, so it compiles to another file");
        whole = false;
    }

    std::vector<Item> items;
    BitSink found;
    // Gives the writer the file's bits to match, so the choices it reports are those the file made
    // and not the shortest ones.
    found.original = &bytes;
    HeaderChoices header_choices;
    try {
        WriteHeader(found, header, header_choices);
    } catch (const EncodeError& error) {
        result.warnings.push_back(std::string("the header: ") + error.what());
        whole = false;
    }
    items.push_back(HeaderItem(header, header_choices));

    EncodeState state;
    state.header = header;
    for (const DrawingElement* r = header.first_element; r; r = r->next) {
        AuthoredElement element;
        element.record = *r;
        // Cuts the copy loose from the parsed list, so it stands for one element alone.
        element.record.next = nullptr;
        if (r->kind == ElementKind::Stroke) {
            element.points = PointPositions(*r);
            element.bulges = Levels(*r);
        }
        const int64_t start = found.bits;
        // The file's own coding choices, found by writing the record against the file's bits.
        const EncodeState before = state;
        // The stricter setting is tried first, so beyond_axis appears only where the element needs
        // it. A failure becomes a warning only after the second attempt.
        for (bool beyond : {false, true}) {
            // Sink, state and element are copied per attempt, so a failed write cannot leave the
            // next one at a wrong position.
            BitSink probe = found;
            EncodeState probe_state = before;
            AuthoredElement copy = element;
            copy.beyond_axis = beyond;
            try {
                WriteElement(probe, probe_state, copy);
            } catch (const EncodeError& error) {
                if (beyond) {
                    result.warnings.push_back(std::string(KindName(r->kind)) + " element " +
                                              std::to_string(items.size() - 1) + ": " + error.what());
                    whole = false;
                }
                continue;
            }
            // The three are committed together: the next element must start from the bit position
            // and state that this one left.
            element = copy;
            found = probe;
            state = probe_state;
            break;
        }
        if (found.bits == start) break;  // an element this writer cannot reproduce; the rest would drift
        // Takes the state from before the element, since the item is compiled again at the same
        // place in the stream.
        items.push_back(ElementItem(element, before, header, bytes, start, found.bits));
    }

    if (whole) {
        const int64_t file_bits = static_cast<int64_t>(bytes.size()) * 8;
        Item end{"end", {}, {}};
        // When the records run past the file, as 83 bits in a 10-byte file, the text states
        // length=10 so that compiling makes the same cut.
        if (found.bits > file_bits) {
            // Padding is stated only when it is not the default fill of zeros. After 75 bits in a
            // 10-byte file, five zero bits need no mention, while a 1 among them or a different
            // count does.
            end.fields.push_back(NumberField("length", static_cast<long long>(bytes.size())));
        } else if (file_bits - found.bits != (8 - found.bits % 8) % 8 ||
                   BitString(bytes, found.bits, file_bits).find('1') != std::string::npos) {
            end.fields.push_back(WordField("padding", BitString(bytes, found.bits, file_bits)));
        }
        if (!end.fields.empty()) items.push_back(end);
    }

    result.text = PrintItems(items, "decompiled from " + name + " (" + std::to_string(bytes.size()) + " bytes)");
    if (whole) {
        // Proves the round trip by compiling the printed text itself, which covers printing and
        // parsing as well as the encoder.
        std::vector<uint8_t> again;
        try {
            again = CompileText(result.text);
        } catch (const TextError& error) {
            result.warnings.push_back("the text does not compile: line " + std::to_string(error.pos.line) + ": " +
                                      error.what());
        }
        // Compared only when there are no warnings so far; otherwise a text that failed to
        // compile, which leaves again empty, would be reported twice.
        if (result.warnings.empty() && again != bytes) {
            result.warnings.push_back("the text does not compile back to the same bytes");
        }
    }
    return result;
}

}  // namespace kova::tool
