// The child of run_process_test: what it was given, told back. Its
// arguments (after the first, its exit status) go to stdout, each ended
// with NUL; its working folder and GLYPHWASH_PROBE to stderr, the same way.
// `--flood N` first writes N bytes to stderr and then to stdout, more than a
// pipe holds, so a runner that reads one stream to its end before the other
// waits for ever.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <windows.h>
// shellapi.h needs windows.h before it.
#include <shellapi.h>
#else
#include <unistd.h>
#endif

namespace {

#if defined(_WIN32)
// UTF-8, as the tests spell every name.
std::string Utf8(const wchar_t* text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string bytes(size > 0 ? size - 1 : 0, '\0');
  if (size > 1) WideCharToMultiByte(CP_UTF8, 0, text, -1, bytes.data(), size, nullptr, nullptr);
  return bytes;
}

// Read back from the command line as the programs read theirs.
std::vector<std::string> Arguments() {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  for (int i = 0; i < count; ++i) arguments.push_back(Utf8(wide[i]));
  LocalFree(wide);
  return arguments;
}

std::string WorkingFolder() {
  wchar_t folder[32768];
  return GetCurrentDirectoryW(32768, folder) ? Utf8(folder) : "?";
}

std::string Probe() {
  wchar_t value[32768];
  return GetEnvironmentVariableW(L"GLYPHWASH_PROBE", value, 32768) ? Utf8(value) : "(unset)";
}
#else
std::vector<std::string> arguments_;
std::vector<std::string> Arguments() { return arguments_; }
std::string WorkingFolder() {
  char folder[4096];
  return getcwd(folder, sizeof folder) ? folder : "?";
}
std::string Probe() {
  const char* value = std::getenv("GLYPHWASH_PROBE");
  return value ? value : "(unset)";
}
#endif

void Write(std::FILE* stream, const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fputc('\0', stream);
}

}  // namespace

int main([[maybe_unused]] int argc, [[maybe_unused]] char* argv[]) {
#if defined(_WIN32)
  // Bytes as they are, without "\r" put before every "\n".
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
#else
  arguments_.assign(argv, argv + argc);
#endif
  const std::vector<std::string> arguments = Arguments();
  if (arguments.size() < 2) return 99;
  std::size_t first = 2;
  if (arguments.size() > 3 && arguments[2] == "--flood") {
    const std::string flood(std::stoul(arguments[3]), 'x');
    std::fwrite(flood.data(), 1, flood.size(), stderr);
    std::fwrite(flood.data(), 1, flood.size(), stdout);
    first = 4;
  }
  for (std::size_t i = first; i < arguments.size(); ++i) Write(stdout, arguments[i]);
  Write(stderr, WorkingFolder());
  Write(stderr, Probe());
  return std::atoi(arguments[1].c_str());
}
