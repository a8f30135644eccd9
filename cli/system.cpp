#include "cli/system.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "platform/name_codec.h"
#include "util/folder_path.h"

namespace glyphwash {

namespace {

bool SameEntry(const std::string& a, const std::string& b) {
  struct stat first {};
  struct stat second {};
  return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 &&
         first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

}  // namespace

std::u16string CurrentFolder(const Environment& environment) {
  const std::u16string pwd = environment.Variable("PWD");
  if (pwd.starts_with(u'/') && NormalFolderPath(pwd, u"/") == WithoutTrailingSlash(pwd) &&
      SameEntry(NameToBytes(pwd), ".")) {
    return WithoutTrailingSlash(pwd);
  }
  std::string buffer(4096, '\0');
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return {};  // removed, or above us unreadable
    buffer.resize(buffer.size() * 2);
  }
  buffer.resize(std::strlen(buffer.c_str()));
  return NameFromBytes(buffer);
}

bool IsAbsolutePath(const std::u16string& path) { return path.starts_with(u'/'); }

std::u16string FullFolderPath(const std::u16string& path, const std::u16string& current_folder) {
  return NormalFolderPath(path, current_folder);
}

std::size_t FolderPathDepth(const std::u16string& folder) { return FolderDepth(folder); }

Status FolderAccess(const std::u16string& folder) {
  DIR* handle = opendir(NameToBytes(folder).c_str());
  if (handle == nullptr) return Status::Failure(NameFromBytes(std::strerror(errno)));
  closedir(handle);
  return {};
}

bool IsTerminal(std::FILE* stream) { return isatty(fileno(stream)) == 1; }

}  // namespace glyphwash
