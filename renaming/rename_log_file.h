#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"

namespace glyphwash {

// The rename log: per folder, the renames Apply performed and Rollback has
// not undone. Held in memory and rewritten whole on Save, in ini layout:
// UTF-8 with a byte-order mark, CR LF after every line, "[folder]" then its
// lines "encoded new name=encoded old name", then an empty line.
//
// Folders and keys are matched as the file system compares names. Entry
// operations cost O(1) on average.
class RenameLogFile {
 public:
  RenameLogFile(FileSystem& fs, std::u16string path);
  ~RenameLogFile();
  RenameLogFile(const RenameLogFile&) = delete;
  RenameLogFile& operator=(const RenameLogFile&) = delete;

  const std::u16string& Path() const { return path_; }

  // Reads the file; a missing file is an empty log. A file that cannot be
  // read gives `Cannot open file "<path>". <system error text>`.
  std::optional<std::u16string> Load();

  // Rewrites the file from memory; on failure
  // `Cannot create file "<path>". <system error text>` and memory keeps its
  // changes.
  std::optional<std::u16string> Save();

  // Whether the folder has a section holding at least one line.
  bool HasRecord(std::u16string_view folder) const;
  // Every section name in order, empty sections included.
  std::vector<std::u16string> ListFolders() const;
  // The folder's lines ("key=value", or as read when a line had no "=").
  std::vector<std::u16string> ReadRecord(std::u16string_view folder) const;

  // Creates the section at the end when missing; replaces the value of an
  // existing key in place, else appends.
  void WriteEntry(std::u16string_view folder, std::u16string_view key, std::u16string_view value);
  void DeleteEntry(std::u16string_view folder, std::u16string_view key);
  void EraseRecord(std::u16string_view folder);

  // The file's bytes as Save writes them, and their reading.
  std::string Serialize() const;
  void Parse(std::string_view bytes);

 private:
  struct Section;
  Section* Find(std::u16string_view folder) const;

  FileSystem& fs_;
  std::u16string path_;
  std::vector<std::unique_ptr<Section>> sections_;
};

}  // namespace glyphwash
