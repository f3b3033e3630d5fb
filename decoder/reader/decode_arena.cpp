#include "reader/decode_arena.h"

namespace kova {
namespace {

constexpr int kMaxRecords = kArenaBytes / kRecordBytes;  // 146
constexpr int kMaxPoints = kArenaBytes / kPointBytes;

// Element storage of the drawing being decoded. The budget indices follow the format's byte
// counts; records, points and levels are kept in typed pools that the budget never lets overflow.
struct DecodeArena {
    int arena_top;
    int arena_bottom;
    int points_used;
    int levels_used;
    DrawingElement records[kMaxRecords];
    Point points[kMaxPoints];
    uint8_t levels[kArenaBytes];
};

thread_local DecodeArena arena;

int FreeBytes() { return arena.arena_top - arena.arena_bottom; }

}  // namespace

void ArenaReset() {
    arena.arena_top = kArenaBytes;
    arena.arena_bottom = 0;
    arena.points_used = 0;
    arena.levels_used = 0;
}

ArenaBudget ArenaState() { return {arena.arena_top, arena.arena_bottom}; }

DrawingElement* ArenaTake(int size) {
    const int top = arena.arena_top - size;
    if (top < arena.arena_bottom) return nullptr;
    arena.arena_top = top;
    DrawingElement* record = &arena.records[(kArenaBytes - top) / kRecordBytes - 1];
    *record = DrawingElement{};
    return record;
}

Point* ArenaPointsStart() { return &arena.points[arena.points_used]; }

uint8_t* ArenaLevelsStart() { return &arena.levels[arena.levels_used]; }

Point* ArenaPointSlot(int point_index) {
    if (kPointBytes * (point_index + 1) > FreeBytes()) return nullptr;
    return &arena.points[arena.points_used + point_index];
}

uint8_t* ArenaLevelSlot(int level_index) {
    if (level_index >= FreeBytes()) return nullptr;
    return &arena.levels[arena.levels_used + level_index];
}

bool ArenaCommitStroke(int point_count, bool with_levels) {
    // Levels take the point count rounded up to even, which keeps arena_bottom even.
    const int level_bytes = with_levels ? (point_count + 1) / 2 * 2 : 0;
    const int bytes = kPointBytes * point_count + level_bytes;
    if (bytes > FreeBytes()) return false;
    arena.arena_bottom += bytes;
    arena.points_used += point_count;
    if (with_levels && point_count > 0) arena.levels_used += point_count - 1;
    return true;
}

}  // namespace kova
