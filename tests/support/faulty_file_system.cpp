#include "tests/support/faulty_file_system.h"

namespace glyphwash::testing {

bool FaultyFileSystem::ListFolder(const std::u16string& folder, std::vector<FolderEntry>& entries) {
  return inner_.ListFolder(folder, entries);
}

bool FaultyFileSystem::Rename(const std::u16string& from, const std::u16string& to) {
  ++rename_calls_;
  if (rename_calls_ == fail_rename_number_) return false;
  if (!inner_.Rename(from, to)) return false;
  done_renames_.emplace_back(from, to);
  return true;
}

bool FaultyFileSystem::Exists(const std::u16string& path) { return inner_.Exists(path); }

bool FaultyFileSystem::CreateFolderPath(const std::u16string& path) {
  return inner_.CreateFolderPath(path);
}

ReadResult FaultyFileSystem::ReadFile(const std::u16string& path, std::size_t max_bytes) {
  return inner_.ReadFile(path, max_bytes);
}

IoResult FaultyFileSystem::WriteFileAtomic(const std::u16string& path, std::string_view bytes) {
  if (fail_writes_) return IoResult::Failure(u"Input/output error");
  return inner_.WriteFileAtomic(path, bytes);
}

}  // namespace glyphwash::testing
