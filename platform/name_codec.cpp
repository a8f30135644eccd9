#include "platform/name_codec.h"

#include <cstdint>
#include <cstring>

#include "platform/utf8_sequence.h"

namespace glyphwash {

namespace {

constexpr char16_t kEscapeBase = 0xDC00;

bool InRange(unsigned char byte, unsigned char low, unsigned char high) {
  return byte >= low && byte <= high;
}

bool EightAscii(const char* bytes) {
  std::uint64_t word = 0;
  std::memcpy(&word, bytes, sizeof word);
  return (word & 0x8080808080808080u) == 0;
}

bool IsHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }
bool IsEscapedByte(char32_t unit) { return unit >= 0xDC80 && unit <= 0xDCFF; }

// Generalized UTF-8: also encodes lone surrogates, which only reach here from
// text that did not come from a file name on disk. Into a buffer with room
// for it; returns the end of what it wrote.
char* PutUtf8(char32_t code_point, char* out) {
  if (code_point < 0x80) {
    *out++ = static_cast<char>(code_point);
  } else if (code_point < 0x800) {
    *out++ = static_cast<char>(0xC0 | (code_point >> 6));
    *out++ = static_cast<char>(0x80 | (code_point & 0x3F));
  } else if (code_point < 0x10000) {
    *out++ = static_cast<char>(0xE0 | (code_point >> 12));
    *out++ = static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (code_point & 0x3F));
  } else {
    *out++ = static_cast<char>(0xF0 | (code_point >> 18));
    *out++ = static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
    *out++ = static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (code_point & 0x3F));
  }
  return out;
}

}  // namespace

std::size_t Utf8SequenceLength(std::string_view bytes, std::size_t pos) {
  auto at = [&](std::size_t i) -> unsigned char {
    return pos + i < bytes.size() ? static_cast<unsigned char>(bytes[pos + i]) : 0;
  };
  if (pos >= bytes.size()) return 0;
  const unsigned char lead = at(0);
  if (lead < 0x80) return 1;
  // The second byte's range depends on the lead byte; this is what rules out
  // overlong forms, surrogates and values above U+10FFFF.
  std::size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (InRange(lead, 0xC2, 0xDF)) {
    length = 2;
  } else if (InRange(lead, 0xE0, 0xEF)) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (InRange(lead, 0xF0, 0xF4)) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (!InRange(at(1), low, high)) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (!InRange(at(i), 0x80, 0xBF)) return 0;
  }
  return length;
}

std::u16string NameFromBytes(std::string_view bytes) {
  std::u16string name;
  NameFromBytesInto(bytes, name);
  return name;
}

void NameFromBytesInto(std::string_view bytes, std::u16string& name) {
  // Never more units than bytes: sized for that and cut back at the end, so
  // that no unit pays for a capacity check of its own.
  name.resize(bytes.size());
  char16_t* out = name.data();
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    // Most names are mostly ASCII: eight such bytes at a time, one test.
    while (pos + 8 <= bytes.size() && EightAscii(bytes.data() + pos)) {
      for (std::size_t i = 0; i < 8; ++i) out[i] = static_cast<unsigned char>(bytes[pos + i]);
      out += 8;
      pos += 8;
    }
    if (pos == bytes.size()) break;
    const auto lead = static_cast<unsigned char>(bytes[pos]);
    if (lead < 0x80) {
      *out++ = lead;
      ++pos;
      continue;
    }
    // Two bytes: the accented letters of most scripts, decoded here rather
    // than by the general check below.
    if (InRange(lead, 0xC2, 0xDF) && pos + 1 < bytes.size() &&
        InRange(static_cast<unsigned char>(bytes[pos + 1]), 0x80, 0xBF)) {
      *out++ = static_cast<char16_t>(((lead & 0x1F) << 6) | (bytes[pos + 1] & 0x3F));
      pos += 2;
      continue;
    }
    const std::size_t length = Utf8SequenceLength(bytes, pos);
    if (length == 0) {
      *out++ = static_cast<char16_t>(kEscapeBase + lead);
      ++pos;
      continue;
    }
    char32_t code_point = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
      code_point = (code_point << 6) | (static_cast<unsigned char>(bytes[pos + i]) & 0x3F);
    }
    if (code_point < 0x10000) {
      *out++ = static_cast<char16_t>(code_point);
    } else {
      code_point -= 0x10000;
      *out++ = static_cast<char16_t>(0xD800 + (code_point >> 10));
      *out++ = static_cast<char16_t>(0xDC00 + (code_point & 0x3FF));
    }
    pos += length;
  }
  name.resize(static_cast<std::size_t>(out - name.data()));
}

std::string NameToBytes(std::u16string_view name) {
  std::string bytes;
  AppendNameBytes(name, bytes);
  return bytes;
}

void AppendNameBytes(std::u16string_view name, std::string& bytes) {
  // Sized for the worst case (three bytes a unit) and cut back at the end,
  // so that no unit pays for a capacity check of its own.
  const std::size_t start = bytes.size();
  bytes.resize(start + 3 * name.size());
  char* const first = bytes.data() + start;
  char* out = first;
  const char16_t* in = name.data();
  const char16_t* const end = in + name.size();
  while (in != end) {
    const char32_t unit = *in++;
    // ASCII and the accented letters of most scripts first: one test each.
    if (unit < 0x80) {
      *out++ = static_cast<char>(unit);
    } else if (unit < 0x800) {
      out = PutUtf8(unit, out);
    } else if (IsHighSurrogate(unit) && in != end && IsLowSurrogate(*in)) {
      out = PutUtf8(0x10000 + ((unit - 0xD800) << 10) + (*in++ - 0xDC00), out);
    } else if (IsEscapedByte(unit)) {
      *out++ = static_cast<char>(unit - kEscapeBase);
    } else {
      out = PutUtf8(unit, out);
    }
  }
  bytes.resize(start + static_cast<std::size_t>(out - first));
}

}  // namespace glyphwash
