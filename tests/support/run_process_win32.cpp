#include <windows.h>

#include <algorithm>
#include <stdexcept>
#include <thread>

#include "platform/name_codec.h"
#include "platform/win32/win32_text.h"
#include "tests/support/run_process.h"

namespace glyphwash::testing {

namespace {

[[noreturn]] void ThrowSystemError(const std::string& what) {
  throw std::runtime_error(what + ": " + NameToBytes(win32::ErrorText(GetLastError())));
}

std::wstring Wide(const std::string& text) { return win32::Wide(NameFromBytes(text)); }

// A path as a folder or program is named to CreateProcessW: "\" throughout,
// since the temporary folders' names are joined with "/".
std::wstring WidePath(const std::string& path) {
  std::wstring wide = Wide(path);
  std::replace(wide.begin(), wide.end(), L'/', L'\\');
  return wide;
}

class Handle {
 public:
  Handle() = default;
  explicit Handle(HANDLE handle) : handle_(handle) {}
  ~Handle() { Close(); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE get() const { return handle_; }
  HANDLE* out() { return &handle_; }
  void Close() {
    if (handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    handle_ = nullptr;
  }

 private:
  HANDLE handle_ = nullptr;
};

// One argument as CommandLineToArgvW and the C runtime read it back: quoted
// when it is empty or holds a space, tab, line break or quote; inside quotes
// a run of backslashes is doubled where a quote, or the closing quote,
// follows it, and a quote is escaped.
void AppendArgument(std::wstring& line, const std::wstring& argument) {
  if (!line.empty()) line += L' ';
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    line += argument;
    return;
  }
  line += L'"';
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"') backslashes = backslashes * 2 + 1;
    line.append(backslashes, L'\\');
    backslashes = 0;
    line += c;
  }
  line.append(backslashes * 2, L'\\');
  line += L'"';
}

// The program's name is read by other rules: up to the closing quote, with
// no escapes. A path never holds a quote.
std::wstring CommandLine(const std::vector<std::string>& argv) {
  std::wstring line = L"\"" + WidePath(argv.at(0)) + L"\"";
  for (std::size_t i = 1; i < argv.size(); ++i) AppendArgument(line, Wide(argv[i]));
  return line;
}

// "NAME=value" strings, each ended with NUL, sorted by name without regard
// to case as Windows keeps them, and a NUL after the last.
std::wstring EnvironmentBlock(const std::vector<std::string>& environment) {
  std::vector<std::wstring> entries;
  for (const std::string& entry : environment) entries.push_back(Wide(entry));
  const auto name = [](const std::wstring& entry) { return entry.substr(0, entry.find(L'=')); };
  std::sort(entries.begin(), entries.end(), [&](const std::wstring& a, const std::wstring& b) {
    return CompareStringOrdinal(name(a).c_str(), -1, name(b).c_str(), -1, TRUE) == CSTR_LESS_THAN;
  });
  std::wstring block;
  for (const std::wstring& entry : entries) block += entry + L'\0';
  block += L'\0';
  if (entries.empty()) block += L'\0';
  return block;
}

// Reads the pipe until every writer has closed it.
void Drain(HANDLE pipe, std::string& into) {
  char buffer[4096];
  DWORD read = 0;
  while (ReadFile(pipe, buffer, sizeof buffer, &read, nullptr) && read > 0)
    into.append(buffer, read);
}

// A pipe whose writing end the child inherits and whose reading end stays
// the test's.
void MakePipe(Handle& read, Handle& write) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  if (!CreatePipe(read.out(), write.out(), &inherit, 0)) ThrowSystemError("CreatePipe");
  if (!SetHandleInformation(read.get(), HANDLE_FLAG_INHERIT, 0)) {
    ThrowSystemError("SetHandleInformation");
  }
}

}  // namespace

ProcessResult RunProcess(const std::vector<std::string>& argv,
                         const std::vector<std::string>& environment, const std::string& folder,
                         ProcessUser user) {
  if (user != ProcessUser::Current) {
    throw std::runtime_error(
        "RunProcess: another user is a POSIX test's (tests run as root there)");
  }
  Handle out_read, out_write, err_read, err_write;
  MakePipe(out_read, out_write);
  MakePipe(err_read, err_write);
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  Handle input(CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                           OPEN_EXISTING, 0, nullptr));
  if (input.get() == INVALID_HANDLE_VALUE) ThrowSystemError("CreateFileW NUL");

  // Only these three handles reach the child, so that no other pipe of the
  // test's is held open by it.
  HANDLE inherited[] = {input.get(), out_write.get(), err_write.get()};
  SIZE_T size = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  std::vector<char> attributes(size);
  auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributes.data());
  if (!InitializeProcThreadAttributeList(list, 1, 0, &size)) {
    ThrowSystemError("InitializeProcThreadAttributeList");
  }
  struct ListGuard {
    LPPROC_THREAD_ATTRIBUTE_LIST list;
    ~ListGuard() { DeleteProcThreadAttributeList(list); }
  } list_guard{list};
  if (!UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                                 sizeof inherited, nullptr, nullptr)) {
    ThrowSystemError("UpdateProcThreadAttribute");
  }

  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = input.get();
  startup.StartupInfo.hStdOutput = out_write.get();
  startup.StartupInfo.hStdError = err_write.get();
  startup.lpAttributeList = list;
  std::wstring command_line = CommandLine(argv);
  std::wstring block = EnvironmentBlock(environment);
  const std::wstring program = WidePath(argv.at(0));
  const std::wstring working_folder = WidePath(folder);
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, TRUE,
                      CREATE_UNICODE_ENVIRONMENT | CREATE_NO_WINDOW | EXTENDED_STARTUPINFO_PRESENT,
                      block.data(), working_folder.c_str(), &startup.StartupInfo, &process)) {
    ThrowSystemError("CreateProcessW " + argv[0]);
  }
  Handle process_handle(process.hProcess);
  CloseHandle(process.hThread);
  // The child holds its own copies now: the pipes end when it does.
  out_write.Close();
  err_write.Close();
  input.Close();

  ProcessResult result;
  std::thread err_reader([&] { Drain(err_read.get(), result.err); });
  Drain(out_read.get(), result.out);
  err_reader.join();
  WaitForSingleObject(process_handle.get(), INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(process_handle.get(), &code);
  // An exception status (0xC0000005 and the like) is no exit of its own.
  result.exit_status = code >= 0xC0000000u ? -1 : static_cast<int>(code);
  return result;
}

std::vector<std::string> StartEnvironment() {
  std::vector<std::string> environment;
  for (const wchar_t* name : {L"PATH", L"SystemRoot"}) {
    const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
    if (size == 0) continue;
    std::wstring value(size, L'\0');
    value.resize(GetEnvironmentVariableW(name, value.data(), size));
    environment.push_back(NameToBytes(win32::FromWide(std::wstring(name) + L"=" + value)));
  }
  return environment;
}

// The window is linked into the program on Windows: the program alone.
void InstallProgram(const std::string& built, const std::string& path) {
  const std::wstring from = WidePath(built);
  const std::wstring to = WidePath(path);
  if (CreateHardLinkW(to.c_str(), from.c_str(), nullptr)) return;
  if (!CopyFileW(from.c_str(), to.c_str(), TRUE)) ThrowSystemError("cannot copy " + built);
}

}  // namespace glyphwash::testing
