#pragma once

#include <cstddef>
#include <string_view>

namespace glyphwash {

// What a long piece of work (a listing, Apply, Rollback) tells whoever shows
// its progress, and how it learns that the user wants it stopped. The work
// calls Step before each entry and Stopped between entries, from whatever
// thread it runs on, so an implementation must take both calls from another
// thread than the one that reads what they report. Both are called once per
// entry: they must cost next to nothing.
class WorkProgress {
 public:
  virtual ~WorkProgress() = default;

  // `done` of `total` entries are done and `current` comes next (empty when
  // the work is through). A `total` of 0: not known yet (a listing).
  virtual void Step(std::size_t done, std::size_t total, std::u16string_view current) = 0;
  // The user asked to stop: the work ends before its next entry, leaving
  // everything it did recorded.
  virtual bool Stopped() const = 0;
};

}  // namespace glyphwash
