#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#include "platform/memory_block.h"

namespace glyphwash {

// A vector of plain values whose memory is a resizable block. A large
// buffer lives in pages of its own, which growing moves rather than their
// bytes: it copies nothing and touches no memory but the new end. A
// std::vector of the same size copies itself into fresh memory at every
// growth, and a folder of a million entries then spends most of its listing
// on copies and on the page faults of memory written once and thrown away.
template <class T>
class GrowInPlace {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

 public:
  GrowInPlace() = default;
  GrowInPlace(const GrowInPlace& other) { Append(other.begin(), other.end()); }
  GrowInPlace(GrowInPlace&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)),
        size_(std::exchange(other.size_, 0)),
        capacity_(std::exchange(other.capacity_, 0)) {}
  GrowInPlace& operator=(const GrowInPlace& other) {
    if (this != &other) {
      size_ = 0;
      Append(other.begin(), other.end());
    }
    return *this;
  }
  GrowInPlace& operator=(GrowInPlace&& other) noexcept {
    GrowInPlace(std::move(other)).swap(*this);
    return *this;
  }
  ~GrowInPlace() { FreeMemoryBlock(data_, capacity_ * sizeof(T)); }

  void swap(GrowInPlace& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
  }

  std::size_t size() const { return size_; }
  std::size_t capacity() const { return capacity_; }
  bool empty() const { return size_ == 0; }
  T* data() { return data_; }
  const T* data() const { return data_; }
  T* begin() { return data_; }
  T* end() { return data_ + size_; }
  const T* begin() const { return data_; }
  const T* end() const { return data_ + size_; }
  T& operator[](std::size_t i) { return data_[i]; }
  const T& operator[](std::size_t i) const { return data_[i]; }
  T& back() { return data_[size_ - 1]; }

  // Room for `count` in all; the contents stay where they are in the
  // buffer, which may move. Throws std::bad_alloc with nothing changed.
  void reserve(std::size_t count) {
    if (count <= capacity_) return;
    if (count > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
    void* grown = ResizeMemoryBlock(data_, capacity_ * sizeof(T), count * sizeof(T));
    if (!grown) throw std::bad_alloc();
    data_ = static_cast<T*>(grown);
    capacity_ = count;
  }

  void push_back(const T& value) {
    if (size_ == capacity_) Grow(1);
    data_[size_++] = value;
  }
  void pop_back() { --size_; }
  // [first, last) must not be part of this array: growing may move it.
  void Append(const T* first, const T* last) {
    const auto count = static_cast<std::size_t>(last - first);
    if (capacity_ - size_ < count) Grow(count);
    if (count > 0) std::memcpy(data_ + size_, first, count * sizeof(T));
    size_ += count;
  }
  // Values set to T{}. Growing at least doubles the room, so that a buffer
  // resized a little at a time stays linear.
  void resize(std::size_t count) {
    if (count > capacity_) Grow(count - size_);
    std::fill(data_ + std::min(size_, count), data_ + count, T{});
    size_ = count;
  }
  void erase(std::size_t at) {
    std::memmove(data_ + at, data_ + at + 1, (size_ - at - 1) * sizeof(T));
    --size_;
  }
  // Keeps the room.
  void clear() { size_ = 0; }

 private:
  // Room for `more` beyond the size, at least doubling.
  void Grow(std::size_t more) {
    if (more > SIZE_MAX / sizeof(T) - size_) throw std::bad_alloc();
    reserve(std::max({size_ + more, 2 * capacity_, std::size_t{16}}));
  }

  T* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace glyphwash
