/*
 * Takes paths apart and joins them as text alone, without asking the file system. Cuts are made at
 * the host's delimiters, and only the folder test compares names, by the rule its caller passes.
 */
#include "platform/path_syntax.h"

#include <algorithm>

#include "platform/name_compare.h"

namespace glyphwash {

namespace {

std::size_t FileNameStart(std::u16string_view path) {
  const std::size_t delimiter = path.find_last_of(kPathDelimiters);
  return delimiter == std::u16string_view::npos ? 0 : delimiter + 1;
}

}  // namespace

std::u16string JoinPath(std::u16string_view folder, std::u16string_view name) {
  std::u16string path;
  path.reserve(folder.size() + 1 + name.size());
  path += folder;
  // An empty folder also gets the delimiter, so "" and "a" give "/a" where that is "/".
  if (path.empty() || path.back() != kPathDelimiter) path += kPathDelimiter;
  path += name;
  return path;
}

std::u16string FileNameOf(std::u16string_view path) {
  return std::u16string(path.substr(FileNameStart(path)));
}

// The result is a view into the caller's text and must not outlive it.
std::u16string_view FolderPartOf(std::u16string_view path) {
  const std::size_t delimiter = path.find_last_of(kPathDelimiters);
  return delimiter == std::u16string_view::npos ? std::u16string_view() : path.substr(0, delimiter);
}

std::vector<std::u16string_view> PathNames(std::u16string_view path) {
  std::vector<std::u16string_view> names;
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t end = std::min(path.find_first_of(kPathDelimiters, start), path.size());
    if (end > start) names.push_back(path.substr(start, end - start));
    // Steps past the end after the last name, which ends the loop: "/a//b" stops at 0, 2, 3 and 5,
    // yielding "a" and "b".
    start = end + 1;
  }
  return names;
}

bool IsWithinFolder(std::u16string_view path, std::u16string_view folder,
                    NameComparison comparison) {
  if (folder.empty() || path.size() < folder.size() ||
      !NamesEqual(path.substr(0, folder.size()), folder, comparison)) {
    return false;
  }
  // A shared prefix is not enough: "/a/bc" continues "/a/b" with "c", so it lies outside. The size
  // test comes first and keeps the index in range.
  return path.size() == folder.size() || IsPathDelimiter(folder.back()) ||
         IsPathDelimiter(path[folder.size()]);
}

std::u16string WithoutExtension(std::u16string_view path) {
  const std::size_t name_start = FileNameStart(path);
  const std::size_t dot = path.rfind(u'.');
  if (dot == std::u16string_view::npos || dot <= name_start) return std::u16string(path);
  return std::u16string(path.substr(0, dot));
}

}  // namespace glyphwash
