#include <string>
#include <vector>

#include "app/window_main.h"
#include "cli/command_line.h"
#include "platform/name_codec.h"
#include "platform/real_file_system.h"

#if !defined(_WIN32)
#include <dlfcn.h>

#include <clocale>
#include <cstdio>

#include "platform/environment.h"
#include "util/translation.h"

namespace {

// A line on stderr, after the program's name.
void Complain(const std::string& text) {
  std::fputs(("glyphwash: " + text + "\n").c_str(), stderr);
}

// Loads the window's module from beside the program (its resolved path, as
// the table is found) and runs it. Loading Qt with its libraries costs a
// command more than its work on a tree of a thousand folders, so only the
// window pays it.
int RunWindow(int argc, char* argv[]) {
  // Its complaints in the user's language; the window sets the whole locale itself.
#if defined(LC_MESSAGES)
  std::setlocale(LC_MESSAGES, "");
#endif
  const glyphwash::ProcessEnvironment environment;
  const std::u16string executable = environment.ExecutablePath();
  glyphwash::StartTranslation(executable);
  const std::string program = glyphwash::NameToBytes(executable);
  const std::size_t slash = program.rfind('/');
  if (program.empty() || slash == std::string::npos) {
    Complain(glyphwash::TrU8("cannot start the window: the program's own path is unknown"));
    return 1;
  }
  // Without a display Qt would abort with advice about reinstalling; over
  // ssh the commands are what works.
  if (environment.Variable("DISPLAY").empty() && environment.Variable("WAYLAND_DISPLAY").empty() &&
      environment.Variable("QT_QPA_PLATFORM").empty()) {
    Complain(
        glyphwash::TrU8("cannot open the window: no display (DISPLAY or WAYLAND_DISPLAY); the "
                        "commands list, apply, rollback and log work without one"));
    return 1;
  }
  const auto loader_failed = [] {
    const std::string reason = dlerror();
    // TRANSLATORS: %1 is the system's reason, from the dynamic loader.
    Complain(glyphwash::Filled(glyphwash::TrU8("cannot start the window: %1"), {reason}));
    return 1;
  };
  const std::string module = program.substr(0, slash + 1) + kWindowModuleName;
  void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return loader_failed();
  using Entry = int (*)(int, char**);
  const auto entry = reinterpret_cast<Entry>(dlsym(handle, kWindowEntryName));
  if (entry == nullptr) return loader_failed();
  // Never unloaded: Qt's exit handlers run from the module.
  return entry(argc, argv);
}

}  // namespace
#endif

#if defined(_WIN32)
#include <windows.h>
// shellapi.h needs windows.h before it.
#include <shellapi.h>

#include "platform/win32/win32_text.h"

namespace {

// The arguments as UTF-16 from the system, in the name codec's bytes: the C
// runtime's argv holds them in the ANSI code page, which cannot spell every
// name. Kept for the whole run, as argv is.
std::vector<std::string> g_arguments;
std::vector<char*> g_argv;

bool TakeWideArguments(int& argc, char**& argv) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return false;
  for (int i = 0; i < count; ++i) {
    g_arguments.push_back(glyphwash::NameToBytes(glyphwash::win32::FromWide(wide[i])));
  }
  LocalFree(wide);
  for (std::string& argument : g_arguments) g_argv.push_back(argument.data());
  g_argv.push_back(nullptr);
  argc = count;
  argv = g_argv.data();
  return true;
}

}  // namespace
#endif

int main(int argc, char* argv[]) {
#if defined(_WIN32)
  if (!TakeWideArguments(argc, argv)) return glyphwash::kExitFailed;
  // Output is UTF-8, as on Linux; a console shows it as such.
  SetConsoleOutputCP(CP_UTF8);
#endif
  const std::vector<std::string> args(argv + 1, argv + argc);
  // A command runs without the window, and so without a display: no Qt GUI
  // is set up for it.
  glyphwash::RealFileSystem fs;
  const auto exists = [&fs](const std::string& name) {
    return fs.Exists(glyphwash::NameFromBytes(name));
  };
  if (glyphwash::IsCommandLine(args, exists)) return glyphwash::RunCommandLine(argc, argv);
#if defined(_WIN32)
  return glyphwash_window_main(argc, argv);
#else
  return RunWindow(argc, argv);
#endif
}
