// The program on Windows: the command line alone (the window is not built
// there). Its arguments are taken as UTF-16 from the system, since argv
// holds them in the ANSI code page, which cannot spell every name.
#include <windows.h>
// shellapi.h needs windows.h before it.
#include <shellapi.h>

#include <string>
#include <vector>

#include "cli/command_line.h"
#include "platform/name_codec.h"
#include "platform/win32/win32_text.h"

int main() {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return glyphwash::kExitFailed;
  std::vector<std::string> arguments;
  for (int i = 0; i < count; ++i) {
    arguments.push_back(glyphwash::NameToBytes(glyphwash::win32::FromWide(wide[i])));
  }
  LocalFree(wide);
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  // Output is UTF-8, as on Linux; a console shows it as such.
  SetConsoleOutputCP(CP_UTF8);
  return glyphwash::RunCommandLine(count, argv.data());
}
