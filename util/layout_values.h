#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace glyphwash {

// Pure helpers of the layout store: key names, value packing and parsing.

// Cuts the text from the last "_" on, when there is a "_" after the first
// character: "foMain_1" -> "foMain", "_x" -> "_x".
std::u16string StripNameSuffix(std::u16string_view name);

// The parts between occurrences of `separator`: always one more part than
// occurrences, parts may be empty.
std::vector<std::u16string> SplitByChar(std::u16string_view text, char16_t separator);

// The application's title before the program sets one: the executable's file
// name cut at its first ".", every character after the first lower-cased
// ("/opt/MyTool.exe" -> "Mytool").
std::u16string DefaultTitle(std::u16string_view executable_path);

// "\Software\Korvane\" + the default title + "\".
std::u16string RegistryBase(std::u16string_view executable_path);

// `base` followed by `path`, every run of "\" counted as one. Empty names in
// the chain of parents therefore leave no trace in a key.
std::u16string JoinKeyPath(std::u16string_view base, std::u16string_view path);

// Origin (left, top) and Size (width, height) are saved as low | high << 16
// on a signed 32-bit integer, so a negative low also fills the high half.
std::int32_t PackPair(std::int32_t low, std::int32_t high);

struct Placement {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;

  friend bool operator==(const Placement&, const Placement&) = default;
};

// Unpacks Origin and Size as unsigned halves, then moves a left beyond the
// screen's width, or a top beyond its height, to 0 (equal stays).
Placement UnpackPlacement(std::int32_t origin, std::int32_t size, int screen_width,
                          int screen_height);

// A restored window made to lie within `area` (the screen's free part): no
// smaller than the minimum unless the area is, no larger than the area, and
// moved in as far as it sticks out. A value from the store, hand-edited or
// from another screen, never leaves a window unmapped, huge or out of sight.
Placement FitPlacement(Placement window, const Placement& area, int min_width, int min_height);

// Column widths saved as decimals joined by ";".
std::u16string JoinWidths(const std::vector<int>& widths);

// The first min(parts, count) widths of a saved ColWidths value; nullopt when
// one of them is not a non-negative decimal number (an empty part is not).
std::optional<std::vector<int>> ParseWidths(std::u16string_view text, int count);

// A decimal integer with an optional "-"; nullopt for anything else or for a
// number beyond 32 bits.
std::optional<std::int32_t> ParseDecimal(std::u16string_view text);

}  // namespace glyphwash
