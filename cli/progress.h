#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace glyphwash {

// "Renamed 1200 of 5000 entries" on one line of a terminal, redrawn in
// place, for a command that has run longer than a second. Nothing at all
// when disabled (the output is no terminal), so logs and pipes stay clean.
class Progress {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  using Writer = std::function<void(std::string_view)>;

  static constexpr std::chrono::milliseconds kDelay{1000};
  static constexpr std::chrono::milliseconds kInterval{100};

  Progress(bool enabled, Writer writer, Clock clock = std::chrono::steady_clock::now);

  // A folder's batch begins: `total` entries, the folder `index` (from 1) of
  // `folders`.
  void StartFolder(std::string_view verb, std::size_t index, std::size_t folders,
                   std::size_t total);
  // One more entry of the batch is done.
  void Step();
  // Takes the line away, before other output and at the end.
  void Clear();

 private:
  void Draw();

  bool enabled_;
  Writer writer_;
  Clock clock_;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point drawn_at_{};
  std::string verb_;
  std::size_t index_ = 0;
  std::size_t folders_ = 0;
  std::size_t total_ = 0;
  std::size_t done_ = 0;
  std::size_t shown_width_ = 0;
};

}  // namespace glyphwash
