#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/file_system.h"

namespace glyphwash::testing {

// Passes every call to a real file system, but fails the Nth rename (counted
// from 1) or every atomic write on request, and records the renames that
// went through.
class FaultyFileSystem : public FileSystem {
 public:
  explicit FaultyFileSystem(FileSystem& inner) : inner_(inner) {}

  void FailRenameNumber(int n) { fail_rename_number_ = n; }
  void FailWrites(bool fail) { fail_writes_ = fail; }
  const std::vector<std::pair<std::u16string, std::u16string>>& DoneRenames() const {
    return done_renames_;
  }
  int RenameCalls() const { return rename_calls_; }

  bool ListFolder(const std::u16string& folder, std::vector<FolderEntry>& entries) override;
  bool Rename(const std::u16string& from, const std::u16string& to) override;
  bool Exists(const std::u16string& path) override;
  bool CreateFolderPath(const std::u16string& path) override;
  ReadResult ReadFile(const std::u16string& path, std::size_t max_bytes) override;
  IoResult WriteFileAtomic(const std::u16string& path, std::string_view bytes) override;
  NameComparison Comparison() const override { return inner_.Comparison(); }

 private:
  FileSystem& inner_;
  int fail_rename_number_ = 0;
  bool fail_writes_ = false;
  int rename_calls_ = 0;
  std::vector<std::pair<std::u16string, std::u16string>> done_renames_;
};

}  // namespace glyphwash::testing
