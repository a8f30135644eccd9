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
  std::u16string ExecutablePath() const override;  // from /proc/self/exe
};

// The per-user local application data folder: LOCALAPPDATA, else
// XDG_DATA_HOME, else $HOME/.local/share; empty when all are empty.
std::u16string LocalAppDataFolder(const Environment& environment);

// The file name of a path (the text after its last "/").
std::u16string FileNameOf(std::u16string_view path);

}  // namespace glyphwash
