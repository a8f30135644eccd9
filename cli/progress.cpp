#include "cli/progress.h"

#include <utility>

namespace glyphwash {

Progress::Progress(bool enabled, Writer writer, Clock clock)
    : enabled_(enabled), writer_(std::move(writer)), clock_(std::move(clock)) {
  if (enabled_) start_ = clock_();
}

void Progress::StartFolder(std::string_view verb, std::size_t index, std::size_t folders) {
  verb_ = verb;
  index_ = index;
  folders_ = folders;
  total_ = 0;
  done_ = 0;
}

void Progress::Step(std::size_t done, std::size_t total, std::u16string_view /*current*/) {
  done_ = done;
  total_ = total;
  // The clock is cheap, but a batch of 100,000 need not ask it each time.
  if (!enabled_ || (done_ % 64 != 0 && done_ != total_)) return;
  const auto now = clock_();
  if (now - start_ < kDelay || now - drawn_at_ < kInterval) return;
  drawn_at_ = now;
  Draw();
}

void Progress::Draw() {
  std::string line =
      verb_ + " " + std::to_string(done_) + " of " + std::to_string(total_) + " entries";
  if (folders_ > 1) {
    line += " (folder " + std::to_string(index_) + " of " + std::to_string(folders_) + ")";
  }
  const std::size_t width = line.size();
  // A shorter line than the last one must cover all of it.
  if (width < shown_width_) line.append(shown_width_ - width, ' ');
  shown_width_ = width;
  writer_("\r" + line);
}

void Progress::Clear() {
  if (shown_width_ == 0) return;
  writer_("\r" + std::string(shown_width_, ' ') + "\r");
  shown_width_ = 0;
}

}  // namespace glyphwash
