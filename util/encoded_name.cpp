#include "util/encoded_name.h"

#include <algorithm>

#include "platform/path_syntax.h"

namespace glyphwash {

namespace {

constexpr char16_t kEscape = u'\\';
constexpr char16_t kHexDigits[] = u"0123456789ABCDEF";

void AppendHexEscape(std::u16string& out, char16_t c) {
  out += kEscape;
  out += u'x';
  out += kHexDigits[(c >> 4) & 0xF];
  out += kHexDigits[c & 0xF];
}

int HexValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  return -1;
}

// Characters that would not survive a line of the log unchanged at this
// position.
bool NeedsHexEscape(std::u16string_view name, std::size_t i) {
  const char16_t c = name[i];
  if (c < 0x20) return true;
  if (c == u' ') return i == 0 || i + 1 == name.size();
  if (c == u'[' || c == u';') return i == 0;
  return false;
}

// Almost every name: nothing to escape, so it is copied whole.
bool EncodesAsItIs(std::u16string_view name) {
  if (name.empty()) return true;
  if (name.front() == u' ' || name.front() == u'[' || name.front() == u';' || name.back() == u' ') {
    return false;
  }
  for (const char16_t c : name) {
    if (c < 0x20 || c == u'=' || c == u':' || c == kEscape) return false;
  }
  return true;
}

}  // namespace

std::u16string EncodeName(std::u16string_view name) {
  std::u16string out;
  EncodeNameInto(name, out);
  return out;
}

void EncodeNameInto(std::u16string_view name, std::u16string& out) {
  if (EncodesAsItIs(name)) {
    out.assign(name);
    return;
  }
  out.clear();
  out.reserve(name.size() + 2);
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char16_t c = name[i];
    if (c == u'=') {
      out += u':';
    } else if (c == u':' || c == kEscape) {
      out += kEscape;
      out += c;
    } else if (NeedsHexEscape(name, i)) {
      AppendHexEscape(out, c);
    } else {
      out += c;
    }
  }
}

std::u16string EscapeForDisplay(std::u16string_view name) {
  std::u16string out;
  out.reserve(name.size());
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char16_t c = name[i];
    // The low half of a surrogate pair can look like an escaped byte.
    const bool paired = i > 0 && name[i - 1] >= 0xD800 && name[i - 1] <= 0xDBFF;
    if (c == kEscape) {
      out += kEscape;
      out += kEscape;
    } else if (c < 0x20 || c == 0x7F || (c >= 0xDC80 && c <= 0xDCFF && !paired)) {
      AppendHexEscape(out, c);  // the low byte: the escaped byte itself
    } else if (c >= 0x80 && c <= 0x9F) {
      // A C1 control character, as its two UTF-8 bytes.
      AppendHexEscape(out, static_cast<char16_t>(0xC0 | (c >> 6)));
      AppendHexEscape(out, static_cast<char16_t>(0x80 | (c & 0x3F)));
    } else {
      out += c;
    }
  }
  return out;
}

// Malformed escapes (a lone "\" at the end, "\x" without two hex digits, "\"
// before any other character) are kept as they stand, so any text decodes
// to something definite.
std::u16string DecodeName(std::u16string_view encoded) {
  std::u16string out;
  DecodeNameInto(encoded, out);
  return out;
}

void DecodeNameInto(std::u16string_view encoded, std::u16string& out) {
  if (std::none_of(encoded.begin(), encoded.end(),
                   [](char16_t c) { return c == u':' || c == kEscape; })) {
    out.assign(encoded);  // nothing encoded in it
    return;
  }
  out.clear();
  out.reserve(encoded.size());
  std::size_t i = 0;
  while (i < encoded.size()) {
    const char16_t c = encoded[i];
    if (c == u':') {
      out += u'=';
      ++i;
      continue;
    }
    if (c != kEscape || i + 1 == encoded.size()) {
      out += c;
      ++i;
      continue;
    }
    const char16_t next = encoded[i + 1];
    if (next == kEscape || next == u':') {
      out += next;
      i += 2;
    } else if (next == u'x' && i + 3 < encoded.size() && HexValue(encoded[i + 2]) >= 0 &&
               HexValue(encoded[i + 3]) >= 0) {
      out += static_cast<char16_t>(HexValue(encoded[i + 2]) * 16 + HexValue(encoded[i + 3]));
      i += 4;
    } else {
      out += c;
      out += next;
      i += 2;
    }
  }
}

std::u16string JoinPath(std::u16string_view folder, std::u16string_view name) {
  std::u16string path;
  path.reserve(folder.size() + 1 + name.size());
  path += folder;
  if (path.empty() || path.back() != kPathDelimiter) path += kPathDelimiter;
  path += name;
  return path;
}

}  // namespace glyphwash
