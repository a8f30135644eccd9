#include "renaming/log_journal.h"

#include <utility>

namespace glyphwash {

Result<std::unique_ptr<LogJournal>> LogJournal::Start(RenameLogFile& log, FileSystem& fs) {
  std::unique_ptr<LogJournal> journal(new LogJournal(log, fs, nullptr));
  if (Status opened = journal->Open(); !opened.ok()) return opened;
  return journal;
}

LogJournal::LogJournal(RenameLogFile& log, FileSystem& fs, std::unique_ptr<AppendFile> file)
    : log_(log), fs_(fs), file_(std::move(file)), last_sync_(std::chrono::steady_clock::now()) {
  buffer_.reserve(kBatchSize * 96);
  entries_.reserve(kBatchSize);
}

Status LogJournal::Open() {
  if (!log_.FileMatchesMemory()) {
    if (Status saved = log_.Save(); !saved.ok()) return saved;
  }
  // A save replaces the file: appends go to the new one.
  Result<std::unique_ptr<AppendFile>> file = fs_.OpenForAppend(log_.Path());
  if (!file.ok()) return Status::Failure(log_.CannotCreate(file.message()));
  file_ = std::move(file).value();
  return {};
}

Status LogJournal::Begin(std::u16string folder) {
  folder_ = std::move(folder);
  heading_written_ = false;
  // The section goes at the end of the file, where its lines are appended. A
  // section of that name can only be one without lines here (the folder has
  // no record); it makes way for the new one.
  if (log_.HasSection(folder_)) {
    log_.EraseRecord(folder_);
    if (Status opened = Open(); !opened.ok()) return opened;
    close_pending_ = false;  // the save wrote the file whole
  }
  return {};
}

Status LogJournal::EndSection() {
  if (!heading_written_) return SyncIfDue();
  heading_written_ = false;
  // The empty line that closes the section goes with the next section's
  // first write, or with Finish: one write a folder, not two.
  close_pending_ = true;
  return SyncIfDue();
}

Status LogJournal::WriteClose() {
  if (!close_pending_) return {};
  close_pending_ = false;
  if (const Status closed = file_->Append("\r\n"); !closed.ok()) {
    // The file reads the same without it; the save that ends the work adds it.
    file_matches_ = false;
    return Status::Failure(log_.CannotCreate(closed.message()));
  }
  if (file_matches_) log_.NoteFileMatchesMemory();
  return {};
}

Status LogJournal::Stage(std::u16string_view key, std::u16string_view value) {
  const std::optional<std::string_view> line = log_.AddEntry(folder_, key, value);
  if (!line) return Status::Failure(StatusCode::Exists);
  if (entries_.empty()) {
    buffer_.clear();
    keys_.clear();
    close_in_buffer_ = close_pending_;
    if (close_in_buffer_) buffer_ += "\r\n";
  }
  const std::uint64_t offset = file_->Size() + buffer_.size();
  if (!heading_written_ && first_with_heading_ == SIZE_MAX) {
    first_with_heading_ = entries_.size();
    buffer_ += RenameLogFile::HeadingLine(folder_);
  }
  buffer_ += *line;
  buffer_ += "\r\n";
  entries_.push_back({offset, keys_.size(), key.size()});
  keys_ += key;
  return {};
}

Status LogJournal::Write() {
  if (entries_.empty()) return {};
  if (const Status appended = file_->Append(buffer_); !appended.ok()) {
    // Memory must not hold what the file lacks; Append cut off what it wrote,
    // the previous section's close too, which stays to be written.
    entries_.front().offset = file_->Size();
    RetractFrom(0);
    return Status::Failure(log_.CannotCreate(appended.message()));
  }
  if (close_in_buffer_) close_pending_ = false;
  if (first_with_heading_ != SIZE_MAX) heading_written_ = true;
  if (Status synced = SyncIfDue(); !synced.ok()) {
    RetractFrom(0);  // the batch stops before its first rename
    return synced;
  }
  return {};
}

void LogJournal::RetractFrom(std::size_t first) {
  if (first >= entries_.size()) {
    EndBatch();
    return;
  }
  // Should the cut fail, the file keeps the entries until the save that ends
  // the batch; were the program killed first, Rollback counts an entry whose
  // old name is still there and whose new name is not as restored.
  const bool cut = file_->Truncate(entries_[first].offset).ok();
  if (!cut) file_matches_ = false;
  const bool heading_cut = cut && first <= first_with_heading_ && first_with_heading_ != SIZE_MAX;
  for (std::size_t i = first; i < entries_.size(); ++i) {
    log_.DeleteEntry(folder_, KeyOf(entries_[i]));
  }
  if (heading_cut) {
    // The section is gone from the file with its heading, so from memory too.
    log_.EraseRecord(folder_);
    heading_written_ = false;
  }
  // The heading stays in the file otherwise, so the section stays in memory
  // too: a second heading of the same folder would hide the lines after it.
  EndBatch();
}

void LogJournal::EndBatch() {
  entries_.clear();
  first_with_heading_ = SIZE_MAX;
}

Status LogJournal::SyncIfDue() {
  const auto now = std::chrono::steady_clock::now();
  if (now - last_sync_ < kSyncInterval) return {};
  last_sync_ = now;
  return Sync();
}

Status LogJournal::Finish() {
  if (const Status closed = EndSection(); !closed.ok()) return closed;
  if (const Status closed = WriteClose(); !closed.ok()) return closed;
  return Sync();
}

Status LogJournal::Sync() {
  if (const Status synced = file_->Sync(); !synced.ok()) {
    return Status::Failure(log_.CannotCreate(synced.message()));
  }
  return {};
}

}  // namespace glyphwash
