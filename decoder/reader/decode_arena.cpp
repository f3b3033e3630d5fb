#include "reader/decode_arena.h"

namespace kova {
namespace {

int FreeBytes(const DecodeArena& arena) { return arena.arena_top - arena.arena_bottom; }

}  // namespace

void ArenaReset(DecodeArena& arena) {
    arena.arena_top = kArenaBytes;
    arena.arena_bottom = 0;
    arena.points_used = 0;
    arena.levels_used = 0;
}

ArenaBudget ArenaState(const DecodeArena& arena) { return {arena.arena_top, arena.arena_bottom}; }

DrawingElement* ArenaTake(DecodeArena& arena, int size) {
    const int top = arena.arena_top - size;
    if (top < arena.arena_bottom) return nullptr;
    arena.arena_top = top;
    DrawingElement* record = &arena.records[(kArenaBytes - top) / kRecordBytes - 1];
    *record = DrawingElement{};
    return record;
}

Point* ArenaPointsStart(DecodeArena& arena) { return &arena.points[arena.points_used]; }

uint8_t* ArenaLevelsStart(DecodeArena& arena) { return &arena.levels[arena.levels_used]; }

Point* ArenaPointSlot(DecodeArena& arena, int point_index) {
    if (kPointBytes * (point_index + 1) > FreeBytes(arena)) return nullptr;
    return &arena.points[arena.points_used + point_index];
}

uint8_t* ArenaLevelSlot(DecodeArena& arena, int level_index) {
    if (level_index >= FreeBytes(arena)) return nullptr;
    return &arena.levels[arena.levels_used + level_index];
}

bool ArenaCommitStroke(DecodeArena& arena, int point_count, bool with_levels) {
    // Levels take the point count rounded up to even, which keeps arena_bottom even.
    const int level_bytes = with_levels ? (point_count + 1) / 2 * 2 : 0;
    const int bytes = kPointBytes * point_count + level_bytes;
    if (bytes > FreeBytes(arena)) return false;
    arena.arena_bottom += bytes;
    arena.points_used += point_count;
    if (with_levels && point_count > 0) arena.levels_used += point_count - 1;
    return true;
}

}  // namespace kova
