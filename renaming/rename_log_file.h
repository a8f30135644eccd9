#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/file_system.h"
#include "platform/status.h"

namespace glyphwash {

// One line of a folder's record: a rename Rollback undoes, both names as on
// disk. A line without "=", as a hand edit may leave, names no rename:
// `is_rename` is false and `new_name` holds the line as it stands.
struct LogEntry {
  std::u16string new_name;
  std::u16string old_name;
  bool is_rename = true;

  friend bool operator==(const LogEntry&, const LogEntry&) = default;
};

// An entry to record, names as on disk; the log copies what it keeps.
struct LogEntryView {
  std::u16string_view new_name;
  std::u16string_view old_name;
};

// The rename log: per folder, the renames Apply performed and Rollback has
// not undone. Held in memory and rewritten whole on Save, in ini layout:
// UTF-8 with a byte-order mark, CR LF after every line, "[folder]" then its
// lines "encoded new name=encoded old name", then an empty line. Only the
// log and its journal know that spelling: entries come and go as names.
//
// Folders and entries (by their new names) are matched as the file system
// compares names. Entry operations cost O(1) on average.
//
// Several windows and commands share the file. Whatever changes it does so
// under the log's lock, on the file as it is then (Acquire), so what another
// program recorded meanwhile is kept.
class RenameLogFile {
 public:
  RenameLogFile(FileSystem& fs, std::u16string path);
  ~RenameLogFile();
  RenameLogFile(const RenameLogFile&) = delete;
  RenameLogFile& operator=(const RenameLogFile&) = delete;

  const std::u16string& Path() const { return path_; }
  // The file system the log lives on, which also holds the folders it names.
  FileSystem& Files() const { return fs_; }

  // Reads the file; a missing file is an empty log. A file that cannot be
  // read gives `Cannot open file "<path>". <system error text>`.
  Status Load();

  // Whether the file holds exactly what Save would write now: it was saved,
  // or read and laid out as a save lays it out, and nothing changed since.
  bool FileMatchesMemory() const;
  // The file was brought to what memory holds by other means (the journal's
  // appends).
  void NoteFileMatchesMemory() { file_state_ = FileState::Saved; }

  // Rewrites the file from memory; on failure
  // `Cannot create file "<path>". <system error text>` and memory keeps its
  // changes.
  Status Save();

  // How long a command waits for another program's hold on the log before
  // it tells the user the log is busy.
  static constexpr std::chrono::milliseconds kLockWait{2000};

  // Takes the lock, waiting up to `wait` while another program holds it, and
  // reads the file as it is now. The lock is the command's exclusive hold on
  // the file until it ends; the error says why, as the user is told.
  Result<std::unique_ptr<FileLock>> Acquire(std::chrono::milliseconds wait);
  // `Cannot create file "<path>". <error>`: the log cannot be written.
  std::u16string CannotCreate(const std::u16string& error) const;

  // Whether the folder has a section holding at least one line.
  bool HasRecord(std::u16string_view folder) const;
  // How many lines the folder's record holds.
  std::size_t RecordSize(std::u16string_view folder) const;
  // Whether the folder has a section, with lines or without.
  bool HasSection(std::u16string_view folder) const { return Find(folder) != nullptr; }
  // Every section name in order, empty sections included.
  std::vector<std::u16string> ListFolders() const;
  // The folder's entries, in order.
  std::vector<LogEntry> ReadRecord(std::u16string_view folder) const;
  // Whether the folder's record has an entry renamed to `new_name`.
  bool HasEntry(std::u16string_view folder, std::u16string_view new_name) const;

  // Changes when the folder's lines do, so a record shown earlier can be told
  // from what the file holds now.
  std::uint64_t RecordFingerprint(std::u16string_view folder) const;

  // Creates the section at the end when missing; replaces an entry of the
  // same new name in place, else appends. Returns the line's bytes as a save
  // writes them, valid until the log changes again.
  std::string_view WriteEntry(std::u16string_view folder, LogEntryView entry);
  // As WriteEntry for a new name the folder's record lacks; when it has the
  // name, nothing changes and the result is empty. One lookup where a check
  // and a write would take two.
  std::optional<std::string_view> AddEntry(std::u16string_view folder, LogEntryView entry);
  // Drops the entry renamed to `new_name`.
  void DeleteEntry(std::u16string_view folder, std::u16string_view new_name);
  void EraseRecord(std::u16string_view folder);
  // Gives the folder's section the name `to`, in its place; an empty section
  // of that name makes way. The caller checks that `to` has no record.
  void RenameRecord(std::u16string_view folder, std::u16string_view to);

  // The file's bytes as Save writes them, and their reading.
  std::string Serialize() const;
  // A section's heading line as Serialize writes it, line break included.
  static std::string HeadingLine(std::u16string_view folder);
  void Parse(std::string_view bytes);

 private:
  struct Section;
  Section* Find(std::u16string_view folder) const;
  Section& FindOrAdd(std::u16string_view folder);
  Section& AddSection(std::u16string name);
  std::optional<std::string_view> PutEntry(std::u16string_view folder, LogEntryView entry,
                                           bool replace);
  void IndexFolders();
  void IndexKeys(Section& section) const;
  std::string_view LineKey(const Section& section, std::size_t line) const;
  bool LineHasKey(const Section& section, std::size_t line, std::string_view name_key) const;
  // The key index's question: does this line have `name_key`?
  auto HasKey(const Section& section, std::string_view name_key) const {
    return [this, &section, name_key](std::uint32_t line) {
      return LineHasKey(section, line, name_key);
    };
  }
  std::u16string KeyOf(std::u16string_view name) const;
  // The index's key of an entry's new name, made in `out` where it is not
  // `key_bytes` themselves: from a line's key as the file spells it, or from
  // the name.
  std::string_view LineIndexKey(std::string_view key_bytes, std::string& out) const;
  std::string_view NameIndexKey(std::u16string_view name, std::string& out) const;
  // Appends the name as a line spells it; whether that is the name as it is.
  bool AppendEncoded(std::u16string_view name, std::string& bytes) const;
  void ParseBytes();
  std::size_t AppendBytes(std::string_view bytes);
  void CollectGarbage();

  FileSystem& fs_;
  std::u16string path_;
  std::vector<std::unique_ptr<Section>> sections_;
  // Name key of a folder -> the first section of that name.
  std::unordered_map<std::u16string, Section*> folders_;
  bool repeats_folders_ = false;  // some sections share a name
  // The last folder found, spelled as asked: a batch asks for one folder
  // 100,000 times.
  mutable std::u16string found_folder_;
  mutable Section* found_section_ = nullptr;
  // Every line's bytes as the file holds them; sections refer to them by
  // offset. Lines replaced or deleted leave garbage until it outweighs the
  // rest.
  std::string bytes_;
  std::size_t garbage_ = 0;
  // What the file holds: what was read into bytes_, what Save wrote, or not
  // known since memory changed.
  enum class FileState { Unknown, Loaded, Saved };
  FileState file_state_ = FileState::Unknown;
  // Reused for every entry operation, so that a batch allocates nothing per
  // entry for them.
  mutable std::string line_;
  mutable std::string folded_;
  mutable std::u16string escaped_;
};

}  // namespace glyphwash
