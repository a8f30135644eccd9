#include "tests/support/faulty_file_system.h"

#include <utility>

namespace glyphwash::testing {

namespace {

// Counts down the appends the file system allows.
class CountedAppendFile : public AppendFile {
 public:
  CountedAppendFile(std::unique_ptr<AppendFile> inner, int& appends_left)
      : inner_(std::move(inner)), appends_left_(appends_left) {}

  IoResult Append(std::string_view bytes) override {
    if (appends_left_ == 0) return IoResult::Failure(u"No space left on device");
    if (appends_left_ > 0) --appends_left_;
    return inner_->Append(bytes);
  }
  IoResult Truncate(std::uint64_t size) override { return inner_->Truncate(size); }
  IoResult Sync() override { return inner_->Sync(); }
  std::uint64_t Size() const override { return inner_->Size(); }

 private:
  std::unique_ptr<AppendFile> inner_;
  int& appends_left_;
};

}  // namespace

bool FaultyFileSystem::ListFolder(const std::u16string& folder, std::vector<FolderEntry>& entries) {
  return inner_.ListFolder(folder, entries);
}

IoResult FaultyFileSystem::Rename(const std::u16string& from, const std::u16string& to) {
  ++rename_calls_;
  if (rename_calls_ == fail_rename_number_) return IoResult::Failure(u"Permission denied");
  IoResult renamed = inner_.Rename(from, to);
  if (renamed.ok) done_renames_.emplace_back(from, to);
  return renamed;
}

bool FaultyFileSystem::Exists(const std::u16string& path) { return inner_.Exists(path); }

bool FaultyFileSystem::CreateFolderPath(const std::u16string& path) {
  return inner_.CreateFolderPath(path);
}

ReadResult FaultyFileSystem::ReadFile(const std::u16string& path, std::size_t max_bytes) {
  return inner_.ReadFile(path, max_bytes);
}

IoResult FaultyFileSystem::WriteFileAtomic(const std::u16string& path, std::string_view bytes) {
  if (writes_left_ == 0) return IoResult::Failure(u"Input/output error");
  if (writes_left_ > 0) --writes_left_;
  return inner_.WriteFileAtomic(path, bytes);
}

std::unique_ptr<AppendFile> FaultyFileSystem::OpenForAppend(const std::u16string& path,
                                                            IoResult& result) {
  std::unique_ptr<AppendFile> file = inner_.OpenForAppend(path, result);
  if (!file) return nullptr;
  return std::make_unique<CountedAppendFile>(std::move(file), appends_left_);
}

LockResult FaultyFileSystem::LockExclusive(const std::u16string& path,
                                           std::chrono::milliseconds wait) {
  return inner_.LockExclusive(path, wait);
}

}  // namespace glyphwash::testing
