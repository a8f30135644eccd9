#include "util/folder_path.h"

#include <algorithm>
#include <vector>

namespace glyphwash {

std::u16string WithoutTrailingSlash(std::u16string path) {
  while (path.size() > 1 && path.back() == u'/') path.pop_back();
  return path;
}

std::u16string NormalFolderPath(std::u16string_view path, std::u16string_view current_folder) {
  std::u16string whole;
  if (!path.starts_with(u'/')) {
    whole = current_folder;
    whole += u'/';
  }
  whole += path;

  std::vector<std::u16string_view> names;
  const std::u16string_view text(whole);
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t slash = std::min(text.find(u'/', start), text.size());
    const std::u16string_view name = text.substr(start, slash - start);
    if (name == u"..") {
      if (!names.empty()) names.pop_back();
    } else if (!name.empty() && name != u".") {
      names.push_back(name);
    }
    start = slash + 1;
  }
  if (names.empty()) return u"/";
  std::u16string normal;
  for (const std::u16string_view name : names) {
    normal += u'/';
    normal += name;
  }
  return normal;
}

std::size_t FolderDepth(std::u16string_view normal_path) {
  if (normal_path == u"/") return 0;
  return static_cast<std::size_t>(std::count(normal_path.begin(), normal_path.end(), u'/'));
}

}  // namespace glyphwash
