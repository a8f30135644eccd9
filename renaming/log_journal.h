#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/file_system.h"
#include "platform/status.h"
#include "renaming/rename_log_file.h"

namespace glyphwash {

// Writes Apply's entries into the log file as the batch goes, each before
// its rename, so that a process killed at any moment leaves a file whose
// record covers every rename that reached the disk. The bytes are those a
// full save writes for the section -- its heading once, then one line per
// entry -- so a reader cannot tell the file was written in steps.
//
// The caller holds the log (RenameLogFile::Acquire) for the journal's life.
class LogJournal {
 public:
  // Appended records are synced at least this often, which bounds what a
  // power loss can take.
  static constexpr std::chrono::milliseconds kSyncInterval{100};

  // Rewrites the file from memory, which proves it can be written and makes
  // appends land after a whole last line, then opens it for appending the
  // entries of `folder`. Fails when the file cannot be written.
  static Result<std::unique_ptr<LogJournal>> Start(RenameLogFile& log, FileSystem& fs,
                                                   std::u16string folder);

  // Records the entry in the log and in the file. On failure nothing is
  // recorded, and the error is the user's message. A key the record holds
  // already fails with Exists and no text: a second entry for it would keep
  // only the later one, and the first renamed entry would lose its way back.
  Status Record(std::u16string_view key, std::u16string_view value);
  // Takes back the last entry recorded: its rename did not happen.
  void Retract();
  // Makes every record durable; the user's message on failure.
  Status Sync();

 private:
  LogJournal(RenameLogFile& log, std::unique_ptr<AppendFile> file, std::u16string folder);

  RenameLogFile& log_;
  std::unique_ptr<AppendFile> file_;
  const std::u16string folder_;
  bool heading_written_ = false;
  std::string buffer_;  // one record's bytes, reused
  // The last record, for Retract.
  std::u16string last_key_;
  std::uint64_t size_before_last_ = 0;
  bool last_was_first_ = false;
  std::chrono::steady_clock::time_point last_sync_;
  // The clock is read every kClockEvery records, not for each: a record
  // takes microseconds, so the interval still holds to a fraction of a
  // millisecond.
  static constexpr unsigned kClockEvery = 16;
  unsigned records_since_clock_ = 0;
};

}  // namespace glyphwash
