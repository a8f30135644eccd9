#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace glyphwash {

// The process environment the program reads.
class Environment {
 public:
  virtual ~Environment() = default;
  // The variable's value; empty when unset.
  virtual std::u16string Variable(std::string_view name) const = 0;
  // Full path of the running executable.
  virtual std::u16string ExecutablePath() const = 0;
};

class ProcessEnvironment : public Environment {
 public:
  std::u16string Variable(std::string_view name) const override;
  // From /proc/self/exe; on Windows from GetModuleFileNameW.
  std::u16string ExecutablePath() const override;
};

// The per-user local application data folder: LOCALAPPDATA, else
// XDG_DATA_HOME, else $HOME/.local/share; empty when all are empty. On
// Windows: LOCALAPPDATA, else the shell's FOLDERID_LocalAppData.
std::u16string LocalAppDataFolder(const Environment& environment);

// The working folder as the user's shell names it, in the folder tree's form
// (folder_path.h). POSIX: $PWD when it names the working folder in that
// form (so a folder reached through a symbolic link keeps that name, as in
// the window's tree), else the system's own name for it. Windows: the
// process's working folder. Empty when the working folder has no name any
// more (it was removed).
std::u16string CurrentFolder(const Environment& environment);

// Whether the stream writes to a terminal (progress is shown there only).
bool IsTerminal(std::FILE* stream);

// The per-user configuration folder: XDG_CONFIG_HOME, else $HOME/.config. On
// Windows: APPDATA.
std::u16string ConfigFolder(const Environment& environment);

}  // namespace glyphwash
