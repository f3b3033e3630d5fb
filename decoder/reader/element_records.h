// Readers of the element records, one record at a time, in stream order.
#pragma once

#include "decoder.h"
#include "reader/bit_cursor.h"

namespace kova {

// Coordinate widths of one record, fixed when the record starts: the axis widths, or the carried
// width for both axes while a carried style is active.
struct RecordWidths {
    bool carried;
    int x;
    int y;
    DecoderState* state;  // the carried style and the arena the record is read into
};

RecordWidths WidthsAtRecordStart(DecoderState& state, const DrawingHeader& header);

// Reads one record into a cleared element. Returns 0, or -1 when a stroke's point list does not
// fit into the arena's free space (the stroke is then unusable and the parse must end).
int ReadElement(DecoderState& state, const uint8_t* data, BitCursor& cursor,
                const DrawingHeader& header, DrawingElement& element);

void ReadStyleBlock(const uint8_t* data, BitCursor& cursor, const DrawingHeader& header,
                    const RecordWidths& widths, DrawingElement& element);
int ReadStrokeRecord(const uint8_t* data, BitCursor& cursor, const DrawingHeader& header,
                     const RecordWidths& widths, DrawingElement& element);
void ReadShapeRecord(const uint8_t* data, BitCursor& cursor, const DrawingHeader& header,
                     const RecordWidths& widths, DrawingElement& element);

void ReadInstanceRecord(const uint8_t* data, BitCursor& cursor, const RecordWidths& widths,
                        DrawingElement& element);
void ReadStyleRecord(const uint8_t* data, BitCursor& cursor, const DrawingHeader& header,
                     const RecordWidths& widths, DrawingElement& element);
void ReadGroupRecord(const uint8_t* data, BitCursor& cursor, DrawingElement& element);
void ReadAnimationRecord(const uint8_t* data, BitCursor& cursor, const RecordWidths& widths,
                         DrawingElement& element);

}  // namespace kova
