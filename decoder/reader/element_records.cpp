/*
 * Parses one element record from the bit stream into a DrawingElement that must come in cleared.
 * ReadElement first fixes the coordinate widths, from the carried style while one is active and
 * otherwise from the header, then reads the kind and passes control to that kind's reader. The
 * stream does not mark where fields begin, so a reader that takes one bit more or less than the
 * flags call for shifts everything after it. A stroke's points and levels go to the arena in the
 * decoder state, and running out of room there is the failure reported here.
 */
#include "reader/element_records.h"

#include "reader/decode_arena.h"
#include "reader/header.h"

namespace kova {
namespace {

// Kinds 0 to 2 take two bits; 3 announces two more, so the bits 11 10 give 3 + 2 = 5. Where only
// strokes are allowed the kind takes no bits at all.
ElementKind ReadKind(const uint8_t* data, BitCursor& cursor, const DrawingHeader& header,
                     const RecordWidths& widths) {
    if (header.strokes_only || (widths.carried && widths.state->carried.style.strokes_only)) {
        return ElementKind::Stroke;
    }
    int k = ReadBits(data, cursor, 2);
    if (k == 3) k = 3 + ReadBits(data, cursor, 2);
    return static_cast<ElementKind>(k);
}

// All ones marks the end of a point list, 31 in a 5-bit field. ReadBits also returns all ones past
// the end of the data, so a truncated list still ends.
bool AllOnes(int value, int width) { return value == (1 << width) - 1; }

// Reads a stroke's point list, plain or with bulge levels, into the arena. Returns false when it
// does not fit.
bool ReadPointList(const uint8_t* data, BitCursor& at, const DrawingHeader& header,
                   const RecordWidths& widths, DrawingElement& element) {
    // Read through a local cursor, which stays in registers: the stores of the points and the
    // record's fields cannot reach it.
    BitCursor cursor = at;
    StrokeRecord& stroke = element.stroke;
    // An own scale implies relative coding. Only points after the first use the short fields, 3 or
    // 4 bits wide; their values are stored as read, not added up here.
    const bool relative_coding = element.own_scale || stroke.relative;
    const int r = stroke.relative_size_code + 3;
    const int later_x = relative_coding ? r : widths.x;
    const int later_y = relative_coding ? r : widths.y;
    const int level_width = 4 + header.wide_bulges;
    // The level stored for a point that brings none: 7 with 4-bit levels, 15 with 5-bit ones. It
    // is the middle of the usable range, as all ones ends the list.
    const uint8_t neutral = static_cast<uint8_t>((1 << (level_width - 1)) - 1);

    int count = 0;
    int levels = 0;
    bool fits = true;
    // The count goes up even when the arena refuses the slot, so parsing runs on to the end marker
    // and leaves the cursor after the whole list; fits remembers the refusal.
    auto store_point = [&](int x, int y) {
        Point* slot = ArenaPointSlot(widths.state->arena, count);
        if (slot) *slot = Point{static_cast<int16_t>(x), static_cast<int16_t>(y)};
        else fits = false;
        ++count;
    };
    auto store_level = [&](uint8_t level) {
        uint8_t* slot = ArenaLevelSlot(widths.state->arena, levels);
        if (slot) *slot = level;
        else fits = false;
        ++levels;
    };

    // Must come before the first store, as it resets the arena's staged counts.
    stroke.points = ArenaPointsStart(widths.state->arena);
    const int bulge_mode = stroke.has_bulges ? ReadBit(data, cursor) : 0;

    const int first_x = ReadBits(data, cursor, widths.x);
    // An all-ones first x means an empty stroke, with no y after it. The first point never has a
    // level, so a list with bulges holds one level fewer than points.
    if (!AllOnes(first_x, widths.x)) {
        store_point(first_x, ReadBits(data, cursor, widths.y));
        for (;;) {
            if (!stroke.has_bulges) {
                const int x = ReadBits(data, cursor, later_x);
                if (AllOnes(x, later_x)) break;
                store_point(x, ReadBits(data, cursor, later_y));
                continue;
            }
            // With bulges a level may stand before the point; after a level the x field is
            // never an end marker.
            const bool explicit_level = bulge_mode == 0 || ReadBit(data, cursor);
            if (explicit_level) {
                const int level = ReadBits(data, cursor, level_width);
                if (AllOnes(level, level_width)) break;
                const int x = ReadBits(data, cursor, later_x);
                store_level(static_cast<uint8_t>(level));
                store_point(x, ReadBits(data, cursor, later_y));
            } else {
                const int x = ReadBits(data, cursor, later_x);
                if (AllOnes(x, later_x)) break;
                store_level(neutral);
                store_point(x, ReadBits(data, cursor, later_y));
            }
        }
    }

    at = cursor;
    stroke.point_count = count;
    // Asked before the commit, which moves arena_bottom past this stroke and zeroes the staged
    // counts; afterwards the same call would point behind the stroke. The commit moves the levels
    // to this address.
    stroke.bulges = stroke.has_bulges ? ArenaLevelsStart(widths.state->arena) : nullptr;
    return fits && ArenaCommitStroke(widths.state->arena, count, stroke.has_bulges != 0);
}

}  // namespace

// Taken once before the record is read. A carried size_code of 2 gives 5 bits on both axes;
// without a carried style the axes may differ.
RecordWidths WidthsAtRecordStart(DecoderState& state, const DrawingHeader& header) {
    const CarriedStyle& carried = state.carried;
    if (carried.carried_count > 0) {
        const int c = carried.style.size_code + 3;
        return {true, c, c, &state};
    }
    return {false, header.axis_x.grid_bits_code + 4, header.axis_y.grid_bits_code + 4, &state};
}

// Every field gets its default first, so each early return leaves a complete style: width class 1,
// no fill, no shadow, and the carried or the header's colours.
void ReadStyleBlock(const uint8_t* data, BitCursor& cursor, const DrawingHeader& header,
                    const RecordWidths& widths, DrawingElement& element) {
    element.width_class = 1;
    element.line_type = 0;
    element.filled = 0;
    element.shadow = 0;
    element.style_present = element.has_colour = element.has_fill_colour = 0;
    if (widths.carried) {
        element.colour = widths.state->carried.style.colour;
        element.fill_colour = widths.state->carried.style.fill_colour;
    } else {
        element.colour = header.default_colour;
        element.fill_colour = header.default_fill_colour;
    }
    // With none of these four flags the stream has no presence bit either, so a colour mode alone
    // does not let an element bring its own colours.
    if (!header.has_width_class && !header.has_line_type && !header.has_fill_flag &&
        !header.has_shadow_flag) {
        return;
    }
    element.style_present = ReadBit(data, cursor);
    if (!element.style_present) return;
    if (header.has_width_class) element.width_class = ReadBits(data, cursor, 2);
    if (header.has_line_type) element.line_type = ReadBits(data, cursor, 2);
    if (header.has_fill_flag) element.filled = ReadBit(data, cursor);
    if (element.filled && header.colour_mode != 0) {
        element.has_fill_colour = ReadBit(data, cursor);
        if (element.has_fill_colour) element.fill_colour = ReadColour(data, cursor, header);
    }
    if (header.has_shadow_flag) element.shadow = ReadBit(data, cursor);
    // Only an element with a visible outline carries a stroke colour.
    if (element.width_class != 0 && header.colour_mode != 0) {
        // Without has_width_class the class is still the default 1, so this bit is present. A
        // class of 0 skips it and keeps the default colour.
        element.has_colour = ReadBit(data, cursor);
        if (element.has_colour) element.colour = ReadColour(data, cursor, header);
    }
}

int ReadStrokeRecord(const uint8_t* data, BitCursor& cursor, const DrawingHeader& header,
                     const RecordWidths& widths, DrawingElement& element) {
    StrokeRecord& stroke = element.stroke;
    // When this bit is absent, own_scale keeps the value it came in with, which is why the record
    // must be cleared beforehand. The same holds for relative_size_code, whose 0 means 3-bit
    // offsets.
    if (header.own_scale_allowed && !widths.carried) element.own_scale = ReadBit(data, cursor);
    if (element.own_scale) {
        element.scale_code = ReadBits(data, cursor, 3);
        stroke.relative_size_code = ReadBit(data, cursor);
    } else {
        stroke.relative = ReadBit(data, cursor);
        if (stroke.relative) stroke.relative_size_code = ReadBit(data, cursor);
    }
    ReadStyleBlock(data, cursor, header, widths, element);
    const bool bulges_off = header.no_bulges || (widths.carried && widths.state->carried.style.no_bulges);
    stroke.has_bulges = bulges_off ? 0 : ReadBit(data, cursor);
    return ReadPointList(data, cursor, header, widths, element) ? 0 : -1;
}

void ReadShapeRecord(const uint8_t* data, BitCursor& cursor, const DrawingHeader& header,
                     const RecordWidths& widths, DrawingElement& element) {
    ShapeRecord& shape = element.shape;
    if (header.own_scale_allowed && !widths.carried) {
        element.own_scale = ReadBit(data, cursor);
        if (element.own_scale) {
            element.scale_code = ReadBits(data, cursor, 3);
            shape.shape_size_code = ReadBit(data, cursor);
        }
    }
    ReadStyleBlock(data, cursor, header, widths, element);
    shape.shape_type = static_cast<ShapeType>(ReadBits(data, cursor, 3));
    // An own-scale shape still places its centre on the grid.
    shape.x = ReadBits(data, cursor, widths.x);
    shape.y = ReadBits(data, cursor, widths.y);

    int a = widths.x;
    int b = widths.y;
    int s = header.portrait ? widths.x : widths.y;  // the drawing's shorter axis
    // An own scale replaces all three size widths: shape_size_code 1 makes them 4 bits, for sizes
    // 0 to 15. The centre above was already read at grid width.
    if (!widths.carried && element.own_scale) a = b = s = shape.shape_size_code + 3;

    switch (shape.shape_type) {
        case ShapeType::Circle:
            shape.diameter = ReadBits(data, cursor, s);
            break;
        case ShapeType::Ellipse:
            shape.width = ReadBits(data, cursor, a);
            shape.height = ReadBits(data, cursor, b);
            shape.rotation = ReadBits(data, cursor, 5);
            break;
        case ShapeType::Square:
            shape.rounded = ReadBit(data, cursor);
            shape.side = ReadBits(data, cursor, s);
            shape.rotation = ReadBits(data, cursor, 5);
            break;
        case ShapeType::Rectangle:
            shape.rounded = ReadBit(data, cursor);
            shape.width = ReadBits(data, cursor, a);
            shape.height = ReadBits(data, cursor, b);
            shape.rotation = ReadBits(data, cursor, 5);
            break;
        case ShapeType::Polygon:
            shape.sides_code = ReadBits(data, cursor, 3);
            shape.size = ReadBits(data, cursor, s);
            break;
        case ShapeType::Star:
            shape.sides_code = ReadBits(data, cursor, 3);
            shape.point_angle_code = ReadBits(data, cursor, 2);
            shape.size = ReadBits(data, cursor, s);
            break;
        case ShapeType::Dot:
            break;
        case ShapeType::Grid:
            shape.width = ReadBits(data, cursor, a);
            shape.height = ReadBits(data, cursor, b);
            shape.rows = ReadBits(data, cursor, 4);
            shape.columns = ReadBits(data, cursor, 4);
            break;
    }
}

// Returns 0, or -1 when a stroke's lists do not fit the arena; the other kinds always give 0.
int ReadElement(DecoderState& state, const uint8_t* data, BitCursor& cursor,
                const DrawingHeader& header, DrawingElement& element) {
    const RecordWidths widths = WidthsAtRecordStart(state, header);
    element.kind = ReadKind(data, cursor, header, widths);
    int result = 0;
    switch (element.kind) {
        case ElementKind::Stroke:
            result = ReadStrokeRecord(data, cursor, header, widths, element);
            break;
        case ElementKind::Shape:
            ReadShapeRecord(data, cursor, header, widths, element);
            break;
        case ElementKind::Instance:
            ReadInstanceRecord(data, cursor, widths, element);
            break;
        case ElementKind::Style:
            ReadStyleRecord(data, cursor, header, widths, element);
            break;
        case ElementKind::Group:
        case ElementKind::MaskedGroup:
            ReadGroupRecord(data, cursor, element);
            break;
        case ElementKind::Animation:
            ReadAnimationRecord(data, cursor, widths, element);
            break;
    }
    // With a count of 2 the next two elements other than Styles inherit the style, and the one
    // after them reads with the header's widths again. Testing the widths from the record's start
    // keeps a count of 0 from going negative. A stroke that failed is counted too.
    if (widths.carried && element.kind != ElementKind::Style) --widths.state->carried.carried_count;
    return result;
}

}  // namespace kova
