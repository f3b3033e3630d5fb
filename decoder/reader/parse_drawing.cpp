#include "reader/parse_drawing.h"

#include "reader/bit_cursor.h"
#include "reader/decode_arena.h"
#include "reader/element_records.h"
#include "reader/header.h"

namespace kova {

int ParseDrawing(DecoderState& state, const uint8_t* data, uint16_t length, DrawingHeader& header, ParseReport* report) {
    ParseReport local{};
    ParseReport& out = report ? *report : local;
    out = ParseReport{};

    ArenaReset(state.arena);
    header.first_element = nullptr;
    state.carried.carried_count = 0;

    BitCursor cursor{static_cast<int16_t>(length), 0, 7};
    ReadHeader(data, cursor, header);

    DrawingElement* last = nullptr;
    // Bits left inside the last byte are padding and never start a record.
    while (cursor.index < cursor.length - 1) {
        DrawingElement* record = ArenaTake(state.arena, kRecordBytes);
        if (!record || ReadElement(state, data, cursor, header, *record) != 0) {
            out.result = -1;
            return -1;
        }
        if (cursor.index > cursor.length) {
            // The record ran past the end of the file; its arena space stays used.
            out.dropped_last = true;
            continue;
        }
        record->next = nullptr;
        if (last) last->next = record;
        else header.first_element = record;
        last = record;
        ++out.linked;
    }
    return 0;
}

}  // namespace kova
