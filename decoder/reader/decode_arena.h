// The decode arena: the fixed budget of 4096 bytes that holds a drawing's element records (28
// bytes each, taken from the top) and its point lists and bulge levels (appended from the bottom).
// The arena itself is a field of the decoder state (DecodeArena in decoder_state.h).
#pragma once

#include "decoder.h"

namespace kova {

// Budget indices, as the format counts them: free space is arena_bottom .. arena_top.
struct ArenaBudget {
    int arena_top;
    int arena_bottom;
};

// Empties the arena; the previous drawing's elements become invalid.
void ArenaReset(DecodeArena& arena);

// The current budget indices.
ArenaBudget ArenaState(const DecodeArena& arena);

// Storage for one cleared element record of the given budget size, or null when the budget is
// exhausted.
DrawingElement* ArenaTake(DecodeArena& arena, int size);

// Storage for a stroke's lists being read at arena_bottom: ArenaPointsStart begins them. Points and
// levels are stored while the budget and the storage have room for them; ArenaCommitStroke then
// charges the budget for the whole stroke and puts its levels after its points
// (ArenaLevelsStart, asked before the commit), or fails (and charges nothing) when its lists do not
// fit. A stroke that fits the budget always had room for all of its lists.
Point* ArenaPointSlot(DecodeArena& arena, int point_index);
uint8_t* ArenaLevelSlot(DecodeArena& arena, int level_index);
Point* ArenaPointsStart(DecodeArena& arena);
uint8_t* ArenaLevelsStart(DecodeArena& arena);
bool ArenaCommitStroke(DecodeArena& arena, int point_count, bool with_levels);

}  // namespace kova
