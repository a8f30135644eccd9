#pragma once

#include "platform/file_system.h"

namespace glyphwash {

// The local POSIX file system.
class RealFileSystem : public FileSystem {
 public:
  bool ListFolder(const std::u16string& folder, std::vector<FolderEntry>& entries) override;
  IoResult Rename(const std::u16string& from, const std::u16string& to) override;
  bool Exists(const std::u16string& path) override;
  bool CreateFolderPath(const std::u16string& path) override;
  ReadResult ReadFile(const std::u16string& path) override;
  IoResult WriteFileAtomic(const std::u16string& path, std::string_view bytes) override;
  std::unique_ptr<AppendFile> OpenForAppend(const std::u16string& path, IoResult& result) override;
  LockResult LockExclusive(const std::u16string& path, std::chrono::milliseconds wait) override;
  NameComparison Comparison() const override { return NameComparison::Exact; }
};

}  // namespace glyphwash
