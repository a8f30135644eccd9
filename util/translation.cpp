#include "util/translation.h"

#include "platform/name_codec.h"

#if defined(GLYPHWASH_GETTEXT)
#include <libintl.h>
#include <sys/stat.h>
#endif

namespace glyphwash {

namespace {

constexpr const char* kDomain = "glyphwash";

#if defined(GLYPHWASH_GETTEXT)
bool IsFolder(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool IsFile(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// pgettext's lookup: the context and the text joined by EOT, as xgettext
// writes msgctxt into the catalogue. The English text when none has it.
const char* ContextLookup(const char* context, const char* text) {
  const std::string id = std::string(context) + '\004' + text;
  const char* found = ::dgettext(kDomain, id.c_str());
  return found == id.c_str() ? text : found;
}
#endif

template <typename Char>
std::basic_string<Char> FilledIn(std::basic_string_view<Char> format,
                                 std::initializer_list<std::basic_string_view<Char>> args) {
  std::basic_string<Char> text;
  text.reserve(format.size());
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] == Char('%') && i + 1 < format.size() && format[i + 1] >= Char('1') &&
        format[i + 1] <= Char('9')) {
      const std::size_t number = static_cast<std::size_t>(format[i + 1] - Char('1'));
      if (number < args.size()) {
        text += *(args.begin() + number);
        ++i;
        continue;
      }
    }
    text += format[i];
  }
  return text;
}

}  // namespace

std::string LocaleFolderFor(std::u16string_view executable_path) {
#if defined(GLYPHWASH_GETTEXT)
  const std::string program = NameToBytes(executable_path);
  const std::size_t slash = program.rfind('/');
  if (slash == std::string::npos) return {};
  const std::string folder = program.substr(0, slash + 1);
  for (const char* up : {"../share/locale", "../../share/locale"}) {
    if (IsFolder(folder + up)) return folder + up;
  }
#else
  (void)executable_path;
#endif
  return {};
}

bool HasCatalogue(const std::string& language) {
#if defined(GLYPHWASH_GETTEXT)
  const char* folder = ::bindtextdomain(kDomain, nullptr);
  if (folder == nullptr || language.empty()) return false;
  return IsFile(std::string(folder) + "/" + language + "/LC_MESSAGES/" + kDomain + ".mo");
#else
  (void)language;
  return false;
#endif
}

void StartTranslation(std::u16string_view executable_path) {
#if defined(GLYPHWASH_GETTEXT)
  if (const std::string folder = LocaleFolderFor(executable_path); !folder.empty()) {
    ::bindtextdomain(kDomain, folder.c_str());
  }
  ::bind_textdomain_codeset(kDomain, "UTF-8");
  // strerror's texts, which the messages quote as reasons.
  ::bind_textdomain_codeset("libc", "UTF-8");
#else
  (void)executable_path;
#endif
}

std::string TrU8(const char* text) {
#if defined(GLYPHWASH_GETTEXT)
  return ::dgettext(kDomain, text);
#else
  return text;
#endif
}

std::string TrCU8(const char* context, const char* text) {
#if defined(GLYPHWASH_GETTEXT)
  return ContextLookup(context, text);
#else
  (void)context;
  return text;
#endif
}

std::string TrNU8(const char* singular, const char* plural, unsigned long n) {
#if defined(GLYPHWASH_GETTEXT)
  return ::dngettext(kDomain, singular, plural, n);
#else
  return n == 1 ? singular : plural;
#endif
}

std::u16string Tr(const char* text) { return NameFromBytes(TrU8(text)); }
std::u16string TrC(const char* context, const char* text) {
  return NameFromBytes(TrCU8(context, text));
}
std::u16string TrN(const char* singular, const char* plural, unsigned long n) {
  return NameFromBytes(TrNU8(singular, plural, n));
}

std::u16string Filled(std::u16string_view format, std::initializer_list<std::u16string_view> args) {
  return FilledIn(format, args);
}
std::string Filled(std::string_view format, std::initializer_list<std::string_view> args) {
  return FilledIn(format, args);
}

}  // namespace glyphwash
