#include "platform/path_syntax.h"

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
  if (path.empty() || path.back() != kPathDelimiter) path += kPathDelimiter;
  path += name;
  return path;
}

std::u16string FileNameOf(std::u16string_view path) {
  return std::u16string(path.substr(FileNameStart(path)));
}

std::u16string WithoutExtension(std::u16string_view path) {
  const std::size_t name_start = FileNameStart(path);
  const std::size_t dot = path.rfind(u'.');
  if (dot == std::u16string_view::npos || dot <= name_start) return std::u16string(path);
  return std::u16string(path.substr(0, dot));
}

}  // namespace glyphwash
