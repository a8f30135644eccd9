// For the shipped tables' tests: a table loaded as the program loads it, and
// names written the way other systems store them.
#pragma once

#include <gtest/gtest.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "platform/name_codec.h"
#include "platform/real_file_system.h"
#include "renamelist/subst_table.h"

namespace glyphwash {

inline SubstTable LoadShippedTable(const char* file) {
  RealFileSystem fs;
  const std::u16string path = NameFromBytes(file);
  SubstTable loaded;
  if (!fs.Exists(path)) ADD_FAILURE() << "missing " << file;
  if (const Status status = LoadSubstTable(fs, path, loaded); !status.ok()) {
    ADD_FAILURE() << NameToBytes(status.message());
  }
  return loaded;
}

inline std::u16string Normalize(const icu::Normalizer2* (*instance)(UErrorCode&),
                                std::u16string_view text) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* normalizer = instance(status);
  const icu::UnicodeString result = normalizer->normalize(
      icu::UnicodeString(text.data(), static_cast<int32_t>(text.size())), status);
  EXPECT_TRUE(U_SUCCESS(status)) << u_errorName(status);
  return std::u16string(result.getBuffer(), static_cast<std::size_t>(result.length()));
}

// How macOS stores names: every letter that decomposes, decomposed.
inline std::u16string Decomposed(std::u16string_view text) {
  return Normalize(&icu::Normalizer2::getNFDInstance, text);
}

inline std::u16string Composed(std::u16string_view text) {
  return Normalize(&icu::Normalizer2::getNFCInstance, text);
}

inline std::string Hex(char32_t code) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(code));
  return text;
}

}  // namespace glyphwash
