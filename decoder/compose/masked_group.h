// Where the masked-group renderer obtains its two whole-surface masks.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kova {

// Returns bytes zero-filled bytes, or null when they cannot be obtained.
using MaskAllocator = uint8_t* (*)(size_t bytes);
// Gives back what the allocator returned.
using MaskReleaser = void (*)(uint8_t* mask);

// Installs this thread's mask storage, called twice for every masked group drawn; null for either
// restores the decoder's own, which keeps one pair of masks for each nesting depth of masked
// groups and reuses them.
void SetMaskAllocator(MaskAllocator allocate, MaskReleaser release);

}  // namespace kova
