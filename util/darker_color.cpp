#include "util/darker_color.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace glyphwash {

int MulDiv(int number, int numerator, int denominator) {
  if (denominator == 0) return -1;
  const std::int64_t product = std::int64_t{number} * numerator;
  const bool negative = (product < 0) != (denominator < 0);
  const std::int64_t magnitude = product < 0 ? -product : product;
  const std::int64_t divisor = denominator < 0 ? -std::int64_t{denominator} : denominator;
  const std::int64_t rounded = (2 * magnitude + divisor) / (2 * divisor);
  const std::int64_t result = negative ? -rounded : rounded;
  if (result > std::numeric_limits<int>::max() || result < std::numeric_limits<int>::min()) {
    return -1;
  }
  return static_cast<int>(result);
}

RgbColor DarkerColor(RgbColor color, int percent) {
  const auto darker = [percent](int channel) {
    return std::clamp(channel - MulDiv(channel, percent, 100), 0, 255);
  };
  return {darker(color.red), darker(color.green), darker(color.blue)};
}

}  // namespace glyphwash
