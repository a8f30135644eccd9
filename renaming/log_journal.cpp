#include "renaming/log_journal.h"

#include <utility>

namespace glyphwash {

Result<std::unique_ptr<LogJournal>> LogJournal::Start(RenameLogFile& log, FileSystem& fs,
                                                      std::u16string folder) {
  // The batch's section goes at the end of the file, where its lines are
  // appended. A section of that name can only be one without lines here (the
  // folder has no record); it makes way for the new one.
  log.EraseRecord(folder);
  if (Status saved = log.Save(); !saved.ok()) return saved;
  Result<std::unique_ptr<AppendFile>> file = fs.OpenForAppend(log.Path());
  if (!file.ok()) return Status::Failure(log.CannotCreate(file.message()));
  return std::unique_ptr<LogJournal>(
      new LogJournal(log, std::move(file).value(), std::move(folder)));
}

LogJournal::LogJournal(RenameLogFile& log, std::unique_ptr<AppendFile> file, std::u16string folder)
    : log_(log),
      file_(std::move(file)),
      folder_(std::move(folder)),
      last_sync_(std::chrono::steady_clock::now()) {}

Status LogJournal::Record(std::u16string_view key, std::u16string_view value) {
  const std::optional<std::string_view> line = log_.AddEntry(folder_, key, value);
  if (!line) return Status::Failure(StatusCode::Exists);
  buffer_.clear();
  if (!heading_written_) buffer_ = RenameLogFile::HeadingLine(folder_);
  buffer_ += *line;
  buffer_ += "\r\n";
  size_before_last_ = file_->Size();
  if (const Status appended = file_->Append(buffer_); !appended.ok()) {
    // Memory must not hold what the file lacks.
    if (heading_written_) {
      log_.DeleteEntry(folder_, key);
    } else {
      log_.EraseRecord(folder_);
    }
    return Status::Failure(log_.CannotCreate(appended.message()));
  }
  last_key_ = key;
  last_was_first_ = !heading_written_;
  heading_written_ = true;
  if (++records_since_clock_ < kClockEvery) return {};
  records_since_clock_ = 0;
  const auto now = std::chrono::steady_clock::now();
  if (now - last_sync_ >= kSyncInterval) {
    last_sync_ = now;
    if (Status synced = Sync(); !synced.ok()) {
      Retract();  // the batch stops before this entry's rename
      return synced;
    }
  }
  return {};
}

void LogJournal::Retract() {
  // Should the cut fail, the file keeps the entry until the save that ends
  // the batch; were the program killed first, Rollback counts an entry whose
  // old name is still there and whose new name is not as restored.
  const bool cut = file_->Truncate(size_before_last_).ok();
  if (last_was_first_ && cut) {
    log_.EraseRecord(folder_);
    heading_written_ = false;
  } else {
    // The heading stays in the file, so the section stays in memory too: a
    // second heading of the same folder would hide the lines after it.
    log_.DeleteEntry(folder_, last_key_);
  }
}

Status LogJournal::Sync() {
  if (const Status synced = file_->Sync(); !synced.ok()) {
    return Status::Failure(log_.CannotCreate(synced.message()));
  }
  return {};
}

}  // namespace glyphwash
