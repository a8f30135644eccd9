#include "platform/environment.h"

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/name_codec.h"
#include "platform/path_syntax.h"

namespace glyphwash {

std::u16string ProcessEnvironment::Variable(std::string_view name) const {
  const char* value = std::getenv(std::string(name).c_str());
  return value ? NameFromBytes(value) : std::u16string();
}

std::u16string ProcessEnvironment::ExecutablePath() const {
  std::string buffer(256, '\0');
  while (true) {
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

}  // namespace glyphwash
