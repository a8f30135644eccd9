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

}  // namespace glyphwash
