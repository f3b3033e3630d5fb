/*
 * Codes a drawing header and its elements bit by bit into a BitSink, and throws EncodeError for a
 * value the stream cannot state at that place. WriteHeader handles the header, then WriteElement
 * runs once per element in stream order with one EncodeState, whose header, carried style with its
 * remaining count, and arena bounds decide the widths, defaults and room of the next element.
 * Where several codings read back alike, Pick settles the choice and stores it in the caller's
 * choices, so the same writers serve to encode a text and to discover how an existing stream was
 * coded. PointPositions and RelativeStep go the other way, turning stored step codes into the
 * absolute positions that the stroke writer expects.
 */
#include "stream_writer.h"

#include <algorithm>

#include "drawing_json.h"
#include "reader/header.h"

namespace kova::tool {
namespace {

// Room that WriteElement takes from the top of the arena for an element of whatever kind, before
// the point storage of a stroke is counted.
constexpr int kArenaRecordBytes = 28;

std::string Str(long value) { return std::to_string(value); }

// Largest value of a field of this width, 31 for 5 bits. Point lists also use it as their end
// code, which is why several checks stop one short of it.
int Ones(int width) { return (1 << width) - 1; }

// Coordinate widths of one record, fixed when it starts: the axis widths, or the carried width
// for both axes while a carried style is active.
struct Widths {
    // Set while a carried style is active. Positions other than a Style's origin are then not grid
    // positions, so their axis check is dropped and only the field width limits them.
    bool carried;
    int x;
    int y;
    // The header's widths are kept even under a carried style, because a Style's origin is still
    // checked against the axis while being written at the carried width.
    int axis_x;
    int axis_y;
};

Widths WidthsOf(const EncodeState& state) {
    const int ax = state.header.axis_x.grid_bits_code + 4;
    const int ay = state.header.axis_y.grid_bits_code + 4;
    if (state.carried_count > 0) {
        const int c = state.carried.size_code + 3;
        return {true, c, c, ax, ay};
    }
    return {false, ax, ay, ax, ay};
}

// Compares a candidate with the original stream at the sink's current position, most significant
// bit first, without writing anything. It works only while the bits written so far line up with
// the original, since out.bits serves as the read position too. The caller must have checked that
// out.original is set.
bool MatchesOriginal(const BitSink& out, uint32_t value, int width) {
    const std::vector<uint8_t>& original = *out.original;
    for (int i = 0; i < width; ++i) {
        const int64_t at = out.bits + i;
        // Bits past the end of the file are never read back, so any candidate fits there.
        if (at >= static_cast<int64_t>(original.size()) * 8) return true;
        const unsigned bit = (original[at / 8] >> (7 - at % 8)) & 1;
        if (bit != ((value >> (width - 1 - i)) & 1)) return false;
    }
    return true;
}

// Decides an encoding choice among candidates that all read back the same: the one found in the
// original stream (discovery), else the author's, else the first, which is the shortest.
int Pick(const BitSink& out, std::optional<int>& choice, int width, const std::vector<int>& candidates,
         const std::string& name) {
    // With an original attached, a choice given beforehand is overwritten by the first candidate
    // whose bits match. Candidates must therefore differ within the given width, or the earlier
    // one in the list wins.
    if (out.original) {
        for (int c : candidates) {
            if (MatchesOriginal(out, c, width)) return *(choice = c);
        }
        // No candidate matches when the stream holds a value other than the record implies, so
        // there is no choice that would reproduce these bits.
        throw EncodeError(name, "the file codes " + name + " in a way no text can state");
    }
    // A stated choice is obeyed or refused, never silently replaced, so a text that asks for an
    // impossible coding fails instead of compiling to other bytes.
    if (choice) {
        if (std::find(candidates.begin(), candidates.end(), *choice) != candidates.end()) return *choice;
        throw EncodeError(name, name + "=" + Str(*choice) + " cannot be written here");
    }
    // The candidate list must not be empty. The default is stored too, so the choices afterwards
    // describe what was really coded.
    return *(choice = candidates.front());
}

// label names the value in the message when it is a part of the field (a point's x).
void CheckFits(long value, int width, const std::string& name, const std::string& label = "") {
    // The test runs on the signed value, so a negative number is refused here before any cast to
    // unsigned could turn it into a large positive one.
    if (value < 0 || value > Ones(width)) {
        throw EncodeError(name, (label.empty() ? name : label) + " " + Str(value) + " does not fit in " +
                                    Str(width) + " bits (0.." + Str(Ones(width)) + ")");
    }
}

void PutField(BitSink& out, long value, int width, const std::string& name) {
    CheckFits(value, width, name);
    out.Put(static_cast<uint32_t>(value), width);
}

// Fails with the message when the condition does not hold; the message is only built then.
#define KOVA_REQUIRE(condition, name, message)                    \
    do {                                                           \
        if (!(condition)) throw EncodeError((name), (message));    \
    } while (false)

std::string PaletteText(const DrawingHeader& header) {
    std::string text;
    for (int i = 0; i < 4; ++i) text += (i ? " " : "") + Str(PaletteColour(header, i));
    return text;
}

// One colour value in the drawing's colour mode.
void PutColour(BitSink& out, const DrawingHeader& header, int value, std::optional<int>& index,
               const std::string& name) {
    // A lambda, so that the text is put together only when one of the checks below fails.
    const auto what = [&] { return name + " " + Str(value) + " is beyond colour mode " + Str(header.colour_mode); };
    // Checked before the mode switch because only mode 2 reads the index; in other modes a stated
    // index could have no effect on the bytes.
    KOVA_REQUIRE(!index || header.colour_mode == 2, name, "palette entries name colours only in colour mode 2");
    switch (header.colour_mode) {
        case 0:
            KOVA_REQUIRE(value == 0, name, what() + ": a single-colour drawing codes no colour values");
            return;
        case 1:
            KOVA_REQUIRE(value >= 0 && value <= 3, name, what() + " (values 0..3)");
            out.Put(static_cast<uint32_t>(value), 2);
            return;
        case 2: {
            // Every entry holding the colour is a candidate, since duplicates read back as the
            // same colour. With a palette of 5, 9, 9, 0 and the value 9 the candidates are 1 and
            // 2: index 1 is written unless the author or the original stream says 2.
            std::vector<int> entries;
            for (int i = 0; i < 4; ++i) {
                if (PaletteColour(header, i) == value) entries.push_back(i);
            }
            KOVA_REQUIRE(!entries.empty(), name, what() + ": not in the palette (" + PaletteText(header) + ")");
            out.Put(static_cast<uint32_t>(Pick(out, index, 2, entries, name)), 2);
            return;
        }
        // WriteHeader limits colour_mode to two bits, so this branch stands for mode 3, where the
        // colour is written directly in 6 bits.
        default:
            KOVA_REQUIRE(value >= 0 && value <= 63, name, what() + " (values 0..63)");
            out.Put(static_cast<uint32_t>(value), 6);
            return;
    }
}

// A colour behind its own presence bit; a colour equal to the absent value needs no bit set.
void PutOptionalColour(BitSink& out, const DrawingHeader& header, int value, int absent,
                       std::optional<int>& present, std::optional<int>& index, const std::string& name) {
    // When the value equals the absent one, both bits are possible and 0 comes first, which saves
    // the colour bits. Any other value leaves 1 as the only candidate, so a stated presence of 0
    // is refused rather than losing the colour.
    const int bit = Pick(out, present, 1, value == absent ? std::vector<int>{0, 1} : std::vector<int>{1},
                         name + "_present");
    out.Put(static_cast<uint32_t>(bit), 1);
    // In colour mode 0 a set presence bit is followed by no colour bits at all, and PutColour then
    // accepts only the value 0.
    if (bit) PutColour(out, header, value, index, name);
}

// The grid_bits_code written here also fixes the coordinate width of this axis for the elements
// that follow, through WidthsOf.
void PutAxis(BitSink& out, const AxisDescriptor& axis, const std::string& name) {
    PutField(out, axis.grid_bits_code, 2, name + ".grid_bits_code");
    PutField(out, axis.focus_density_code, 2, name + ".focus_density_code");
    PutField(out, axis.focus_centre_code, 4, name + ".focus_centre_code");
    PutField(out, axis.focus_width_code, 2, name + ".focus_width_code");
    PutField(out, axis.axis_spare, 1, name + ".axis_spare");
}

// A position field; a grid position must lie on its axis unless the element lets it stand beyond.
void PutPosition(BitSink& out, int value, int width, int axis_width, bool grid, bool beyond_axis,
                 const std::string& name, const std::string& label = "") {
    const std::string what = label.empty() ? name : label;
    // The all-ones value is not a grid position: a 5-bit axis runs 0..30. This limit uses the axis
    // width while the next check uses the field width, and the two differ for a Style's origin
    // under a carried style, where both limits must hold.
    KOVA_REQUIRE(!grid || beyond_axis || value <= Ones(axis_width) - 1, name,
            what + " " + Str(value) + " is beyond the axis: grid positions run 0.." + Str(Ones(axis_width) - 1));
    CheckFits(value, width, name, label);
    out.Put(static_cast<uint32_t>(value), width);
}

// Kinds 0..2 take two bits. Higher kinds write the escape value 3 and then the kind less 3 in two
// more bits, so kind 5 becomes 11 followed by 10.
void WriteKind(BitSink& out, const EncodeState& state, const Widths& widths, ElementKind kind) {
    const bool header_strokes = state.header.strokes_only;
    // Under strokes_only the kind takes no bits, as it can only be a stroke. Any other kind must
    // fail here, because the stream would have no place to say so.
    if (header_strokes || (widths.carried && state.carried.strokes_only)) {
        KOVA_REQUIRE(kind == ElementKind::Stroke, "",
                std::string("a ") + KindName(kind) + " cannot be written while " +
                    (header_strokes ? "the header's" : "the carried style's") + " strokes_only is set");
        return;
    }
    const int code = static_cast<int>(kind);
    KOVA_REQUIRE(code <= 6, "", "unknown element kind");
    if (code < 3) {
        out.Put(static_cast<uint32_t>(code), 2);
    } else {
        out.Put(3, 2);
        out.Put(static_cast<uint32_t>(code - 3), 2);
    }
}

// Writes the style fields in stream order. A field whose bits are left out must already hold the
// value that its absence stands for, otherwise the difference would be lost without notice; the
// else branches enforce this. The colour defaults depend on the state, so they are fetched first.
void WriteStyleBlock(BitSink& out, const EncodeState& state, AuthoredElement& element) {
    const DrawingHeader& header = state.header;
    DrawingElement& r = element.record;
    uint8_t colour_default = 0;
    uint8_t fill_default = 0;
    DefaultColours(state, colour_default, fill_default);
    const bool any_mask = header.has_width_class || header.has_line_type || header.has_fill_flag ||
                          header.has_shadow_flag;
    const std::string need_mask = " needs a style block: the header's style mask is all zero";
    // With no style flag in the header not even the presence bit is coded, so an element cannot
    // ask for a block.
    if (!any_mask) {
        KOVA_REQUIRE(!r.style_present, "style_present", "style_present" + need_mask);
    } else {
        out.Put(r.style_present ? 1 : 0, 1);
        // The bit above is already in the sink when this fails, which does not matter because the
        // exception abandons the write.
        KOVA_REQUIRE(r.style_present <= 1, "style_present", "style_present is 0 or 1");
    }
    // From here on, block means that style bits follow for this element; a header flag alone is
    // not enough to write its field.
    const bool block = any_mask && r.style_present;
    // The ending of the error messages below, naming the missing condition nearest to the cause.
    // It is empty when the block exists, and each message then names the header flag instead.
    const std::string need_present = block ? "" : any_mask ? " needs style_present=1" : need_mask;

    // An uncoded width class stands for 1, not 0, unlike the other style fields. This matters
    // further down, where a class above 0 is what allows a line colour.
    if (block && header.has_width_class) PutField(out, r.width_class, 2, "width_class");
    else KOVA_REQUIRE(r.width_class == 1, "width_class", "width_class" + (block ? " needs the header's has_width_class" : need_present));
    if (block && header.has_line_type) PutField(out, r.line_type, 2, "line_type");
    else KOVA_REQUIRE(r.line_type == 0, "line_type", "line_type" + (block ? " needs the header's has_line_type" : need_present));
    if (block && header.has_fill_flag) PutField(out, r.filled, 1, "filled");
    else KOVA_REQUIRE(r.filled == 0, "filled", "filled" + (block ? " needs the header's has_fill_flag" : need_present));

    const std::string single = header.colour_mode == 0 ? " (a single-colour drawing codes no colours)" : "";
    // The fill colour bit exists only for a filled element in a drawing with colours, so it
    // depends on the filled bit written just before it.
    if (block && r.filled && header.colour_mode != 0) {
        PutField(out, r.has_fill_colour, 1, "has_fill_colour");
        if (r.has_fill_colour) PutColour(out, header, r.fill_colour, element.choices.fill_colour_index, "fill_colour");
    } else {
        KOVA_REQUIRE(!r.has_fill_colour, "has_fill_colour", "has_fill_colour needs filled=1" + single);
    }
    // Without a coded fill colour the record must hold the default in force, which is the carried
    // style's while one is active and the header's otherwise.
    KOVA_REQUIRE(r.has_fill_colour || r.fill_colour == fill_default, "fill_colour",
            "fill_colour " + Str(r.fill_colour) + " differs from the default " + Str(fill_default) +
                " and needs filled=1" + single);

    if (block && header.has_shadow_flag) PutField(out, r.shadow, 1, "shadow");
    else KOVA_REQUIRE(r.shadow == 0, "shadow", "shadow" + (block ? " needs the header's has_shadow_flag" : need_present));

    // The line colour is coded only when the width class is not 0. A header without
    // has_width_class still allows it, since the class then had to be 1 to get this far.
    if (block && r.width_class != 0 && header.colour_mode != 0) {
        PutField(out, r.has_colour, 1, "has_colour");
        if (r.has_colour) PutColour(out, header, r.colour, element.choices.colour_index, "colour");
    } else {
        KOVA_REQUIRE(!r.has_colour, "has_colour", "has_colour needs a style block with width_class above 0" + single);
    }
    KOVA_REQUIRE(r.has_colour || r.colour == colour_default, "colour",
            "colour " + Str(r.colour) + " differs from the default " + Str(colour_default) +
                " and needs a style block with width_class above 0" + single);
}

// The code of a relative step, or the all-ones alternative for the most negative step.
std::vector<int> StepCodes(int step, int r, bool end_tested) {
    // Step codes split at half: for r = 3, half is 4, steps 0..3 are coded as themselves, -1 as 5
    // and -2 as 6. The step -3 is coded as 4, with 7 as a second code that reads back the same.
    const int half = 1 << (r - 1);
    if (step >= 0) return {step};
    // Where the reader tests for the end of the list, the all-ones code would end it, so only half
    // remains for this step.
    if (step == -(half - 1)) return end_tested ? std::vector<int>{half} : std::vector<int>{half, Ones(r)};
    return {half - step};
}

// The coding rules of one point list, worked out once by WriteStroke so that a trial run and the
// real write follow the same ones.
struct PointListContext {
    Widths widths;
    // Later points are written as steps from the point before; the first point is absolute in
    // either case.
    bool relative_coding;
    bool grid_later;    // later points are grid positions too
    // Width in bits of a relative step, 3 or 4. It is read only when relative_coding is set.
    int r;
    int level_width;
    // The bulge level that bulge_mode 1 can leave out, writing just a flag of 0 in its place.
    int neutral;
    bool beyond_axis;
};

// One coordinate of a later point: a step code or an absolute value.
void PutLater(BitSink& out, const PointListContext& ctx, AuthoredElement& element, int i, bool is_x,
              bool end_tested) {
    const Point& p = element.points[i];
    const int value = is_x ? p.x : p.y;
    const char* const name = "points";
    const auto where = [&] { return "point " + Str(i) + (is_x ? " x" : " y"); };
    std::set<int>& alt = is_x ? element.choices.alt_step_x : element.choices.alt_step_y;
    const std::string alt_name = is_x ? "alt_step_x" : "alt_step_y";
    // Checked on the absolute position even when the point is coded as a step, since a step that
    // fits its width can still lead off the axis.
    if (ctx.grid_later) {
        const int axis = is_x ? ctx.widths.axis_x : ctx.widths.axis_y;
        KOVA_REQUIRE(ctx.beyond_axis || (value >= 0 && value <= Ones(axis) - 1), name,
                where() + " " + Str(value) + " is beyond the axis: grid positions run 0.." + Str(Ones(axis) - 1));
    }
    if (!ctx.relative_coding) {
        const int width = is_x ? ctx.widths.x : ctx.widths.y;
        if (value < 0 || value > Ones(width)) CheckFits(value, width, name, where());
        out.Put(static_cast<uint32_t>(value), width);
        // An x equal to the all-ones value would be taken for the end of the list. A y, or an x
        // that follows a written level, is not tested for the end and may hold it.
        KOVA_REQUIRE(!end_tested || value != Ones(width), name,
                where() + " " + Str(value) + " is the end code of the point list");
        return;
    }
    const int half = 1 << (ctx.r - 1);
    // The points hold absolute positions, so the step is taken from the true previous point and no
    // rounding or drift can build up along the list.
    const int step = value - (is_x ? element.points[i - 1].x : element.points[i - 1].y);
    KOVA_REQUIRE(step >= -(half - 1) && step <= half - 1, name,
            where() + ": relative step " + Str(step) + " is beyond the relative width of " + Str(ctx.r) +
                " bits (steps " + Str(-(half - 1)) + ".." + Str(half - 1) + ")");
    const std::vector<int> codes = StepCodes(step, ctx.r, end_tested);
    std::optional<int> choice;
    // Membership in the set is the author's way to ask for the all-ones code. It is refused when
    // the step has a single code, because the request could not be met.
    if (alt.count(i)) {
        KOVA_REQUIRE(codes.size() == 2, alt_name,
                alt_name + " " + Str(i) + ": only a step of " + Str(-(half - 1)) +
                    " not tested for the end of the list has a second code");
        choice = Ones(ctx.r);
    }
    const int code = Pick(out, choice, ctx.r, codes, alt_name);
    // Keeps the set in line with what was written, so that after a discovery run it lists exactly
    // the later points that use the second code on this axis.
    if (code == Ones(ctx.r) && codes.size() == 2) alt.insert(i);
    else alt.erase(i);
    out.Put(static_cast<uint32_t>(code), ctx.r);
}

void WritePointListEntries(BitSink& out, const PointListContext& ctx, AuthoredElement& element, int bulge_mode,
                           int& at);

// Writes the point list; a fault names the point it concerns.
void WritePointList(BitSink& out, const PointListContext& ctx, AuthoredElement& element, int bulge_mode) {
    // Stays -1 until the first point is reached; the entry writer moves it along by reference so
    // that its value survives the exception.
    int at = -1;
    try {
        WritePointListEntries(out, ctx, element, bulge_mode, at);
    } catch (EncodeError& error) {
        // Level i - 1 belongs to the segment that ends at point i, hence one less for bulges. The
        // exception is caught by reference and rethrown as itself, so the caller sees the index
        // set here.
        if (error.field == "points" || error.field == "bulges") error.index = error.field == "bulges" ? at - 1 : at;
        throw;
    }
}

void WritePointListEntries(BitSink& out, const PointListContext& ctx, AuthoredElement& element, int bulge_mode,
                           int& at) {
    const DrawingElement& r = element.record;
    const int n = static_cast<int>(element.points.size());
    const bool bulges = r.stroke.has_bulges;
    // Width of the x of the points after the first, and so also of the end code that stands in
    // place of such an x.
    const int later_x = ctx.relative_coding ? ctx.r : ctx.widths.x;
    ElementChoices& choices = element.choices;
    if (bulges) {
        out.Put(static_cast<uint32_t>(bulge_mode), 1);
        KOVA_REQUIRE(bulge_mode == 1 || choices.explicit_levels.empty(), "explicit_levels",
                "explicit_levels needs bulge_mode=1");
        // A list of n points has n - 1 segments, and the loop below looks up the flag of point i
        // at i - 1, so any other length would misplace flags or read past the list.
        KOVA_REQUIRE(choices.explicit_levels.empty() || static_cast<int>(choices.explicit_levels.size()) == n - 1,
                "explicit_levels", "explicit_levels needs one flag per segment (" + Str(std::max(n - 1, 0)) + ")");
    }
    // An empty list is just the end code in place of the first x. That x is always absolute, so
    // the code has the full coordinate width even for a relative stroke.
    if (n == 0) {
        out.Put(static_cast<uint32_t>(Ones(ctx.widths.x)), ctx.widths.x);
        return;
    }
    // The stated flags are copied aside because the loop rebuilds the list from the flags it
    // really writes.
    const std::vector<int> given_levels = choices.explicit_levels;
    choices.explicit_levels.clear();
    at = 0;
    PutPosition(out, element.points[0].x, ctx.widths.x, ctx.widths.axis_x, !ctx.widths.carried,
                ctx.beyond_axis, "points", "point 0 x");
    // The axis check above already excludes this value for plain grid positions; the test is
    // needed for a carried width and for elements allowed beyond the axis.
    KOVA_REQUIRE(element.points[0].x != Ones(ctx.widths.x), "points",
            "point 0 x " + Str(element.points[0].x) + " is the end code of the point list");
    PutPosition(out, element.points[0].y, ctx.widths.y, ctx.widths.axis_y, !ctx.widths.carried,
                ctx.beyond_axis, "points", "point 0 y");
    for (int i = 1; i < n; ++i) {
        at = i;
        bool explicit_level = false;
        if (bulges) {
            const int level = element.bulges[i - 1];
            CheckFits(level, ctx.level_width, "bulges");
            KOVA_REQUIRE(level != Ones(ctx.level_width), "bulges",
                    "bulge level " + Str(level) + " is the end code of the point list");
            // In bulge_mode 0 every level is written, so this stays true and the x after it is
            // never tested for the end.
            explicit_level = true;
            if (bulge_mode == 1) {
                // A level left neutral is coded by its flag alone, and its x is then tested for
                // the end of the list, so an all-ones x code needs the level written.
                const bool x_all_ones = ctx.relative_coding
                                            ? choices.alt_step_x.count(i) > 0
                                            : element.points[i].x == Ones(later_x);
                // Leaving the level out needs both conditions. With 4-bit levels the neutral level
                // is 7, and such a segment can drop it only if its x is not coded as all ones,
                // which would then end the list.
                const bool implicit_ok = level == ctx.neutral && !x_all_ones;
                std::optional<int> flag;
                if (!given_levels.empty()) flag = given_levels[i - 1];
                explicit_level = Pick(out, flag, 1, implicit_ok ? std::vector<int>{0, 1} : std::vector<int>{1},
                                      "explicit_levels");
                choices.explicit_levels.push_back(explicit_level);
                out.Put(explicit_level ? 1 : 0, 1);
            }
            if (explicit_level) out.Put(static_cast<uint32_t>(level), ctx.level_width);
        }
        // The end test moves with the coding: it falls on the level when one was written, and on x
        // when not. A y is never tested, as the reader has by then committed to the point.
        PutLater(out, ctx, element, i, true, !explicit_level);
        PutLater(out, ctx, element, i, false, false);
    }
    if (!bulges) {
        out.Put(static_cast<uint32_t>(Ones(later_x)), later_x);
    } else if (bulge_mode == 0) {
        out.Put(static_cast<uint32_t>(Ones(ctx.level_width)), ctx.level_width);
    } else {
        // In bulge_mode 1 the list can end in a level field or in an x field, each behind its
        // flag. The narrower comes first: 4-bit levels with 6-bit x values end with flag 1 and
        // four ones, while 3-bit steps end with flag 0 and three ones. Equal widths take the x
        // form.
        const bool level_shorter = ctx.level_width < later_x;
        const int end = Pick(out, choices.end_with_level, 1,
                             level_shorter ? std::vector<int>{1, 0} : std::vector<int>{0, 1}, "end_with_level");
        out.Put(static_cast<uint32_t>(end), 1);
        if (end) out.Put(static_cast<uint32_t>(Ones(ctx.level_width)), ctx.level_width);
        else out.Put(static_cast<uint32_t>(Ones(later_x)), later_x);
    }
}

// The own-scale bit of a Stroke or Shape, which only a header that allows own scales codes, and
// never under a carried style.
void WriteOwnScaleBit(BitSink& out, const DrawingHeader& header, const Widths& widths,
                      const DrawingElement& r) {
    // Callers branch on own_scale right after this, so when the bit is not coded the record must
    // hold 0 or the following fields would not match the stream.
    if (header.own_scale_allowed && !widths.carried) {
        PutField(out, r.own_scale, 1, "own_scale");
    } else {
        KOVA_REQUIRE(!r.own_scale, "own_scale",
                std::string("own_scale ") +
                    (widths.carried ? "is not available under a carried style" : "needs the header's own_scale_allowed"));
    }
}

void WriteStroke(BitSink& out, const EncodeState& state, const Widths& widths, AuthoredElement& element) {
    const DrawingHeader& header = state.header;
    DrawingElement& r = element.record;
    StrokeRecord& stroke = r.stroke;
    WriteOwnScaleBit(out, header, widths, r);
    if (r.own_scale) {
        PutField(out, r.scale_code, 3, "scale_code");
        PutField(out, stroke.relative_size_code, 1, "relative_size_code");
        // The relative bit is not coded for an own-scale stroke, so a value set in the record
        // would have nowhere to go.
        KOVA_REQUIRE(!stroke.relative, "relative", "an own-scale stroke is always relative: leave relative out");
    } else {
        KOVA_REQUIRE(r.scale_code == 0, "scale_code", "scale_code needs own_scale=1");
        PutField(out, stroke.relative, 1, "relative");
        if (stroke.relative) PutField(out, stroke.relative_size_code, 1, "relative_size_code");
        else KOVA_REQUIRE(stroke.relative_size_code == 0, "relative_size_code", "relative_size_code needs relative=1");
    }
    WriteStyleBlock(out, state, element);
    // The header or an active carried style can each switch bulges off; the has_bulges bit is then
    // absent from the stream, not written as 0.
    const bool bulges_off = header.no_bulges || (widths.carried && state.carried.no_bulges);
    if (bulges_off) {
        KOVA_REQUIRE(!stroke.has_bulges, element.bulges.empty() ? "has_bulges" : "bulges",
                std::string("bulges cannot be written while ") +
                    (header.no_bulges ? "the header's" : "the carried style's") + " no_bulges is set");
    } else {
        PutField(out, stroke.has_bulges, 1, "has_bulges");
    }
    const int n = static_cast<int>(element.points.size());
    // There is one level per segment, and an empty or single-point stroke has none; the maximum
    // keeps the empty stroke from asking for -1.
    if (stroke.has_bulges) {
        KOVA_REQUIRE(static_cast<int>(element.bulges.size()) == std::max(n - 1, 0), "bulges",
                "a stroke of " + Str(n) + " points has " + Str(std::max(n - 1, 0)) + " bulge levels");
    } else {
        KOVA_REQUIRE(element.bulges.empty(), "bulges", "bulges needs has_bulges=1");
        KOVA_REQUIRE(!element.choices.bulge_mode && element.choices.explicit_levels.empty() &&
                    !element.choices.end_with_level,
                "bulge_mode", "bulge codings need has_bulges=1");
    }

    PointListContext ctx{};
    ctx.widths = widths;
    // An own-scale stroke counts as relative here even though its relative field is 0.
    ctx.relative_coding = r.own_scale || stroke.relative;
    // Later points of an own-scale stroke are not grid positions, so just the first one is held to
    // the axis.
    ctx.grid_later = !widths.carried && !r.own_scale;
    ctx.r = stroke.relative_size_code + 3;
    ctx.level_width = 4 + header.wide_bulges;
    // The middle level: 7 of 0..15 with 4-bit levels, 15 of 0..31 with wide ones.
    ctx.neutral = (1 << (ctx.level_width - 1)) - 1;
    ctx.beyond_axis = element.beyond_axis;

    int bulge_mode = 0;
    if (stroke.has_bulges) {
        std::optional<int>& mode = element.choices.bulge_mode;
        // The trial is skipped when the author chose a mode and when an original stream is
        // attached, since the bits of the original then decide.
        if (!out.original && !mode) {
            // The shorter of the two codings; a coding that cannot express the list loses.
            int64_t best = -1;
            for (int candidate = 0; candidate < 2; ++candidate) {
                BitSink trial;
                // The trial works on a copy because writing records choices in the element, and
                // those of the losing mode must not leak into the real write.
                AuthoredElement copy = element;
                try {
                    WritePointList(trial, ctx, copy, candidate);
                } catch (const EncodeError&) {
                    // Stated explicit_levels rule out mode 0, for example. If both modes fail,
                    // mode stays unset and the real write below raises the error for the user to
                    // see.
                    continue;
                }
                // The strict comparison keeps mode 0 when both codings are equally long.
                if (best < 0 || trial.bits < best) {
                    best = trial.bits;
                    mode = candidate;
                }
            }
        }
        // Decides the mode only; WritePointListEntries writes its bit. Nothing may be written
        // between the two, as Pick compares the original at the current position.
        bulge_mode = Pick(out, mode, 1, mode ? std::vector<int>{*mode} : std::vector<int>{0, 1}, "bulge_mode");
    }
    WritePointList(out, ctx, element, bulge_mode);
    // The record is brought in line with the list of points, which is what was really written.
    stroke.point_count = n;
}

void WriteShape(BitSink& out, const EncodeState& state, const Widths& widths, AuthoredElement& element) {
    const DrawingHeader& header = state.header;
    DrawingElement& r = element.record;
    ShapeRecord& shape = r.shape;
    WriteOwnScaleBit(out, header, widths, r);
    if (r.own_scale) {
        PutField(out, r.scale_code, 3, "scale_code");
        PutField(out, shape.shape_size_code, 1, "shape_size_code");
    } else {
        KOVA_REQUIRE(r.scale_code == 0, "scale_code", "scale_code needs own_scale=1");
        KOVA_REQUIRE(shape.shape_size_code == 0, "shape_size_code", "shape_size_code needs own_scale=1");
    }
    WriteStyleBlock(out, state, element);
    PutField(out, static_cast<int>(shape.shape_type), 3, "shape_type");
    const bool grid = !widths.carried;
    PutPosition(out, shape.x, widths.x, widths.axis_x, grid, element.beyond_axis, "x");
    PutPosition(out, shape.y, widths.y, widths.axis_y, grid, element.beyond_axis, "y");

    int a = widths.x;
    int b = widths.y;
    // Shapes with a single size take its width from the x axis in a portrait drawing and from the
    // y axis otherwise. Under a carried style both are equal and the choice has no effect.
    int s = header.portrait ? widths.x : widths.y;
    // An own scale replaces all the size widths with 3 or 4 bits, while the position above keeps
    // the coordinate widths.
    if (r.own_scale) a = b = s = shape.shape_size_code + 3;
    switch (shape.shape_type) {
        case ShapeType::Circle:
            PutField(out, shape.diameter, s, "diameter");
            break;
        case ShapeType::Ellipse:
            PutField(out, shape.width, a, "width");
            PutField(out, shape.height, b, "height");
            PutField(out, shape.rotation, 5, "rotation");
            break;
        case ShapeType::Square:
            PutField(out, shape.rounded, 1, "rounded");
            PutField(out, shape.side, s, "side");
            PutField(out, shape.rotation, 5, "rotation");
            break;
        case ShapeType::Rectangle:
            PutField(out, shape.rounded, 1, "rounded");
            PutField(out, shape.width, a, "width");
            PutField(out, shape.height, b, "height");
            PutField(out, shape.rotation, 5, "rotation");
            break;
        case ShapeType::Polygon:
            PutField(out, shape.sides_code, 3, "sides_code");
            PutField(out, shape.size, s, "size");
            break;
        case ShapeType::Star:
            PutField(out, shape.sides_code, 3, "sides_code");
            PutField(out, shape.point_angle_code, 2, "point_angle_code");
            PutField(out, shape.size, s, "size");
            break;
        case ShapeType::Dot:
            break;
        case ShapeType::Grid:
            PutField(out, shape.width, a, "width");
            PutField(out, shape.height, b, "height");
            PutField(out, shape.rows, 4, "rows");
            PutField(out, shape.columns, 4, "columns");
            break;
    }
}

void WriteInstance(BitSink& out, const Widths& widths, const AuthoredElement& element) {
    const InstanceRecord& in = element.record.instance;
    PutField(out, in.target, 8, "target");
    PutPosition(out, in.x, widths.x, widths.axis_x, !widths.carried, element.beyond_axis, "x");
    PutPosition(out, in.y, widths.y, widths.axis_y, !widths.carried, element.beyond_axis, "y");
    PutField(out, in.has_transform, 1, "has_transform");
    if (!in.has_transform) {
        // Refusing these flags here is what lets the later tests look at the flags alone: once
        // past this point, repeated implies has_transform.
        KOVA_REQUIRE(!in.rotated && !in.scaled && !in.mirrored && !in.repeated, "has_transform",
                "has_transform=0 leaves out rotation, scaling, mirroring and repeats");
    }
    // The macro tests ok before it builds the message, so these checks cost no string work when
    // they pass. They stand outside the has_transform blocks in order to run for plain instances
    // as well.
    const auto needs = [](bool ok, const char* field, const char* flag) {
        KOVA_REQUIRE(ok, field, std::string(field) + " needs " + flag + "=1");
    };
    if (in.has_transform) {
        PutField(out, in.rotated, 1, "rotated");
        if (in.rotated) PutField(out, in.rotation, 5, "rotation");
    }
    needs(in.rotated || in.rotation == 0, "rotation", "rotated");
    if (in.has_transform) {
        PutField(out, in.scaled, 1, "scaled");
        if (in.scaled) {
            // The flag for a second scale comes before both values, so the reader knows how many
            // follow.
            PutField(out, in.separate_scale_y, 1, "separate_scale_y");
            PutField(out, in.scale_x, 4, "scale_x");
            if (in.separate_scale_y) PutField(out, in.scale_y, 4, "scale_y");
        }
    }
    needs(in.scaled || (in.scale_x == 0 && !in.separate_scale_y), "scale_x", "scaled");
    needs(in.separate_scale_y || in.scale_y == 0, "scale_y", "separate_scale_y");
    if (in.has_transform) {
        PutField(out, in.mirrored, 1, "mirrored");
        PutField(out, in.repeated, 1, "repeated");
    }
    if (in.repeated) {
        PutField(out, in.repeat_x, 4, "repeat_x");
        // A step is coded only for an axis that repeats. With repeat_x = 0 and repeat_y = 3 the
        // stream holds repeat_x, repeat_y and step_y, and step_x must be 0.
        if (in.repeat_x) PutField(out, in.step_x, widths.x, "step_x");
        PutField(out, in.repeat_y, 4, "repeat_y");
        if (in.repeat_y) PutField(out, in.step_y, widths.y, "step_y");
    }
    needs(in.repeated || in.repeat_x == 0, "repeat_x", "repeated");
    needs(in.repeated || in.repeat_y == 0, "repeat_y", "repeated");
    KOVA_REQUIRE(in.repeat_x || in.step_x == 0, "step_x", "step_x needs repeat_x above 0");
    KOVA_REQUIRE(in.repeat_y || in.step_y == 0, "step_y", "step_y needs repeat_y above 0");
}

void WriteStyle(BitSink& out, const EncodeState& state, const Widths& widths, AuthoredElement& element) {
    const DrawingHeader& header = state.header;
    const StyleRecord& style = element.record.style;
    ElementChoices& choices = element.choices;
    PutField(out, style.scale_code, 3, "scale_code");
    PutField(out, style.size_code, 2, "size_code");
    PutField(out, style.strokes_only, 1, "strokes_only");
    PutField(out, style.no_bulges, 1, "no_bulges");
    PutField(out, style.has_colours, 1, "has_colours");
    if (style.has_colours) {
        // A colour whose presence bit is 0 stands for colour 0 here, not for the header's default;
        // the defaults apply only when has_colours itself is 0.
        PutOptionalColour(out, header, style.colour, 0, choices.colour_present, choices.colour_index, "colour");
        PutOptionalColour(out, header, style.fill_colour, 0, choices.fill_colour_present,
                          choices.fill_colour_index, "fill_colour");
    } else {
        KOVA_REQUIRE(style.colour == header.default_colour, "colour",
                "colour " + Str(style.colour) + " needs has_colours=1 (without it a Style takes the header's " +
                    "default_colour " + Str(header.default_colour) + ")");
        KOVA_REQUIRE(style.fill_colour == header.default_fill_colour, "fill_colour",
                "fill_colour " + Str(style.fill_colour) + " needs has_colours=1 (without it a Style takes the " +
                    "header's default_fill_colour " + Str(header.default_fill_colour) + ")");
        KOVA_REQUIRE(!choices.colour_present && !choices.fill_colour_present, "colour_present",
                "colour presence bits need has_colours=1");
    }
    // The origin is always a grid position, even when it is read with a carried width.
    PutPosition(out, style.origin_x, widths.x, widths.axis_x, true, element.beyond_axis, "origin_x");
    PutPosition(out, style.origin_y, widths.y, widths.axis_y, true, element.beyond_axis, "origin_y");
    // WriteElement turns this into the number of following elements that the style covers, at most
    // 255.
    PutField(out, style.count, 8, "count");
}

void WriteAnimation(BitSink& out, const Widths& widths, const AuthoredElement& element) {
    const AnimationRecord& a = element.record.animation;
    const auto needs = [](bool ok, const char* field, const char* flag) {
        KOVA_REQUIRE(ok, field, std::string(field) + " needs " + flag + "=1");
    };
    PutField(out, a.timed, 1, "timed");
    if (a.timed) {
        PutField(out, a.start_quarter, 2, "start_quarter");
        PutField(out, a.duration_code, 2, "duration_code");
    }
    needs(a.timed || a.start_quarter == 0, "start_quarter", "timed");
    needs(a.timed || a.duration_code == 0, "duration_code", "timed");
    PutField(out, a.rotating, 1, "rotating");
    if (a.rotating) {
        PutField(out, a.reversed, 1, "reversed");
        PutField(out, a.pivoted, 1, "pivoted");
        if (a.pivoted) {
            PutPosition(out, a.pivot_x, widths.x, widths.axis_x, !widths.carried, element.beyond_axis, "pivot_x");
            PutPosition(out, a.pivot_y, widths.y, widths.axis_y, !widths.carried, element.beyond_axis, "pivot_y");
        }
    }
    // The error names whichever of the two fields is set, so that it points at something the
    // author wrote; the checks for pivot, scaling and moving below do the same.
    needs(a.rotating || (!a.reversed && !a.pivoted), a.reversed ? "reversed" : "pivoted", "rotating");
    needs(a.pivoted || (a.pivot_x == 0 && a.pivot_y == 0), a.pivot_x ? "pivot_x" : "pivot_y", "pivoted");
    PutField(out, a.scaling, 1, "scaling");
    if (a.scaling) {
        PutField(out, a.scale_mode, 2, "scale_mode");
        PutField(out, a.scale_start, 4, "scale_start");
    }
    needs(a.scaling || (a.scale_mode == 0 && a.scale_start == 0), a.scale_mode ? "scale_mode" : "scale_start",
          "scaling");
    PutField(out, a.moving, 1, "moving");
    if (a.moving) {
        PutField(out, a.move_mode, 2, "move_mode");
        PutPosition(out, a.target_x, widths.x, widths.axis_x, !widths.carried, element.beyond_axis, "target_x");
        PutPosition(out, a.target_y, widths.y, widths.axis_y, !widths.carried, element.beyond_axis, "target_y");
    }
    needs(a.moving || (a.move_mode == 0 && a.target_x == 0 && a.target_y == 0),
          a.move_mode ? "move_mode" : a.target_x ? "target_x" : "target_y", "moving");
}

}  // namespace

// Appends the low width bits, highest first, and drops any bits above them, so callers check the
// range before. Putting 5 in 3 bits into an empty sink gives the byte 0xA0.
void BitSink::Put(uint32_t value, int width) {
    for (int i = width - 1; i >= 0; --i) {
        // A new byte starts as zero, so only ones need setting and the unused tail of the last
        // byte stays zero.
        if (bits % 8 == 0) bytes.push_back(0);
        if ((value >> i) & 1) bytes.back() |= static_cast<uint8_t>(0x80 >> (bits % 8));
        ++bits;
    }
}

// WriteStyleBlock compares uncoded colours with these values, so they must be taken before the
// current element uses up its turn of the carried style.
void DefaultColours(const EncodeState& state, uint8_t& colour, uint8_t& fill_colour) {
    if (state.carried_count > 0) {
        colour = state.carried.colour;
        fill_colour = state.carried.fill_colour;
    } else {
        colour = state.header.default_colour;
        fill_colour = state.header.default_fill_colour;
    }
}

// The inverse of StepCodes. For r = 4, code 7 is 7, code 8 is -7, code 9 is -1 and code 15 is -7
// again, so two codes share the most negative step.
int RelativeStep(int code, int r) {
    const int half = 1 << (r - 1);
    if (code < half) return code;
    if (code == half) return -(half - 1);
    return -(code - half);
}

// Returns a copy in which the step codes of a relative stroke are resolved; the record keeps its
// codes. With 3-bit steps the x values 10, 2, 5 become 10, 12, 11.
std::vector<Point> PointPositions(const DrawingElement& element) {
    const StrokeRecord& stroke = element.stroke;
    std::vector<Point> points(stroke.points, stroke.points + stroke.point_count);
    if (element.own_scale || stroke.relative) {
        const int r = stroke.relative_size_code + 3;
        // The order matters: each point adds its step to the one before, which must already be
        // absolute. An empty or single-point list passes through unchanged.
        for (size_t i = 1; i < points.size(); ++i) {
            points[i].x = static_cast<int16_t>(points[i - 1].x + RelativeStep(points[i].x, r));
            points[i].y = static_cast<int16_t>(points[i - 1].y + RelativeStep(points[i].y, r));
        }
    }
    return points;
}

// Writes the header in stream order, keeping the rule that an omitted group must hold its default
// values. The colour mode comes first because it decides whether a palette bit follows and how the
// default colours are coded.
void WriteHeader(BitSink& out, const DrawingHeader& h, HeaderChoices& choices) {
    PutField(out, h.colour_mode, 2, "colour_mode");
    const bool palette_mode = h.colour_mode == 0 || h.colour_mode == 2;
    if (palette_mode) PutField(out, h.has_palette, 1, "has_palette");
    else KOVA_REQUIRE(!h.has_palette, "has_palette", "has_palette: colour modes 1 and 3 carry no palette");
    // A palette has four entries in mode 2 and one in mode 0. The remaining entries are not
    // written, so the loop below insists that they are 0.
    const int entries = h.has_palette ? (h.colour_mode == 2 ? 4 : 1) : 0;
    for (int i = 0; i < 4; ++i) {
        if (i < entries) {
            PutField(out, h.palette[i], 6, "palette");
        } else {
            KOVA_REQUIRE(h.palette[i] == 0, "palette",
                    "palette entry " + Str(i) + " is not written: " +
                        (h.has_palette ? "colour mode 0 carries one entry" : "the palette needs has_palette=1"));
        }
    }
    // These values are what a missing layout block stands for. Note that the aspect code defaults
    // to 1, so a header with code 0 must write the block.
    const bool layout_default = !h.portrait && h.aspect_code == 1 && !h.wide_bulges && !h.layout_spare;
    const int layout = Pick(out, choices.layout_present, 1,
                            layout_default ? std::vector<int>{0, 1} : std::vector<int>{1}, "layout_present");
    out.Put(static_cast<uint32_t>(layout), 1);
    if (layout) {
        PutField(out, h.portrait, 1, "portrait");
        PutField(out, h.aspect_code, 2, "aspect_code");
        PutField(out, h.wide_bulges, 1, "wide_bulges");
        PutField(out, h.layout_spare, 2, "layout_spare");
    }
    PutOptionalColour(out, h, h.default_colour, 0, choices.default_colour_present, choices.default_colour_index,
                      "default_colour");
    PutOptionalColour(out, h, h.default_fill_colour, 0, choices.default_fill_colour_present,
                      choices.default_fill_colour_index, "default_fill_colour");
    // A missing background stands for 63, unlike the other header colours, where absence means 0.
    // It is written as a plain 6-bit value whatever the colour mode.
    const int background = Pick(out, choices.background_present, 1,
                                h.background_colour == 63 ? std::vector<int>{0, 1} : std::vector<int>{1},
                                "background_present");
    out.Put(static_cast<uint32_t>(background), 1);
    if (background) PutField(out, h.background_colour, 6, "background_colour");
    PutAxis(out, h.axis_x, "axis_x");
    PutAxis(out, h.axis_y, "axis_y");
    PutField(out, h.own_scale_allowed, 1, "own_scale_allowed");
    PutField(out, h.stream_spare, 1, "stream_spare");
    PutField(out, h.strokes_only, 1, "strokes_only");
    PutField(out, h.no_bulges, 1, "no_bulges");
    PutField(out, h.has_width_class, 1, "has_width_class");
    PutField(out, h.has_line_type, 1, "has_line_type");
    PutField(out, h.has_fill_flag, 1, "has_fill_flag");
    PutField(out, h.has_shadow_flag, 1, "has_shadow_flag");
}

// Writes one element and moves the state on for the next. Record fields and choices may be updated
// to show what was coded. An EncodeError can leave the sink and the state partly advanced, so
// neither can be used to carry on after a failure.
void WriteElement(BitSink& out, EncodeState& state, AuthoredElement& element) {
    const Widths widths = WidthsOf(state);
    DrawingElement& r = element.record;
    const bool drawable = r.kind == ElementKind::Stroke || r.kind == ElementKind::Shape;
    // Fields that only strokes and shapes can code must be zero on other kinds, where there are no
    // bits to hold them.
    KOVA_REQUIRE(drawable || (!r.own_scale && !r.scale_code && !r.style_present && !r.has_colour &&
                         !r.has_fill_colour && !r.colour && !r.width_class && !r.line_type && !r.filled &&
                         !r.shadow && !r.fill_colour),
            "", std::string("a ") + KindName(r.kind) + " has no style block or own scale");
    WriteKind(out, state, widths, r.kind);

    // The arena fills from both ends: records come down from the top and stroke points go up from
    // the bottom. It is full when the two would cross; meeting exactly is allowed.
    KOVA_REQUIRE(state.arena_top - kArenaRecordBytes >= state.arena_bottom, "",
            "the element arena of 4096 bytes is full: no room for this record");
    state.arena_top -= kArenaRecordBytes;
    switch (r.kind) {
        case ElementKind::Stroke: {
            WriteStroke(out, state, widths, element);
            const int n = static_cast<int>(element.points.size());
            // Each point takes 4 bytes, and a stroke with bulges adds one byte per point rounded
            // up to an even number. Three points with bulges need 12 + 4 = 16 bytes.
            const int need = 4 * n + (r.stroke.has_bulges ? (n + 1) / 2 * 2 : 0);
            // The record's own 28 bytes are already off arena_top here, so the points must fit in
            // what is left beneath it.
            KOVA_REQUIRE(state.arena_bottom + need <= state.arena_top, "points",
                    "the element arena of 4096 bytes is full: no room for this stroke's " + Str(n) + " points");
            state.arena_bottom += need;
            break;
        }
        case ElementKind::Shape:
            WriteShape(out, state, widths, element);
            break;
        case ElementKind::Instance:
            WriteInstance(out, widths, element);
            break;
        case ElementKind::Style:
            WriteStyle(out, state, widths, element);
            break;
        case ElementKind::Group:
        case ElementKind::MaskedGroup:
            PutField(out, r.group.count, 8, "count");
            break;
        case ElementKind::Animation:
            WriteAnimation(out, widths, element);
            break;
    }
    // A Style takes over at once, even inside the run of an earlier one, whose remaining count is
    // dropped. A count of 0 leaves no carried style active. The Style itself does not use up a
    // turn.
    if (r.kind == ElementKind::Style) {
        state.carried = r.style;
        state.carried_count = r.style.count;
    } else if (widths.carried) {
        // Every other kind, groups included, uses one turn. After a Style with count 2, the next
        // two elements are written with its widths and the third is back to the grid widths.
        --state.carried_count;
    }
}

}  // namespace kova::tool
