#include "platform/memory_block.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace glyphwash {

namespace {

constexpr std::size_t kLargePage = std::size_t{2} << 20;

bool Mapped(std::size_t bytes) { return bytes >= kMappedBlockFrom; }

// Whole large pages: a mapping of such a length starts on a large page's
// boundary, so every page of it can be a large one.
std::size_t MappedLength(std::size_t bytes) { return (bytes + kLargePage - 1) & ~(kLargePage - 1); }

// Only advice: where the system has no large pages, the mapping keeps
// small ones.
void PreferLargePages(void* mapping, std::size_t length) {
#if defined(MADV_HUGEPAGE)
  madvise(mapping, length, MADV_HUGEPAGE);
#else
  (void)mapping;
  (void)length;
#endif
}

void* NewMapping(std::size_t length) {
  void* mapping = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapping == MAP_FAILED) return nullptr;
  PreferLargePages(mapping, length);
  return mapping;
}

}  // namespace

void* ResizeMemoryBlock(void* block, std::size_t bytes, std::size_t new_bytes) {
  // Never asked for nothing: realloc would free the block, and malloc may
  // answer null, which reads as no memory.
  const std::size_t heap_bytes = std::max<std::size_t>(new_bytes, 1);
  if (!Mapped(bytes) && !Mapped(new_bytes)) return std::realloc(block, heap_bytes);
  if (Mapped(bytes) && Mapped(new_bytes)) {
    const std::size_t old_length = MappedLength(bytes);
    const std::size_t length = MappedLength(new_bytes);
    if (length == old_length) return block;
    void* moved = mremap(block, old_length, length, MREMAP_MAYMOVE);
    if (moved == MAP_FAILED) return nullptr;
    PreferLargePages(moved, length);  // the new end too
    return moved;
  }
  // Between the heap and a mapping of its own: copied once.
  void* resized = Mapped(new_bytes) ? NewMapping(MappedLength(new_bytes)) : std::malloc(heap_bytes);
  if (resized == nullptr) return nullptr;
  if (block != nullptr) std::memcpy(resized, block, std::min(bytes, new_bytes));
  FreeMemoryBlock(block, bytes);
  return resized;
}

void FreeMemoryBlock(void* block, std::size_t bytes) {
  if (block == nullptr) return;
  if (Mapped(bytes)) {
    munmap(block, MappedLength(bytes));
  } else {
    std::free(block);
  }
}

}  // namespace glyphwash
