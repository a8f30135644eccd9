#include "platform/file_system.h"

#include "platform/path_syntax.h"

namespace glyphwash {

Status FileSystem::RenameInFolder(const std::u16string& folder, std::u16string_view from,
                                  std::u16string_view to) {
  std::u16string prefix = folder;
  if (!prefix.ends_with(kPathDelimiter)) prefix += kPathDelimiter;
  return Rename(prefix + std::u16string(from), prefix + std::u16string(to));
}

}  // namespace glyphwash
