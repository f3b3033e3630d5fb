#include "reader/decode_arena.h"

#include <algorithm>
#include <cstring>

namespace kova {
namespace {

constexpr int kRecordSize = static_cast<int>(sizeof(DrawingElement));

int FreeBytes(const DecodeArena& arena) { return arena.arena_top - arena.arena_bottom; }

// Where the lowest record taken starts in the storage.
int RecordsStart(const DecodeArena& arena) {
    return static_cast<int>(kArenaStorageBytes) - arena.records * kRecordSize;
}

// Whether the stroke being read has room for points and levels stored so far, below the records.
bool StagedFit(const DecodeArena& arena, int points, int levels) {
    return arena.arena_bottom + kPointBytes * points + levels <= RecordsStart(arena);
}

}  // namespace

void ArenaReset(DecodeArena& arena) {
    arena.arena_top = kArenaBytes;
    arena.arena_bottom = 0;
    arena.records = 0;
    arena.staged_points = 0;
    arena.staged_levels = 0;
}

ArenaBudget ArenaState(const DecodeArena& arena) { return {arena.arena_top, arena.arena_bottom}; }

DrawingElement* ArenaTake(DecodeArena& arena, int size) {
    const int top = arena.arena_top - size;
    if (top < arena.arena_bottom) return nullptr;
    // With 28 budget bytes a record the storage always has room (kArenaStorageBytes); the check
    // keeps any other size inside it too.
    const int start = RecordsStart(arena) - kRecordSize;
    if (start < arena.arena_bottom) return nullptr;
    arena.arena_top = top;
    arena.records += 1;
    unsigned char* bytes = arena.bytes + start;
    std::memset(bytes, 0, sizeof(DrawingElement));
    return reinterpret_cast<DrawingElement*>(bytes);
}

Point* ArenaPointsStart(DecodeArena& arena) {
    arena.staged_points = 0;
    arena.staged_levels = 0;
    return reinterpret_cast<Point*>(arena.bytes + arena.arena_bottom);
}

uint8_t* ArenaLevelsStart(DecodeArena& arena) {
    return arena.bytes + arena.arena_bottom + kPointBytes * arena.staged_points;
}

Point* ArenaPointSlot(DecodeArena& arena, int point_index) {
    if (kPointBytes * (point_index + 1) > FreeBytes(arena)) return nullptr;
    const int points = std::max(arena.staged_points, point_index + 1);
    if (!StagedFit(arena, points, arena.staged_levels)) return nullptr;
    arena.staged_points = points;
    return reinterpret_cast<Point*>(arena.bytes + arena.arena_bottom) + point_index;
}

uint8_t* ArenaLevelSlot(DecodeArena& arena, int level_index) {
    if (level_index >= FreeBytes(arena)) return nullptr;
    const int levels = std::max(arena.staged_levels, level_index + 1);
    if (!StagedFit(arena, arena.staged_points, levels)) return nullptr;
    arena.staged_levels = levels;
    // Level i waits i + 1 bytes below the lowest record.
    return arena.bytes + RecordsStart(arena) - 1 - level_index;
}

bool ArenaCommitStroke(DecodeArena& arena, int point_count, bool with_levels) {
    // Levels take the point count rounded up to even, which keeps arena_bottom even.
    const int level_bytes = with_levels ? (point_count + 1) / 2 * 2 : 0;
    const int bytes = kPointBytes * point_count + level_bytes;
    if (bytes > FreeBytes(arena)) return false;
    // A stroke that fits the budget had room for all of its lists, as the storage has at least the
    // budget's room. Its levels, stored in reverse below the records, move down to follow its
    // points in order.
    if (with_levels && arena.staged_levels > 0) {
        unsigned char* staged = arena.bytes + RecordsStart(arena) - arena.staged_levels;
        std::reverse(staged, staged + arena.staged_levels);
        std::memmove(ArenaLevelsStart(arena), staged, static_cast<size_t>(arena.staged_levels));
    }
    arena.arena_bottom += bytes;
    arena.staged_points = 0;
    arena.staged_levels = 0;
    return true;
}

}  // namespace kova
