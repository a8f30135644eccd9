#include "renamelist/name_signs.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/utf16.h>

namespace glyphwash {

namespace {

bool IsBoxDrawing(UChar32 c) { return c >= 0x2500 && c <= 0x25A0; }

}  // namespace

bool IsForbidden(UChar32 c) {
  if (c < 0x80) return false;
  const int8_t type = u_charType(c);
  return type == U_CONTROL_CHAR || type == U_UNASSIGNED || type == U_PRIVATE_USE_CHAR ||
         type == U_SURROGATE || c == 0xFFFD || IsBoxDrawing(c) || u_isdefined(c) == 0;
}

namespace {

// A non-ASCII character that text seldom holds but mojibake is full of:
// symbols, signs, fractions and superscripts, quotes and dashes, spacing
// accents, format characters, no-break spaces, controls.
bool IsOdd(UChar32 c) {
  if (c < 0x80) return false;
  if (IsForbidden(c)) return true;
  const uint32_t mask = U_MASK(u_charType(c));
  return (mask & (U_GC_S_MASK | U_GC_NO_MASK | U_GC_P_MASK | U_GC_CF_MASK | U_GC_ZS_MASK |
                  U_GC_LM_MASK)) != 0;
}

// The characters CP1252 gives for bytes 0x80-0xBF, the second half of a
// pair in "Ã©", "ÃŸ", "Ðº": read from ICU's table, sorted.
std::vector<UChar32> Cp1252Continuations() {
  std::array<char, 0x40> bytes;
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(0x80 + i);
  std::array<UChar, 0x40> units{};
  UErrorCode error = U_ZERO_ERROR;
  UConverter* converter = ucnv_open("windows-1252", &error);
  const int32_t length = ucnv_toUChars(converter, units.data(), static_cast<int32_t>(units.size()),
                                       bytes.data(), static_cast<int32_t>(bytes.size()), &error);
  ucnv_close(converter);
  std::vector<UChar32> continuations;
  for (int32_t i = 0; U_SUCCESS(error) && i < length; ++i) {
    // The bytes CP1252 leaves undefined come back as a substitute.
    if (units[i] >= 0x80 && units[i] != 0xFFFD) continuations.push_back(units[i]);
  }
  std::sort(continuations.begin(), continuations.end());
  return continuations;
}

bool IsCp1252Continuation(UChar32 c) {
  static const std::vector<UChar32> continuations = Cp1252Continuations();
  return (c >= 0x80 && c <= 0xBF) ||
         std::binary_search(continuations.begin(), continuations.end(), c);
}

// Letters a wrong reading gives more often than any language writes them:
// Latin Extended-B and IPA, spacing modifiers, Esperanto's circumflexes,
// archaic Cyrillic and Greek, O with macron and the breves, Macedonian's
// acute letters.
constexpr std::array<UChar32, 24> kRareLetters = {
    0x0108, 0x0109, 0x0114, 0x0115, 0x011C, 0x011D, 0x0124, 0x0125, 0x012C, 0x012D, 0x0134, 0x0135,
    0x014C, 0x014D, 0x014E, 0x014F, 0x015C, 0x015D, 0x016C, 0x016D, 0x0403, 0x040C, 0x0453, 0x045C,
};

bool IsRare(UChar32 c) {
  if (c >= 0x0218 && c <= 0x021B) return false;  // Romanian's commas below
  if ((c >= 0x0180 && c <= 0x02FF) || (c >= 0x03D0 && c <= 0x03FF) ||
      (c >= 0x0460 && c <= 0x048F) || (c >= 0x04C0 && c <= 0x052F)) {
    return true;
  }
  return std::binary_search(kRareLetters.begin(), kRareLetters.end(), c);
}

}  // namespace

UScriptCode ScriptGroup(UChar32 c) {
  UErrorCode error = U_ZERO_ERROR;
  const UScriptCode script = uscript_getScript(c, &error);
  if (U_FAILURE(error)) return USCRIPT_COMMON;
  switch (script) {
    case USCRIPT_HIRAGANA:
    case USCRIPT_KATAKANA:
    case USCRIPT_HANGUL:
    case USCRIPT_KATAKANA_OR_HIRAGANA:
      return USCRIPT_HAN;
    default:
      return script;
  }
}

bool IsWordCharacter(UChar32 c) {
  return (U_MASK(u_charType(c)) & (U_GC_L_MASK | U_GC_M_MASK)) != 0;
}

// Judging candidates harder can only turn a repair down, never make a clean
// name look damaged.
NameSigns ExamineName(std::u16string_view text, bool candidate) {
  NameSigns signs;
  std::vector<UChar32> points;
  points.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    UChar32 c;
    U16_NEXT(text.data(), i, text.size(), c);
    points.push_back(c);
  }
  UScriptCode word_script = USCRIPT_COMMON;
  bool word_mixed = false;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const UChar32 c = points[i];
    if (IsForbidden(c)) signs.forbidden = true;
    if (IsOdd(c)) signs.badness += 2;
    const UChar32 next = i + 1 < points.size() ? points[i + 1] : 0;
    // "Ã©", "Ã¤", "ÃŸ", "Ð¼": a Latin-1 lead letter and a CP1252 continuation.
    if (c >= 0xC2 && c <= 0xF4 && IsCp1252Continuation(next)) ++signs.badness;
    const UChar32 previous = i > 0 ? points[i - 1] : 0;
    // "gĂłra", "žluťoučkÛ": a capital other than ASCII after a small letter;
    // "ΕΝΝΏδι": a run of capitals that turns small.
    if (c >= 0x80 && u_isupper(c) &&
        (u_islower(previous) || (u_isupper(previous) && u_islower(next)))) {
      ++signs.badness;
    }
    if (IsRare(c)) ++signs.badness;
    if (!IsWordCharacter(c)) {
      if (word_mixed) {
        ++signs.badness;
        if (candidate) signs.forbidden = true;
      }
      word_script = USCRIPT_COMMON;
      word_mixed = false;
      continue;
    }
    const UScriptCode script = ScriptGroup(c);
    if (script == USCRIPT_COMMON || script == USCRIPT_INHERITED) continue;
    if (word_script == USCRIPT_COMMON) {
      word_script = script;
    } else if (script != word_script) {
      word_mixed = true;
    }
  }
  if (word_mixed) {
    ++signs.badness;
    if (candidate) signs.forbidden = true;
  }
  return signs;
}

}  // namespace glyphwash
