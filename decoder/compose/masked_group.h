// Where the masked-group renderer obtains its two whole-surface masks.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kova {

// Returns bytes zero-filled bytes, or null when they cannot be obtained.
using MaskAllocator = uint8_t* (*)(size_t bytes);
// Gives back what the allocator returned.
using MaskReleaser = void (*)(uint8_t* mask);

// Installs this thread's mask storage; null for either restores the heap.
void SetMaskAllocator(MaskAllocator allocate, MaskReleaser release);

}  // namespace kova
