// The decode arena: the fixed budget of 4096 bytes that holds a drawing's element records (28
// bytes each, taken from the top) and its point lists and bulge levels (appended from the bottom).
#pragma once

#include "decoder.h"

namespace kova {

constexpr int kArenaBytes = 4096;
constexpr int kRecordBytes = 28;
constexpr int kPointBytes = 4;

// Budget indices, as the format counts them: free space is arena_bottom .. arena_top.
struct ArenaBudget {
    int arena_top;
    int arena_bottom;
};

// Empties the arena; the previous drawing's elements become invalid.
void ArenaReset();

// The current budget indices.
ArenaBudget ArenaState();

// Storage for one cleared element record of the given budget size, or null when the budget is
// exhausted.
DrawingElement* ArenaTake(int size);

// Storage for a stroke's lists being read at arena_bottom. Points and levels are stored while the
// budget has room for them; ArenaCommitStroke then charges the budget for the whole stroke, or
// fails (and charges nothing) when its lists do not fit.
Point* ArenaPointSlot(int point_index);
uint8_t* ArenaLevelSlot(int level_index);
Point* ArenaPointsStart();
uint8_t* ArenaLevelsStart();
bool ArenaCommitStroke(int point_count, bool with_levels);

}  // namespace kova
