#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>

#include "platform/file_system.h"
#include "platform/status.h"
#include "renaming/rename_log_file.h"

namespace glyphwash {

// Writes Apply's entries into the log file ahead of their renames, a batch
// at a time, and makes each batch durable before any of its renames runs, so
// that neither a killed process nor a power cut leaves a renamed entry
// without its record. The bytes are those a full save writes for the
// sections -- each heading once, then one line per entry, then an empty
// line -- so a reader cannot tell the file was written in steps.
//
// The entries are staged (Begin, Stage), handed over (Commit), and written
// and synced on the journal's own thread while the caller renames the batch
// before: a batch costs the longer of its sync and its renames, not both.
// WaitDurable tells when they may be renamed. A batch may hold the entries
// of many folders, each in a section of its own.
//
// The entries written or staged and not yet settled are "open", counted in
// order from the first. Settle keeps the first ones for good (their renames
// happened); RetractFrom takes back an open entry and every later one (its
// rename did not happen, nor theirs). Entries written for renames that never
// ran -- the process was killed first -- are harmless: Rollback counts an
// entry whose new name is gone and whose old name is there as restored.
//
// The caller holds the log (RenameLogFile::Acquire) for the journal's life.
// Only the calling thread uses the journal; the file is the journal
// thread's while a commit is in hand.
class LogJournal {
 public:
  // The most entries one write carries.
  static constexpr std::size_t kBatchSize = 512;

  // Rewrites the file from memory where it does not hold exactly what memory
  // does (which proves it can be written and makes appends land after a
  // whole last line), then opens it for appending. Fails when the file
  // cannot be written.
  static Result<std::unique_ptr<LogJournal>> Start(RenameLogFile& log, FileSystem& fs);
  ~LogJournal();
  LogJournal(const LogJournal&) = delete;
  LogJournal& operator=(const LogJournal&) = delete;

  // The entries staged next are `folder`'s, in a section at the end of the
  // file. A section of that name in memory must have no lines (the folder
  // has no record) and makes way for the new one, which rewrites the file:
  // only while nothing is open. The user's message on failure.
  Status Begin(std::u16string folder);
  // Adds the entry to the log and to the batch to be written. A new name the
  // record holds already fails with Exists and no text: a second entry for
  // it would keep only the later one, and the first renamed entry would lose
  // its way back. Fails with the user's message once the file could not be
  // cut back.
  Status Stage(LogEntryView entry);
  // Entries staged since the last Commit.
  std::size_t Staged() const { return open_.size() - committed_; }
  // Hands the staged entries to the journal's thread, which writes them
  // with one write and syncs them. Waits for the commit before, if any.
  void Commit();
  // Whether a commit is in hand, not yet waited for.
  bool Committing() const { return committing_at_ != kNowhere; }
  // Waits until every committed entry is durable, so that their renames may
  // run. On failure the entries of the commit that failed, and every later
  // one, are taken back, and the error is the user's message.
  Status WaitDurable();
  // Open entries in all, and those among them that are durable (the first).
  std::size_t Open() const { return open_.size(); }
  std::size_t Durable() const { return durable_; }
  // The first `count` open entries stay: their renames happened.
  void Settle(std::size_t count);
  // Takes back the open entries from the `first`-th on: their renames did
  // not happen. Waits for a commit in hand first.
  void RetractFrom(std::size_t first);

  // Closes the last section, so that the file holds exactly what a save
  // would write, and syncs. Nothing may be open. The user's message on
  // failure.
  Status Finish();
  // Makes what was written durable; the user's message on failure.
  Status Sync();
  // Whether the file holds exactly what memory does, as a save would write
  // it: no entry that had to be taken back could not be cut off.
  bool FileMatchesLog() const { return file_matches_; }

 private:
  class Committer;
  static constexpr std::uint64_t kNowhere = UINT64_MAX;

  struct Entry {
    std::uint64_t offset;  // where its bytes begin in the file (its heading's, for a section's first)
    std::size_t key_at;    // its new name in keys_
    std::size_t key_length;
  };
  // A section of the file, from its heading to the empty line that closes it.
  struct Section {
    std::u16string folder;
    std::uint64_t heading_at;
    std::uint64_t close_at = kNowhere;  // not written or staged yet
  };

  LogJournal(RenameLogFile& log, FileSystem& fs);
  Status Reopen();
  std::u16string_view KeyOf(const Entry& entry) const {
    return std::u16string_view(keys_).substr(entry.key_at, entry.key_length);
  }
  // The section that holds the bytes at `offset`.
  const Section& SectionAt(std::uint64_t offset) const;
  // Takes back the open entries from `first` on, cutting the file at `at`.
  void CutBack(std::size_t first, std::uint64_t at);
  void Put(std::string_view bytes) {
    staged_ += bytes;
    end_ += bytes.size();
  }

  RenameLogFile& log_;
  FileSystem& fs_;
  std::unique_ptr<AppendFile> file_;
  std::unique_ptr<Committer> committer_;
  std::u16string folder_;          // whose entries are staged next
  bool heading_due_ = false;       // folder_'s section is still to be begun
  bool file_matches_ = true;
  bool cut_failed_ = false;        // the file holds entries memory no longer does
  std::u16string cut_error_;       // why, as the user's message
  std::deque<Section> sections_;   // those with open entries, and the one before them
  std::deque<Entry> open_;         // in file order
  std::u16string keys_;            // the open entries' new names, one after the other
  std::size_t keys_settled_ = 0;   // how much of keys_ belongs to settled entries
  std::size_t committed_ = 0;      // open entries handed to the thread (the first)
  std::size_t durable_ = 0;        // open entries known durable (the first)
  std::uint64_t committing_at_ = kNowhere;  // where the commit in hand begins
  std::string staged_;             // the bytes of the staged entries
  std::uint64_t end_ = 0;          // where the next staged byte goes in the file
};

}  // namespace glyphwash
