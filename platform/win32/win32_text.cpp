#include "platform/win32/win32_text.h"

#include <algorithm>

namespace glyphwash::win32 {

std::wstring Wide(std::u16string_view text) { return std::wstring(text.begin(), text.end()); }

std::u16string FromWide(std::wstring_view text) {
  std::u16string out;
  FromWideInto(text, out);
  return out;
}

void FromWideInto(std::wstring_view text, std::u16string& out) { out.assign(text.begin(), text.end()); }

std::u16string ErrorText(DWORD error) {
  wchar_t* buffer = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::u16string text;
  if (length > 0 && buffer) text = FromWide(std::wstring_view(buffer, length));
  LocalFree(buffer);
  while (!text.empty() && (text.back() == u'\n' || text.back() == u'\r' || text.back() == u' ')) {
    text.pop_back();
  }
  if (text.empty()) text = u"Error " + FromWide(std::to_wstring(error));
  return text;
}

namespace {

bool IsDelimiter(char16_t c) { return c == u'\\' || c == u'/'; }

// "." and ".." are resolved by the system only without the prefix.
bool HasDotPart(std::u16string_view path) {
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = start;
    while (end < path.size() && !IsDelimiter(path[end])) ++end;
    const std::u16string_view part = path.substr(start, end - start);
    if (part == u"." || part == u"..") return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

std::wstring SystemPath(std::u16string_view path) {
  if (path.empty() || path.find(u'\0') != std::u16string_view::npos) return {};
  const bool drive = path.size() >= 3 && path[1] == u':' && IsDelimiter(path[2]);
  const bool unc = path.size() >= 3 && IsDelimiter(path[0]) && IsDelimiter(path[1]) &&
                   path[2] != u'?' && path[2] != u'.';
  if ((!drive && !unc) || HasDotPart(path)) return Wide(path);
  std::wstring system = unc ? L"\\\\?\\UNC\\" + Wide(path.substr(2)) : L"\\\\?\\" + Wide(path);
  std::replace(system.begin(), system.end(), L'/', L'\\');
  return system;
}

}  // namespace glyphwash::win32
