#pragma once

#include <cstddef>

namespace glyphwash {

// Memory for a buffer that may grow to many megabytes, as a large folder's
// rows do. From kMappedBlockFrom bytes on a block is a mapping of its own,
// in pages of 2 MiB where the system has them, and growing it moves those
// pages rather than copying their bytes. A listing of a million entries
// writes a few hundred megabytes of fresh memory: in pages of 4 KiB that is
// tens of thousands of page faults, each costing tens of microseconds in a
// virtual machine, and the copies of a buffer that doubles as it fills.
inline constexpr std::size_t kMappedBlockFrom = std::size_t{2} << 20;

// The block `block` of `bytes` bytes (null and 0 for none) resized to
// `new_bytes`, its contents kept up to the smaller size; may move. Null
// when there is no memory for it: the old block is then as it was.
void* ResizeMemoryBlock(void* block, std::size_t bytes, std::size_t new_bytes);

// Gives back a block of `bytes` bytes (as last resized); null is nothing.
void FreeMemoryBlock(void* block, std::size_t bytes);

}  // namespace glyphwash
