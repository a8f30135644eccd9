#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"
#include "platform/status.h"
#include "renaming/rename_log_file.h"

namespace glyphwash {

// Writes Apply's entries into the log file ahead of their renames, a batch
// at a time, so that a process killed at any moment leaves a file whose
// record covers every rename that reached the disk. The bytes are those a
// full save writes for the section -- its heading once, then one line per
// entry -- so a reader cannot tell the file was written in steps.
//
// A batch is staged (Stage), written with one write (Write), and then its
// renames run; a rename that did not happen takes back its own entry and
// every later one (RetractFrom). Entries written for renames that never ran
// -- the process was killed first -- are harmless: Rollback counts an entry
// whose new name is gone and whose old name is there as restored.
//
// One journal serves the batches of many folders in turn (Begin, then
// EndSection), a whole tree's, with one file open for appending.
//
// The caller holds the log (RenameLogFile::Acquire) for the journal's life.
class LogJournal {
 public:
  // Written records are synced at least this often, which bounds what a
  // power loss can take.
  static constexpr std::chrono::milliseconds kSyncInterval{100};
  // The most entries one write carries.
  static constexpr std::size_t kBatchSize = 256;

  // Rewrites the file from memory where it does not hold exactly what memory
  // does (which proves it can be written and makes appends land after a
  // whole last line), then opens it for appending. Fails when the file
  // cannot be written.
  static Result<std::unique_ptr<LogJournal>> Start(RenameLogFile& log, FileSystem& fs);

  // The entries that follow are `folder`'s, in a section at the end of the
  // file. The user's message on failure.
  Status Begin(std::u16string folder);
  // Closes the folder's section as a save does (an empty line after its
  // lines, written with the next section's first batch or by Finish) and
  // syncs when the interval has passed. The user's message on failure; the
  // file still reads the same then, and Finish saves it.
  Status EndSection();

  // Adds the entry to the log and to the batch to be written. A key the
  // record holds already fails with Exists and no text: a second entry for
  // it would keep only the later one, and the first renamed entry would lose
  // its way back.
  Status Stage(std::u16string_view key, std::u16string_view value);
  std::size_t Staged() const { return entries_.size(); }
  // Writes the staged entries with one write, syncing when the interval has
  // passed. On failure nothing of the batch is recorded, and the error is
  // the user's message.
  Status Write();
  // Takes back the written batch's entries from the `first`-th on (counted
  // from 0): their renames did not happen. The batch ends here.
  void RetractFrom(std::size_t first);
  // Ends the batch: every entry of it stays.
  void Keep() { EndBatch(); }
  // Syncs when the interval has passed since the last sync: a long batch on a
  // slow medium keeps the power-loss bound. The user's message on failure.
  Status SyncIfDue();
  // Makes every record durable; the user's message on failure.
  Status Sync();
  // Closes the section, so that the file holds exactly what a save would
  // write, and syncs. The user's message on failure.
  Status Finish();
  // Whether the file holds exactly what memory does, as a save would write
  // it: no entry that had to be taken back could not be cut off.
  bool FileMatchesLog() const { return file_matches_; }

 private:
  LogJournal(RenameLogFile& log, FileSystem& fs, std::unique_ptr<AppendFile> file);
  void EndBatch();
  Status Open();
  // Writes the empty line that closes the last section, when it is due.
  Status WriteClose();

  struct Entry {
    std::uint64_t offset;  // where its bytes begin in the file (its heading's, for the first)
    std::size_t key_at;    // its key in keys_
    std::size_t key_length;
  };
  std::u16string_view KeyOf(const Entry& entry) const {
    return std::u16string_view(keys_).substr(entry.key_at, entry.key_length);
  }

  RenameLogFile& log_;
  FileSystem& fs_;
  std::unique_ptr<AppendFile> file_;
  std::u16string folder_;
  bool heading_written_ = false;
  bool close_pending_ = false;    // the last section's empty line is still to be written
  bool close_in_buffer_ = false;  // the batch's bytes begin with it
  bool file_matches_ = true;
  std::string buffer_;                         // the batch's bytes
  std::vector<Entry> entries_;                 // the batch's entries, in order
  std::u16string keys_;                        // their keys, one after the other
  std::size_t first_with_heading_ = SIZE_MAX;  // the batch's entry written after the heading
  std::chrono::steady_clock::time_point last_sync_;
};

}  // namespace glyphwash
