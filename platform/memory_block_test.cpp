#include "platform/memory_block.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace glyphwash {
namespace {

// A pattern that tells every byte's place, so that a block moved or copied
// to the wrong offset shows.
std::uint8_t PatternAt(std::size_t at) { return static_cast<std::uint8_t>(at * 131 + at / 4093); }

void Fill(void* block, std::size_t from, std::size_t to) {
  auto* bytes = static_cast<std::uint8_t*>(block);
  for (std::size_t at = from; at < to; ++at) bytes[at] = PatternAt(at);
}

std::size_t FirstWrongByte(const void* block, std::size_t size) {
  const auto* bytes = static_cast<const std::uint8_t*>(block);
  for (std::size_t at = 0; at < size; ++at) {
    if (bytes[at] != PatternAt(at)) return at;
  }
  return size;
}

// One block through every way it can be resized: within the heap, from the
// heap to a mapping of its own, a mapping grown and shrunk (its pages moved)
// and resized within its last large page, and back to the heap from a
// mapping of a single large page, down to nothing.
TEST(MemoryBlockTest, KeepsItsContentsThroughEveryResize) {
  constexpr std::size_t kMapped = kMappedBlockFrom;
  const std::size_t sizes[] = {100,         4000,    kMapped + 1, 3 * kMapped - 5, 3 * kMapped,
                               7 * kMapped, kMapped, 1000,        kMapped,         0};
  void* block = nullptr;
  std::size_t size = 0;
  for (const std::size_t new_size : sizes) {
    SCOPED_TRACE(new_size);
    void* resized = ResizeMemoryBlock(block, size, new_size);
    ASSERT_NE(resized, nullptr);
    block = resized;
    const std::size_t kept = std::min(size, new_size);
    ASSERT_EQ(FirstWrongByte(block, kept), kept);
    Fill(block, kept, new_size);  // the new room is writable to its end
    size = new_size;
  }
  FreeMemoryBlock(block, size);
  FreeMemoryBlock(nullptr, 0);
}

}  // namespace
}  // namespace glyphwash
