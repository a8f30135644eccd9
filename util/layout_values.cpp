/*
 * Turns names, widths and window geometry into the text and integers that a settings key holds,
 * and back again, without keeping any state. RegistryBase builds on DefaultTitle, and ParseWidths
 * on SplitByChar and ParseDecimal. PackPair puts two numbers into one value, UnpackPlacement takes
 * two such values apart, and FitPlacement can then bring the result inside an area.
 */
#include "util/layout_values.h"

#include <algorithm>

#include "platform/name_compare.h"
#include "platform/number_text.h"
#include "platform/path_syntax.h"

namespace glyphwash {

// Cuts at the last underscore: edText_2 becomes edText and a_b_2 becomes a_b. A name whose only
// underscore is its first character stays whole, so no name is cut down to nothing.
std::u16string StripNameSuffix(std::u16string_view name) {
  const std::size_t underscore = name.rfind(u'_');
  if (underscore == std::u16string_view::npos || underscore == 0) return std::u16string(name);
  return std::u16string(name.substr(0, underscore));
}

// Gives one part more than there are separators, empty ones included: a;;b has three parts and
// empty text has one.
std::vector<std::u16string> SplitByChar(std::u16string_view text, char16_t separator) {
  std::vector<std::u16string> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find(separator, start);
    if (end == std::u16string_view::npos) {
      parts.emplace_back(text.substr(start));
      return parts;
    }
    parts.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
}

std::u16string DefaultTitle(std::u16string_view executable_path) {
  std::u16string name = FileNameOf(executable_path);
  // Cuts at the first dot, so Ab.Cd.bin gives Ab; a name that starts with a dot gives an empty
  // title.
  if (const std::size_t dot = name.find(u'.'); dot != std::u16string::npos) name.resize(dot);
  if (name.empty()) return name;
  // The first character may be a surrogate pair.
  const std::size_t first = name.size() > 1 && name[0] >= 0xD800 && name[0] <= 0xDBFF &&
                                    name[1] >= 0xDC00 && name[1] <= 0xDFFF
                                ? 2
                                : 1;
  return name.substr(0, first) + LowerCase(std::u16string_view(name).substr(first));
}

std::u16string RegistryBase(std::u16string_view executable_path) {
  return u"\\Software\\Korvane\\" + DefaultTitle(executable_path) + u"\\";
}

std::u16string JoinKeyPath(std::u16string_view base, std::u16string_view path) {
  std::u16string joined;
  joined.reserve(base.size() + path.size());
  for (const std::u16string_view part : {base, path}) {
    for (const char16_t c : part) {
      if (c == u'\\' && !joined.empty() && joined.back() == u'\\') continue;
      joined += c;
    }
  }
  return joined;
}

// A negative low also fills the upper half with ones: -4 and -4 give 0xFFFFFFFC, which
// UnpackPlacement reads as 65532 and 65535.
std::int32_t PackPair(std::int32_t low, std::int32_t high) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(low) |
                                   static_cast<std::uint32_t>(high) << 16);
}

Placement UnpackPlacement(std::int32_t origin, std::int32_t size, int screen_width,
                          int screen_height) {
  const auto origin_bits = static_cast<std::uint32_t>(origin);
  const auto size_bits = static_cast<std::uint32_t>(size);
  Placement placement{static_cast<int>(origin_bits & 0xFFFF), static_cast<int>(origin_bits >> 16),
                      static_cast<int>(size_bits & 0xFFFF), static_cast<int>(size_bits >> 16)};
  if (screen_width < placement.left) placement.left = 0;
  if (screen_height < placement.top) placement.top = 0;
  return placement;
}

Placement FitPlacement(Placement window, const Placement& area, int min_width, int min_height) {
  if (area.width <= 0 || area.height <= 0) return window;
  // Size comes first, as the limits for left and top depend on it. When the area is smaller than
  // the minimum, the inner std::min keeps the lower bound from passing the upper one, which
  // std::clamp does not allow.
  window.width = std::clamp(window.width, std::min(min_width, area.width), area.width);
  window.height = std::clamp(window.height, std::min(min_height, area.height), area.height);
  window.left = std::clamp(window.left, area.left, area.left + area.width - window.width);
  window.top = std::clamp(window.top, area.top, area.top + area.height - window.height);
  return window;
}

std::u16string JoinWidths(const std::vector<int>& widths) {
  std::u16string text;
  for (std::size_t i = 0; i < widths.size(); ++i) {
    if (i > 0) text += u';';
    text += DecimalText(widths[i]);
  }
  return text;
}

std::optional<std::int32_t> ParseDecimal(std::u16string_view text) {
  const bool negative = text.starts_with(u'-');
  if (negative) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::int64_t value = 0;
  for (const char16_t c : text) {
    if (c < u'0' || c > u'9') return std::nullopt;
    value = value * 10 + (c - u'0');
    // Stops before value can overflow, yet lets 2147483648 through, which is in range only with a
    // minus sign; the check after the loop turns the positive one away.
    if (value > std::int64_t{1} << 31) return std::nullopt;
  }
  if (negative) value = -value;
  if (value > INT32_MAX || value < INT32_MIN) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

// Parts beyond count are not parsed, and fewer parts give fewer widths. Empty text with a positive
// count fails, because it splits into one empty part.
std::optional<std::vector<int>> ParseWidths(std::u16string_view text, int count) {
  const std::vector<std::u16string> parts = SplitByChar(text, u';');
  const std::size_t used = std::min(parts.size(), static_cast<std::size_t>(std::max(count, 0)));
  std::vector<int> widths;
  widths.reserve(used);
  for (std::size_t i = 0; i < used; ++i) {
    const std::optional<std::int32_t> width = ParseDecimal(parts[i]);
    if (!width || *width < 0) return std::nullopt;
    widths.push_back(*width);
  }
  return widths;
}

}  // namespace glyphwash
