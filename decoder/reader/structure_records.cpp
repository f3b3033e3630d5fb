// Readers of the structural records: Instance, Style, Group, MaskedGroup and Animation.
#include "reader/element_records.h"
#include "reader/header.h"

namespace kova {

// The reads follow the bit order of the stream, so they can't be reordered. A field behind a clear
// presence bit takes no bits and keeps the zero of the cleared element.
void ReadInstanceRecord(const uint8_t* data, BitCursor& cursor, const RecordWidths& widths,
                        DrawingElement& element) {
    InstanceRecord& instance = element.instance;
    instance.target = ReadByte(data, cursor);
    instance.x = ReadBits(data, cursor, widths.x);
    instance.y = ReadBits(data, cursor, widths.y);
    instance.has_transform = ReadBit(data, cursor);
    // A clear bit ends the record here; the next bit already belongs to the next record.
    if (!instance.has_transform) return;
    instance.rotated = ReadBit(data, cursor);
    if (instance.rotated) instance.rotation = ReadBits(data, cursor, 5);
    instance.scaled = ReadBit(data, cursor);
    if (instance.scaled) {
        // This flag comes before scale_x, although it governs scale_y. When it is clear, scale_y
        // stays 0 and the flag alone tells that no second scale was coded.
        instance.separate_scale_y = ReadBit(data, cursor);
        instance.scale_x = ReadBits(data, cursor, 4);
        if (instance.separate_scale_y) instance.scale_y = ReadBits(data, cursor, 4);
    }
    instance.mirrored = ReadBit(data, cursor);
    instance.repeated = ReadBit(data, cursor);
    if (instance.repeated) {
        instance.repeat_x = ReadBits(data, cursor, 4);
        // A step is in the stream only for a nonzero repeat. With repeat_x 0 and repeat_y 3 the
        // reads are 4 bits, 4 bits, then widths.y bits for step_y.
        if (instance.repeat_x != 0) instance.step_x = ReadBits(data, cursor, widths.x);
        instance.repeat_y = ReadBits(data, cursor, 4);
        if (instance.repeat_y != 0) instance.step_y = ReadBits(data, cursor, widths.y);
    }
}

void ReadStyleRecord(const uint8_t* data, BitCursor& cursor, const DrawingHeader& header,
                     const RecordWidths& widths, DrawingElement& element) {
    StyleRecord& style = element.style;
    style.scale_code = ReadBits(data, cursor, 3);
    style.size_code = ReadBits(data, cursor, 2);
    style.strokes_only = ReadBit(data, cursor);
    style.no_bulges = ReadBit(data, cursor);
    style.has_colours = ReadBit(data, cursor);
    if (style.has_colours) {
        ReadColourPair(data, cursor, header, style.colour, style.fill_colour);
    } else {
        // No colour bits are coded in this case. The drawing's defaults are stored, so the copy
        // carried below is complete without the header.
        style.colour = header.default_colour;
        style.fill_colour = header.default_fill_colour;
    }
    // While an earlier carried style is active the origin is read with its width.
    style.origin_x = ReadBits(data, cursor, widths.x);
    style.origin_y = ReadBits(data, cursor, widths.y);
    style.count = ReadByte(data, cursor);

    // The carried style is replaced only after the whole record is read. The widths were fixed
    // when the record started, so the new style can affect only the records after this one. A
    // count of 0 puts carried_count back to the value ParseDrawing starts with.
    CarriedStyle& carried = widths.state->carried;
    carried.style = style;
    carried.carried_count = style.count;
}

// The record holds a count and no coordinates, so it needs no widths.
void ReadGroupRecord(const uint8_t* data, BitCursor& cursor, DrawingElement& element) {
    element.group.count = ReadByte(data, cursor);
}

// Four independent parts, each behind its own presence bit: an animation with none of them takes 4
// bits.
void ReadAnimationRecord(const uint8_t* data, BitCursor& cursor, const RecordWidths& widths,
                         DrawingElement& element) {
    AnimationRecord& animation = element.animation;
    animation.timed = ReadBit(data, cursor);
    if (animation.timed) {
        animation.start_quarter = ReadBits(data, cursor, 2);
        animation.duration_code = ReadBits(data, cursor, 2);
    }
    animation.rotating = ReadBit(data, cursor);
    if (animation.rotating) {
        animation.reversed = ReadBit(data, cursor);
        animation.pivoted = ReadBit(data, cursor);
        // An absent pivot leaves both coordinates 0, which a coded pivot can also hold; pivoted
        // tells the two apart.
        if (animation.pivoted) {
            animation.pivot_x = ReadBits(data, cursor, widths.x);
            animation.pivot_y = ReadBits(data, cursor, widths.y);
        }
    }
    animation.scaling = ReadBit(data, cursor);
    if (animation.scaling) {
        animation.scale_mode = ReadBits(data, cursor, 2);
        animation.scale_start = ReadBits(data, cursor, 4);
    }
    animation.moving = ReadBit(data, cursor);
    if (animation.moving) {
        animation.move_mode = ReadBits(data, cursor, 2);
        animation.target_x = ReadBits(data, cursor, widths.x);
        animation.target_y = ReadBits(data, cursor, widths.y);
    }
}

}  // namespace kova
