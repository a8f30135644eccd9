#pragma once

#include <cstddef>
#include <string>

namespace glyphwash {

// Which of the list, Rollback and Apply the user can reach. The list is
// enabled for a folder with rows; Rollback for a folder with a log record;
// Apply when the list is and Rollback is not.
struct Availability {
  bool list = false;
  bool rollback = false;
  bool rename = false;

  friend bool operator==(const Availability&, const Availability&) = default;
};

// `has_record`: the rename log holds a record for `folder`. The caller asks
// the log, so that the list's folder needs nothing of the log's.
inline Availability ComputeAvailability(const std::u16string& folder, std::size_t row_count,
                                        bool has_record) {
  Availability availability;
  availability.list = !folder.empty() && row_count > 0;
  availability.rollback = !folder.empty() && has_record;
  availability.rename = availability.list && !availability.rollback;
  return availability;
}

}  // namespace glyphwash
