#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry.h"

namespace glyphwash {

// What the registry and its stand-in share: which names it takes, and how
// its values are stored as bytes and read back as the types asked for.
// registry_values.cpp also holds the parts of RegistryKey and RegistryStore
// that both halves have in common.

// The registry's value types, by their numbers there (REG_SZ and so on).
inline constexpr std::uint32_t kRegistryString = 1;
inline constexpr std::uint32_t kRegistryExpandString = 2;
inline constexpr std::uint32_t kRegistryBinary = 3;
inline constexpr std::uint32_t kRegistryDword = 4;

// The parts of a key path ("\"-separated; empty parts are skipped); nullopt
// when a part cannot be a key name (too long, or with a control character).
std::optional<std::vector<std::u16string>> RegistryKeyParts(std::u16string_view path);

// The parts joined with "\", the first `count` of them.
std::u16string JoinRegistryKeyParts(const std::vector<std::u16string>& parts, std::size_t count);

bool HasLineBreakOrNul(std::u16string_view text);

// False for a value name the registry does not take: a line break, NUL, or
// too long.
bool ValidRegistryValueName(std::u16string_view name);

// Text as UTF-16LE bytes and back; an odd last byte is dropped.
std::string Utf16LeBytes(std::u16string_view text);
std::u16string TextFromUtf16Le(std::string_view bytes);

// A dword as its four little-endian bytes and back (`bytes` holds four).
std::string DwordBytes(std::uint32_t value);
std::uint32_t DwordFromBytes(std::string_view bytes);

// The syntax of a registry export (the stand-in's file, and what the tests
// read and write on both systems).

// Reads a quoted text starting at `pos` (on the opening quote), undoing the
// "\\" and "\"" escapes; `pos` ends after the closing quote.
std::optional<std::u16string> ReadRegistryQuoted(std::u16string_view line, std::size_t& pos);

// A value line, "Name"=data or @=data (the key's unnamed value): the name
// and the text after "="; nullopt for a line that names no value the
// registry takes.
struct RegistryValueLine {
  std::u16string name;
  std::u16string_view data;
};
std::optional<RegistryValueLine> ReadRegistryValueLine(std::u16string_view line);

struct RegistryData {
  std::uint32_t type = 0;
  std::string data;
};

// The text after "=" of a value line; nullopt for one that cannot be read.
std::optional<RegistryData> ParseRegistryData(std::u16string_view text);

// A value's line, `name` (empty: the default value, "@") and its data as
// an export writes them, with its line break.
void AppendRegistryValueLine(std::u16string_view name, std::uint32_t type, std::string_view data,
                             std::u16string& out);

}  // namespace glyphwash
