#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "util/work_progress.h"

namespace glyphwash {

// "Renamed 1200 of 5000 entries" on one line of a terminal, redrawn in
// place, for a command that has run longer than a second. Nothing at all
// when disabled (the output is no terminal), so logs and pipes stay clean.
// The engine reports to it as it goes; the command line never stops a batch
// (an interrupt ends the process, and the log has every rename already).
class Progress : public WorkProgress {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  using Writer = std::function<void(std::string_view)>;

  static constexpr std::chrono::milliseconds kDelay{1000};
  static constexpr std::chrono::milliseconds kInterval{100};

  Progress(bool enabled, Writer writer, Clock clock = std::chrono::steady_clock::now);

  // What a batch does, which picks the line's words.
  enum class Work { Renaming, Restoring };

  // A folder's batch begins, the folder `index` (from 1) of `folders`.
  void StartFolder(Work work, std::size_t index, std::size_t folders);
  void Step(std::size_t done, std::size_t total, std::u16string_view current) override;
  bool Stopped() const override { return false; }
  // Takes the line away, before other output and at the end.
  void Clear();

 private:
  void Draw();

  bool enabled_;
  Writer writer_;
  Clock clock_;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point drawn_at_{};
  Work work_ = Work::Renaming;
  std::size_t index_ = 0;
  std::size_t folders_ = 0;
  std::size_t total_ = 0;
  std::size_t done_ = 0;
  std::size_t shown_width_ = 0;
};

}  // namespace glyphwash
