#pragma once

#include "platform/file_system.h"

namespace glyphwash {

// The local POSIX file system.
class RealFileSystem : public FileSystem {
 public:
  bool ListFolder(const std::u16string& folder, std::vector<FolderEntry>& entries) override;
  bool Rename(const std::u16string& from, const std::u16string& to) override;
  bool Exists(const std::u16string& path) override;
  bool CreateFolderPath(const std::u16string& path) override;
  ReadResult ReadFile(const std::u16string& path, std::size_t max_bytes) override;
  IoResult WriteFileAtomic(const std::u16string& path, std::string_view bytes) override;
  NameComparison Comparison() const override { return NameComparison::Exact; }
};

}  // namespace glyphwash
