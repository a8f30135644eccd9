#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/file_system.h"

namespace glyphwash::testing {

// Passes every call to a real file system, but fails the Nth rename (counted
// from 1), every atomic write or every append on request, and records the
// renames that went through.
class FaultyFileSystem : public FileSystem {
 public:
  explicit FaultyFileSystem(FileSystem& inner) : inner_(inner) {}

  void FailRenameNumber(int n) { fail_rename_number_ = n; }
  void FailWrites(bool fail) { writes_left_ = fail ? 0 : -1; }
  // Atomic writes after the first `n` fail.
  void FailWritesAfter(int n) { writes_left_ = n; }
  // Appends after the Nth (counted from 1 over every file opened) fail.
  void FailAppendsAfter(int n) { appends_left_ = n; }
  const std::vector<std::pair<std::u16string, std::u16string>>& DoneRenames() const {
    return done_renames_;
  }
  int RenameCalls() const { return rename_calls_; }

  Status ListFolder(const std::u16string& folder, std::vector<FolderEntry>& entries) override;
  Status Rename(const std::u16string& from, const std::u16string& to) override;
  bool Exists(const std::u16string& path) override;
  Status CreateFolderPath(const std::u16string& path) override;
  Result<std::string> ReadFile(const std::u16string& path, std::size_t max_bytes) override;
  Status WriteFileAtomic(const std::u16string& path, std::string_view bytes) override;
  Result<std::unique_ptr<AppendFile>> OpenForAppend(const std::u16string& path) override;
  Result<std::unique_ptr<FileLock>> LockExclusive(const std::u16string& path,
                                                  std::chrono::milliseconds wait) override;
  NameComparison Comparison() const override { return inner_.Comparison(); }

 private:
  FileSystem& inner_;
  int fail_rename_number_ = 0;
  int writes_left_ = -1;   // -1: never fail
  int appends_left_ = -1;  // -1: never fail
  int rename_calls_ = 0;
  std::vector<std::pair<std::u16string, std::u16string>> done_renames_;
};

}  // namespace glyphwash::testing
