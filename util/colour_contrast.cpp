#include "util/colour_contrast.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace glyphwash {

namespace {

double Linear(int channel) {
  const double c = std::clamp(channel, 0, 255) / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// t in [0, 1]: 0 is `hue` itself, 1 is `end` (white or black).
RgbColor Mix(RgbColor hue, RgbColor end, double t) {
  const auto mix = [t](int from, int to) {
    return static_cast<int>(std::lround(from + (to - from) * t));
  };
  return {mix(hue.red, end.red), mix(hue.green, end.green), mix(hue.blue, end.blue)};
}

}  // namespace

double RelativeLuminance(RgbColor color) {
  return 0.2126 * Linear(color.red) + 0.7152 * Linear(color.green) + 0.0722 * Linear(color.blue);
}

double ContrastRatio(RgbColor first, RgbColor second) {
  const double a = RelativeLuminance(first);
  const double b = RelativeLuminance(second);
  return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

RgbColor WithContrast(RgbColor hue, RgbColor background, double contrast, bool lighter) {
  const double background_luminance = RelativeLuminance(background);
  const double wanted = lighter ? contrast * (background_luminance + 0.05) - 0.05
                                : (background_luminance + 0.05) / contrast - 0.05;
  const auto reaches = [&](RgbColor c) {
    return lighter ? RelativeLuminance(c) >= wanted : RelativeLuminance(c) <= wanted;
  };
  // Towards white when the hue is too dark for what is wanted, else towards
  // black; luminance grows (or falls) steadily along the way. Short of the
  // contrast, the least move that reaches it; beyond it, the most move that
  // still keeps it.
  const bool towards_white = RelativeLuminance(hue) < wanted;
  const RgbColor end = towards_white ? RgbColor{255, 255, 255} : RgbColor{0, 0, 0};
  const bool short_of_it = !reaches(hue);
  if (short_of_it && !reaches(end)) return end;
  double kept = 0.0;  // always reaches the contrast; `other` does not
  double other = 1.0;
  if (short_of_it) std::swap(kept, other);
  for (int step = 0; step < 40; ++step) {
    const double middle = (kept + other) / 2;
    (reaches(Mix(hue, end, middle)) ? kept : other) = middle;
  }
  return Mix(hue, end, kept);
}

RgbColor ReadableOn(RgbColor background, RgbColor preferred) {
  if (ContrastRatio(preferred, background) >= kReadableContrast) return preferred;
  constexpr RgbColor kBlack{0, 0, 0};
  constexpr RgbColor kWhite{255, 255, 255};
  return ContrastRatio(kBlack, background) >= ContrastRatio(kWhite, background) ? kBlack : kWhite;
}

}  // namespace glyphwash
