#include <algorithm>
#include <cstdlib>

#include "platform/memory_block.h"

namespace glyphwash {

// Windows gives large pages only to a process that holds the privilege to
// lock memory, which a desktop tool must not ask for; its heap serves.
void* ResizeMemoryBlock(void* block, std::size_t, std::size_t new_bytes) {
  return std::realloc(block, std::max<std::size_t>(new_bytes, 1));
}

void FreeMemoryBlock(void* block, std::size_t) { std::free(block); }

}  // namespace glyphwash
