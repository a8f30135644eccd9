#include "renamelist/mojibake.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#if !defined(_WIN32)
#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/uscript.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include "renamelist/name_signs.h"
#endif

namespace glyphwash {

namespace {

// The characters a single-byte code page gives for the bytes of UTF-8's
// multi-byte sequences: Latin-1 and the CP1252 punctuation, the Latin and
// Cyrillic letters of CP1250/CP1251/KOI8, Greek and the mathematical signs of
// CP437, box drawing and blocks. A name without two of them is not damaged.
bool MojibakeProduces(char16_t c) {
  return (c >= 0x0080 && c <= 0x04FF) || (c >= 0x2010 && c <= 0x2323) ||
         (c >= 0x2500 && c <= 0x25A0);
}

bool HasTwoItProduces(std::u16string_view name) {
  int seen = 0;
  for (const char16_t c : name) {
    if (MojibakeProduces(c) && ++seen == 2) return true;
  }
  return false;
}

// The pair every damaged multi-byte sequence leaves: the character a page
// gives its lead byte, then the one it gives a continuation byte.
bool HasLeadThenContinuation(std::u16string_view name);

}  // namespace

bool MayBeMojibake(std::u16string_view name) {
  return HasTwoItProduces(name) && HasLeadThenContinuation(name);
}

#if defined(_WIN32)

// The Windows build has no ICU: its names come from the system as UTF-16.
std::optional<std::u16string> RepairMojibake(std::u16string_view) { return std::nullopt; }

namespace {
bool HasLeadThenContinuation(std::u16string_view) { return false; }
}  // namespace

#else

namespace {

// Most common first: Western Windows and Latin-1, then Central European,
// Cyrillic, the DOS pages of ZIP archives, and the rest.
constexpr std::array kCodePages = {
    "windows-1252", "ISO-8859-1",   "ISO-8859-15",  "windows-1250", "ISO-8859-2", "windows-1251",
    "ibm-437",      "ibm-850",      "ibm-852",      "ibm-866",      "KOI8-R",     "KOI8-U",
    "windows-1253", "windows-1254", "windows-1257", "macintosh",
};
constexpr std::size_t kPageCount = kCodePages.size();

// Windows reads the bytes a code page leaves undefined (0x81 in CP1252...)
// as the C1 control of the same number; such a name goes back to the byte.
// Any other character the page lacks stops the encoding.
void C1ControlsAsBytes(const void*, UConverterFromUnicodeArgs* args, const UChar*, int32_t,
                       UChar32 code_point, UConverterCallbackReason reason, UErrorCode* error) {
  if (reason != UCNV_UNASSIGNED || code_point < 0x80 || code_point > 0x9F) return;
  const char byte = static_cast<char>(code_point);
  *error = U_ZERO_ERROR;
  ucnv_cbFromUWriteBytes(args, &byte, 1, 0, error);
}

// Converters are not shared between threads; each thread opens its own once.
class Converters {
 public:
  Converters() {
    for (std::size_t i = 0; i < kPageCount; ++i) {
      UErrorCode error = U_ZERO_ERROR;
      UConverter* converter = ucnv_open(kCodePages[i], &error);
      if (U_FAILURE(error)) continue;  // an ICU without this page: one candidate fewer
      ucnv_setFromUCallBack(converter, C1ControlsAsBytes, nullptr, nullptr, nullptr, &error);
      if (U_FAILURE(error)) {
        ucnv_close(converter);
        continue;
      }
      converters_[i] = converter;
    }
  }
  ~Converters() {
    for (UConverter* converter : converters_) {
      if (converter) ucnv_close(converter);
    }
  }
  Converters(const Converters&) = delete;
  Converters& operator=(const Converters&) = delete;

  UConverter* At(std::size_t i) const { return converters_[i]; }

 private:
  std::array<UConverter*, kPageCount> converters_{};
};

// `text` encoded into the page, strictly, and the bytes read as strict UTF-8.
bool Undo(UConverter* converter, std::u16string_view text, std::string& bytes,
          std::u16string& out) {
  bytes.resize(text.size() + 1);
  UErrorCode error = U_ZERO_ERROR;
  const int32_t length =
      ucnv_fromUChars(converter, bytes.data(), static_cast<int32_t>(bytes.size()), text.data(),
                      static_cast<int32_t>(text.size()), &error);
  if (U_FAILURE(error) || length < 0 || static_cast<std::size_t>(length) >= bytes.size()) {
    return false;
  }
  bytes.resize(static_cast<std::size_t>(length));
  out.resize(bytes.size() + 1);
  int32_t decoded = 0;
  error = U_ZERO_ERROR;
  u_strFromUTF8(out.data(), static_cast<int32_t>(out.size()), &decoded, bytes.data(),
                static_cast<int32_t>(bytes.size()), &error);
  if (U_FAILURE(error) || decoded < 0 || static_cast<std::size_t>(decoded) >= out.size()) {
    return false;
  }
  out.resize(static_cast<std::size_t>(decoded));
  return out.size() < text.size();  // else no multi-byte sequence was read
}

bool HasLoneSurrogate(std::u16string_view name) {
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char16_t c = name[i];
    if (U16_IS_LEAD(c) && i + 1 < name.size() && U16_IS_TRAIL(name[i + 1])) {
      ++i;
    } else if (U16_IS_SURROGATE(c)) {
      return true;
    }
  }
  return false;
}

// What every candidate page gives the bytes of UTF-8's multi-byte sequences,
// as two sets of UTF-16 units: made once, from the pages themselves.
class ByteImages {
 public:
  ByteImages() {
    for (const char* page : kCodePages) {
      UErrorCode error = U_ZERO_ERROR;
      UConverter* converter = ucnv_open(page, &error);
      if (U_FAILURE(error)) continue;
      for (int byte = 0x80; byte <= 0xF4; ++byte) {
        const char in = static_cast<char>(byte);
        UChar out[4];
        error = U_ZERO_ERROR;
        const int32_t length = ucnv_toUChars(converter, out, 4, &in, 1, &error);
        if (U_FAILURE(error) || length != 1) continue;
        if (byte <= 0xBF) continuation_[out[0]] = true;
        if (byte >= 0xC2) lead_[out[0]] = true;
      }
      ucnv_close(converter);
    }
    // A byte a page leaves undefined comes back as the C1 control of its
    // number (C1ControlsAsBytes).
    for (char16_t c = 0x80; c <= 0x9F; ++c) continuation_[c] = true;
  }
  bool Pair(char16_t first, char16_t second) const { return lead_[first] && continuation_[second]; }

 private:
  std::vector<bool> lead_ = std::vector<bool>(0x10000);
  std::vector<bool> continuation_ = std::vector<bool>(0x10000);
};

bool HasLeadThenContinuation(std::u16string_view name) {
  static const ByteImages images;
  for (std::size_t i = 0; i + 1 < name.size(); ++i) {
    if (images.Pair(name[i], name[i + 1])) return true;
  }
  return false;
}

}  // namespace

std::optional<std::u16string> RepairMojibake(std::u16string_view name) {
  if (!MayBeMojibake(name) || HasLoneSurrogate(name)) return std::nullopt;
  thread_local Converters converters;
  const NameSigns input = ExamineName(name, false);
  if (input.badness == 0) return std::nullopt;  // no telltale: a clean name stays

  std::optional<std::u16string> best;
  int best_badness = input.badness;
  std::string bytes;
  std::u16string once;
  std::u16string twice;
  // A candidate wins when it looks less damaged than the best so far; on a
  // tie the shorter (a second layer undone), then the more common page wins:
  // a name that reads as well through CP1250 as through ISO-8859-2 was
  // more likely damaged on Windows.
  const auto consider = [&](const std::u16string& candidate) {
    const NameSigns signs = ExamineName(candidate, true);
    if (signs.forbidden) return;
    if (signs.badness < best_badness ||
        (best && signs.badness == best_badness && candidate.size() < best->size())) {
      best = candidate;
      best_badness = signs.badness;
    }
  };
  for (std::size_t outer = 0; outer < kPageCount; ++outer) {
    UConverter* first = converters.At(outer);
    if (!first || !Undo(first, name, bytes, once)) continue;
    consider(once);
    if (!MayBeMojibake(once)) continue;
    for (std::size_t inner = 0; inner < kPageCount; ++inner) {
      UConverter* second = converters.At(inner);
      if (second && Undo(second, once, bytes, twice)) consider(twice);
    }
  }
  return best;
}

#endif

}  // namespace glyphwash
