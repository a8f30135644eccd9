#pragma once

#include "util/darker_color.h"

namespace glyphwash {

// Readable text needs this contrast against its background (WCAG 2, AA).
inline constexpr double kReadableContrast = 4.5;

// WCAG 2 relative luminance: 0 for black, 1 for white.
double RelativeLuminance(RgbColor color);

// (lighter + 0.05) / (darker + 0.05), from 1 (the same) to 21 (black on white).
double ContrastRatio(RgbColor first, RgbColor second);

// `hue` moved towards white (or black) until it stands at `contrast` against
// `background`, on the side of the background `lighter` names; as near as
// the channels allow, never short of it while reachable. The hue shows as
// long as the contrast asked for leaves room for it.
RgbColor WithContrast(RgbColor hue, RgbColor background, double contrast, bool lighter);

// `preferred` when it reads on `background`, else black or white, whichever
// reads better (one of them always reaches 4.5:1).
RgbColor ReadableOn(RgbColor background, RgbColor preferred);

}  // namespace glyphwash
