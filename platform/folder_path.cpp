/*
 * Brings a folder path to one spelling by splitting it into names and joining them again, and
 * measures depth by counting delimiters, which is right only for a path already in that spelling.
 */
#include "platform/folder_path.h"

#include <algorithm>
#include <vector>

#include "platform/path_syntax.h"

namespace glyphwash {

bool IsAbsolutePath(std::u16string_view path) { return path.starts_with(kPathDelimiter); }

std::u16string WithoutTrailingDelimiter(std::u16string path) {
  while (path.size() > 1 && path.back() == kPathDelimiter) path.pop_back();
  return path;
}

std::u16string FullFolderPath(std::u16string_view path, std::u16string_view current_folder) {
  std::u16string whole;
  if (!IsAbsolutePath(path)) {
    whole = current_folder;
    whole += kPathDelimiter;
  }
  whole += path;

  // With the current folder /a/b, the path ../c pushes a and b, drops b, then pushes c: /a/c.
  std::vector<std::u16string_view> names;
  for (const std::u16string_view name : PathNames(whole)) {
    if (name == u"..") {
      if (!names.empty()) names.pop_back();
    } else if (name != u".") {
      names.push_back(name);
    }
  }
  // The loop below writes a delimiter only before a name, so the root would come out empty.
  if (names.empty()) return std::u16string(1, kPathDelimiter);
  std::u16string normal;
  for (const std::u16string_view name : names) {
    normal += kPathDelimiter;
    normal += name;
  }
  return normal;
}

std::size_t FolderDepth(std::u16string_view folder) {
  if (folder.size() == 1 && folder[0] == kPathDelimiter) return 0;
  return static_cast<std::size_t>(std::count(folder.begin(), folder.end(), kPathDelimiter));
}

}  // namespace glyphwash
