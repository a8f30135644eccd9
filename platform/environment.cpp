/*
 * Answers questions about the running process on POSIX: its variables, executable, working folder
 * and terminal. The folder functions read variables through the Environment passed in, so a caller
 * can supply its own values. System bytes become UTF-16 through the name codec and turn back into
 * bytes only for a system call.
 */
#include "platform/environment.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/folder_path.h"
#include "platform/name_codec.h"
#include "platform/path_syntax.h"

namespace glyphwash {

namespace {

// Compares device and inode after following symbolic links, so two names of one folder match. If
// either can't be examined, they count as different.
bool SameEntry(const std::string& a, const std::string& b) {
  struct stat first {};
  struct stat second {};
  return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 &&
         first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

}  // namespace

std::u16string ProcessEnvironment::Variable(std::string_view name) const {
  const char* value = std::getenv(std::string(name).c_str());
  return value ? NameFromBytes(value) : std::u16string();
}

std::u16string ProcessEnvironment::ExecutablePath() const {
  std::string buffer(256, '\0');
  while (true) {
    // readlink writes no NUL, so the returned length alone marks the end. A result of 256 in the
    // first buffer leads to a retry with 512.
    const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length < 0) return {};
    // A result that fills the buffer may have been cut short.
    if (static_cast<std::size_t>(length) < buffer.size()) {
      buffer.resize(static_cast<std::size_t>(length));
      return NameFromBytes(buffer);
    }
    buffer.resize(buffer.size() * 2);
  }
}

std::u16string LocalAppDataFolder(const Environment& environment) {
  if (std::u16string folder = environment.Variable("LOCALAPPDATA"); !folder.empty()) return folder;
  // A relative XDG_DATA_HOME is invalid by the XDG rules: it would move with
  // the working folder.
  if (std::u16string folder = environment.Variable("XDG_DATA_HOME"); folder.starts_with(u'/')) {
    return folder;
  }
  const std::u16string home = environment.Variable("HOME");
  if (home.empty()) return {};
  return JoinPath(home, u".local/share");
}

std::u16string ConfigFolder(const Environment& environment) {
  // Relative, it is invalid by the XDG rules, as XDG_DATA_HOME is.
  if (std::u16string folder = environment.Variable("XDG_CONFIG_HOME"); folder.starts_with(u'/')) {
    return folder;
  }
  return JoinPath(environment.Variable("HOME"), u".config");
}

std::u16string CurrentFolder(const Environment& environment) {
  const std::u16string pwd = environment.Variable("PWD");
  // PWD is only a variable and may be stale, so it must also name the same folder as ".".
  // Comparing it with its tidied form refuses a spelling that tidying would change.
  if (IsAbsolutePath(pwd) && FullFolderPath(pwd, u"/") == WithoutTrailingDelimiter(pwd) &&
      SameEntry(NameToBytes(pwd), ".")) {
    return WithoutTrailingDelimiter(pwd);
  }
  std::string buffer(4096, '\0');
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return {};  // removed, or above us unreadable
    buffer.resize(buffer.size() * 2);
  }
  // Cuts off the unused rest of the buffer, which would otherwise stay in the name as NULs.
  buffer.resize(std::strlen(buffer.c_str()));
  return NameFromBytes(buffer);
}

bool IsTerminal(std::FILE* stream) { return isatty(fileno(stream)) == 1; }

}  // namespace glyphwash
