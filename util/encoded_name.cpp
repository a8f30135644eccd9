#include "util/encoded_name.h"

#include <algorithm>
#include <cstdint>

#include "platform/number_text.h"

namespace glyphwash {

namespace {

constexpr char16_t kEscape = u'\\';

// Characters that would not survive a line of the log unchanged at this
// position.
bool NeedsHexEscape(std::u16string_view name, std::size_t i) {
  const char16_t c = name[i];
  if (c < 0x20) return true;
  if (c == u' ') return i == 0 || i + 1 == name.size();
  if (c == u'[' || c == u';') return i == 0;
  return false;
}

// The units below 64 that are encoded wherever they stand: the controls,
// "=" and ":". One test per unit for the letters above.
constexpr std::uint64_t kEncodedBelow64 = 0xFFFFFFFFull | (1ull << u'=') | (1ull << u':');

}  // namespace

bool EncodesAsItIs(std::u16string_view name) {
  if (name.empty()) return true;
  if (name.front() == u' ' || name.front() == u'[' || name.front() == u';' || name.back() == u' ') {
    return false;
  }
  for (const char16_t c : name) {
    if (c < 64 ? (kEncodedBelow64 >> c) & 1 : c == kEscape) return false;
  }
  return true;
}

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
      AppendHexEscape(c, out);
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
      AppendHexEscape(c, out);  // the low byte: the escaped byte itself
    } else if (c >= 0x80 && c <= 0x9F) {
      // A C1 control character, as its two UTF-8 bytes.
      AppendHexEscape(static_cast<char16_t>(0xC0 | (c >> 6)), out);
      AppendHexEscape(static_cast<char16_t>(0x80 | (c & 0x3F)), out);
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

// Every row and log line asks this, most of them of a name without either
// character: a loop without an early exit, which the compiler does many
// units at a time.
bool DecodesAsItIs(std::u16string_view encoded) {
  bool found = false;
  for (const char16_t c : encoded) found |= (c == u':') | (c == kEscape);
  return !found;
}

// ":" and "\" are single bytes in UTF-8, and no byte of a longer sequence,
// nor a byte the name codec keeps as it is, equals either.
bool DecodesAsItIs(std::string_view encoded_bytes) {
  bool found = false;
  for (const char c : encoded_bytes) found |= (c == ':') | (c == '\\');
  return !found;
}

void DecodeNameInto(std::u16string_view encoded, std::u16string& out) {
  if (DecodesAsItIs(encoded)) {
    out.assign(encoded);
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
    } else if (const std::optional<char16_t> unit = HexEscapeAt(encoded, i)) {
      out += *unit;
      i += 4;
    } else {
      out += c;
      out += next;
      i += 2;
    }
  }
}

}  // namespace glyphwash
