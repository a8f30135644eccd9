#include "cli/progress.h"

#include <algorithm>
#include <utility>

#include "util/translation.h"

namespace glyphwash {

Progress::Progress(bool enabled, Writer writer, Clock clock)
    : enabled_(enabled), writer_(std::move(writer)), clock_(std::move(clock)) {
  if (enabled_) start_ = clock_();
}

void Progress::StartFolder(Work work, std::size_t index, std::size_t folders) {
  work_ = work;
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
  // A whole sentence for each work, its plural by the entries of the folder.
  const std::string done = std::to_string(done_);
  const std::string total = std::to_string(total_);
  std::string line =
      work_ == Work::Restoring
          // TRANSLATORS: the command line's progress: %1 entries of %2 so far.
          ? Filled(TrNU8("Restored %1 of %2 entries", "Restored %1 of %2 entries", total_),
                   {done, total})
          // TRANSLATORS: the command line's progress: %1 entries of %2 so far.
          : Filled(TrNU8("Renamed %1 of %2 entries", "Renamed %1 of %2 entries", total_),
                   {done, total});
  if (folders_ > 1) {
    // TRANSLATORS: follows the progress "Renamed 10 of 20 entries"; the folder %1 of %2.
    line += Filled(TrNU8(" (folder %1 of %2)", " (folder %1 of %2)", folders_),
                   {std::to_string(index_), std::to_string(folders_)});
  }
  // Columns on the terminal: the characters, not the bytes of their UTF-8.
  const std::size_t width = static_cast<std::size_t>(
      std::count_if(line.begin(), line.end(), [](char c) { return (c & 0xC0) != 0x80; }));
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
