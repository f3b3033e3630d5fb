// The parse loop: a drawing file into its header and linked element list in the decode arena.
#pragma once

#include "decoder.h"

namespace kova {

// What a parse did, for tools that report on a file.
struct ParseReport {
    int result;            // 0 whole file read, -1 arena exhausted
    int linked;            // records linked into the list
    bool dropped_last;     // the last record ran past the end of the file and was not linked
};

// Parses data into header (whose styled field the caller has set) and the state's arena. Returns 0 when
// the whole file was read and -1 when the arena ran out; the header and the records linked so far
// are valid either way.
int ParseDrawing(DecoderState& state, const uint8_t* data, uint16_t length, DrawingHeader& header,
                 ParseReport* report = nullptr);

}  // namespace kova
