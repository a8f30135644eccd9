#pragma once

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

// The per-user configuration folder: XDG_CONFIG_HOME, else $HOME/.config. On
// Windows: APPDATA.
std::u16string ConfigFolder(const Environment& environment);

}  // namespace glyphwash
