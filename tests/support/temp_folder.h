#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace glyphwash::testing {

// Every entry below `root` (hidden ones and links included, links not
// followed) with its kind and its content or target: two equal snapshots
// are byte-identical trees.
std::map<std::string, std::string> TreeSnapshot(const std::string& root);

// A fresh folder under the system's temporary folder, removed with all its
// content when the object goes. Names are raw bytes, as on disk.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& Path() const { return path_; }
  std::u16string Path16() const;  // through the name codec
  std::string PathOf(std::string_view name) const { return path_ + "/" + std::string(name); }

  void WriteFile(std::string_view name, std::string_view content) const;
  void MakeFolder(std::string_view name) const;
  void MakeFifo(std::string_view name) const;
  void MakeLink(std::string_view name, std::string_view target) const;
  // A file of `size` zero bytes that takes no room on disk.
  void MakeSparseFile(std::string_view name, std::size_t size) const;
  bool Exists(std::string_view name) const;
  std::string ReadFile(std::string_view name) const;  // throws when missing
  // Names of the direct entries, sorted by bytes, hidden ones included.
  std::vector<std::string> Names() const;

 private:
  std::string path_;
};

}  // namespace glyphwash::testing
