#include "tests/support/faulty_file_system.h"

#include <utility>

namespace glyphwash::testing {

namespace {

// Counts down the appends the file system allows.
class CountedAppendFile : public AppendFile {
 public:
  CountedAppendFile(std::unique_ptr<AppendFile> inner, int& appends_left)
      : inner_(std::move(inner)), appends_left_(appends_left) {}

  Status Append(std::string_view bytes) override {
    if (appends_left_ == 0) return Status::Failure(u"No space left on device");
    if (appends_left_ > 0) --appends_left_;
    return inner_->Append(bytes);
  }
  Status Truncate(std::uint64_t size) override { return inner_->Truncate(size); }
  Status Sync() override { return inner_->Sync(); }
  std::uint64_t Size() const override { return inner_->Size(); }

 private:
  std::unique_ptr<AppendFile> inner_;
  int& appends_left_;
};

}  // namespace

Status FaultyFileSystem::ListFolder(const std::u16string& folder,
                                    std::vector<FolderEntry>& entries) {
  return inner_.ListFolder(folder, entries);
}

Status FaultyFileSystem::Rename(const std::u16string& from, const std::u16string& to) {
  ++rename_calls_;
  if (rename_calls_ == fail_rename_number_) return Status::Failure(u"Permission denied");
  Status renamed = inner_.Rename(from, to);
  if (renamed.ok()) done_renames_.emplace_back(from, to);
  return renamed;
}

bool FaultyFileSystem::Exists(const std::u16string& path) { return inner_.Exists(path); }

Status FaultyFileSystem::CreateFolderPath(const std::u16string& path) {
  return inner_.CreateFolderPath(path);
}

Result<std::string> FaultyFileSystem::ReadFile(const std::u16string& path, std::size_t max_bytes) {
  return inner_.ReadFile(path, max_bytes);
}

Status FaultyFileSystem::WriteFileAtomic(const std::u16string& path, std::string_view bytes) {
  if (writes_left_ == 0) return Status::Failure(u"Input/output error");
  if (writes_left_ > 0) --writes_left_;
  return inner_.WriteFileAtomic(path, bytes);
}

Result<std::unique_ptr<AppendFile>> FaultyFileSystem::OpenForAppend(const std::u16string& path) {
  Result<std::unique_ptr<AppendFile>> file = inner_.OpenForAppend(path);
  if (!file.ok()) return file;
  return std::make_unique<CountedAppendFile>(std::move(file).value(), appends_left_);
}

Result<std::unique_ptr<FileLock>> FaultyFileSystem::LockExclusive(const std::u16string& path,
                                                                  std::chrono::milliseconds wait) {
  return inner_.LockExclusive(path, wait);
}

}  // namespace glyphwash::testing
