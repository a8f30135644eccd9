#pragma once

namespace glyphwash {

// A colour as plain red, green and blue (0 to 255); the window resolves
// system colours to their current values before using these helpers.
struct RgbColor {
  int red = 0;
  int green = 0;
  int blue = 0;

  friend bool operator==(const RgbColor&, const RgbColor&) = default;
};

// number * numerator / denominator, the exact quotient rounded to the nearest
// integer with halves away from zero; -1 when denominator is 0 or the result
// does not fit in 32 bits.
int MulDiv(int number, int numerator, int denominator);

// Each channel c becomes c - MulDiv(c, percent, 100), kept within 0..255.
RgbColor DarkerColor(RgbColor color, int percent);

}  // namespace glyphwash
