#include "app/AppPaths.h"

#include <optional>

#include "platform/name_codec.h"
#include "platform/path_syntax.h"
#include "platform/registry.h"
#include "platform/shell_places.h"
#include "platform/text_decoding.h"
#include "platform/user_media.h"
#include "renamelist/legacy_names.h"
#include "util/encoded_name.h"
#include "util/layout_values.h"

namespace glyphwash {

namespace {

#if !defined(_WIN32)
// A line or two in practice; a FIFO or a huge file in its place is skipped
// like a missing one.
constexpr std::size_t kUserDirsSizeLimit = std::size_t{1} << 20;

// The value of XDG_DESKTOP_DIR in user-dirs.dirs: a line
// XDG_DESKTOP_DIR="$HOME/Desktop" or with an absolute path.
std::optional<std::u16string> ConfiguredDesktop(const Environment& environment, FileSystem& fs,
                                                const std::u16string& home) {
  const Result<std::string> file =
      fs.ReadFile(JoinPath(ConfigFolder(environment), u"user-dirs.dirs"), kUserDirsSizeLimit);
  if (!file.ok()) return std::nullopt;
  constexpr std::u16string_view kKey = u"XDG_DESKTOP_DIR=\"";
  for (const std::u16string& line : SplitLines(DecodeText(*file))) {
    if (!line.starts_with(kKey) || !line.ends_with(u'"')) continue;
    std::u16string value = line.substr(kKey.size(), line.size() - kKey.size() - 1);
    constexpr std::u16string_view kHome = u"$HOME";
    if (value.starts_with(kHome)) value = home + value.substr(kHome.size());
    if (value.starts_with(u'/')) return value;
  }
  return std::nullopt;
}
#endif

}  // namespace

#if defined(_WIN32)
// The tree's root is the desktop as the shell shows it, and Home its
// profile folder; HOME means nothing to Windows programs.
std::u16string HomeFolder(const Environment& environment) {
  if (std::u16string profile = ShellProfileFolder(); !profile.empty()) return profile;
  std::u16string home = environment.Variable("USERPROFILE");
  return home.empty() ? u"C:\\" : home;
}

std::u16string DesktopFolder(const Environment& environment, FileSystem& fs) {
  const std::u16string desktop = ShellDesktopFolder();
  if (!desktop.empty() && fs.CanList(desktop).ok()) return desktop;
  return HomeFolder(environment);
}
#else
std::u16string HomeFolder(const Environment& environment) {
  std::u16string home = environment.Variable("HOME");
  return home.empty() ? u"/" : home;
}

std::u16string DesktopFolder(const Environment& environment, FileSystem& fs) {
  const std::u16string home = HomeFolder(environment);
  for (const std::optional<std::u16string>& candidate :
       {ConfiguredDesktop(environment, fs, home), std::optional(JoinPath(home, u"Desktop"))}) {
    // A folder that can be listed is one the tree can show; opening it
    // says so without reading a desktop of many entries.
    if (candidate && fs.CanList(*candidate).ok()) return *candidate;
  }
  return home;
}
#endif

AppPaths AppPathsFor(const Environment& environment, FileSystem& fs) {
  AppPaths paths;
  static_cast<ProgramFiles&>(paths) = ProgramFilesFor(environment);
  paths.home = HomeFolder(environment);
  paths.desktop = DesktopFolder(environment, fs);
  paths.layout_store = RegistryFilePath(environment);
  paths.mount_table = std::u16string(kMountTable);
  paths.registry_base = RegistryBase(paths.executable);
  paths.language = LocaleLanguage(NameToBytes(environment.Variable("LC_ALL")),
                                  NameToBytes(environment.Variable("LC_CTYPE")),
                                  NameToBytes(environment.Variable("LANG")));
  return paths;
}

}  // namespace glyphwash
