#include "util/encoded_name.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "platform/path_syntax.h"

namespace glyphwash {
namespace {

struct EncodeCase {
  const char* label;
  std::u16string name;
  std::u16string encoded;
};

class EncodeNameTest : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(EncodeNameTest, EncodesAndDecodesBack) {
  const EncodeCase& c = GetParam();
  EXPECT_EQ(EncodeName(c.name), c.encoded);
  EXPECT_EQ(DecodeName(c.encoded), c.name);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EncodeNameTest,
    ::testing::Values(EncodeCase{"Plain", u"Foto.jpg", u"Foto.jpg"}, EncodeCase{"Empty", u"", u""},
                      EncodeCase{"Accented", u"Ñandú.txt", u"Ñandú.txt"},
                      EncodeCase{"EqualsBecomesColon", u"a=b=c", u"a:b:c"},
                      EncodeCase{"ColonEscaped", u"Meeting 10:30.txt", u"Meeting 10\\:30.txt"},
                      EncodeCase{"BackslashEscaped", u"a\\b", u"a\\\\b"},
                      EncodeCase{"BackslashBeforeColon", u"\\:", u"\\\\\\:"},
                      EncodeCase{"EqualsAfterBackslash", u"\\=", u"\\\\:"},
                      EncodeCase{"SlashLeftAlone", u"sub/x", u"sub/x"},
                      EncodeCase{"ControlCharacters", u"a\tb\r\n\x01", u"a\\x09b\\x0D\\x0A\\x01"},
                      EncodeCase{"Nul", std::u16string(u"a\0b", 3), u"a\\x00b"},
                      EncodeCase{"LeadingSpace", u" a", u"\\x20a"},
                      EncodeCase{"TrailingSpace", u"a ", u"a\\x20"},
                      EncodeCase{"InnerSpacesKept", u"a  b", u"a  b"},
                      EncodeCase{"OnlySpaces", u"  ", u"\\x20\\x20"},
                      EncodeCase{"ThreeSpaces", u"   ", u"\\x20 \\x20"},
                      EncodeCase{"LeadingBracket", u"[x]", u"\\x5Bx]"},
                      EncodeCase{"InnerBracketKept", u"a[1]", u"a[1]"},
                      EncodeCase{"LeadingSemicolon", u";x;y", u"\\x3Bx;y"},
                      EncodeCase{"LeadingEquals", u"=x", u":x"},
                      EncodeCase{"LoneSurrogateKept", u"\xDC80z", u"\xDC80z"}),
    [](const auto& info) { return std::string(info.param.label); });

struct DecodeCase {
  const char* label;
  std::u16string encoded;
  std::u16string decoded;
};

class DecodeMalformedTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeMalformedTest, DecodesDeterministically) {
  EXPECT_EQ(DecodeName(GetParam().encoded), GetParam().decoded);
}

INSTANTIATE_TEST_SUITE_P(Cases, DecodeMalformedTest,
                         ::testing::Values(DecodeCase{"TrailingBackslash", u"a\\", u"a\\"},
                                           DecodeCase{"OnlyBackslash", u"\\", u"\\"},
                                           DecodeCase{"HexTooShort", u"\\x4", u"\\x4"},
                                           DecodeCase{"HexAtEnd", u"a\\x", u"a\\x"},
                                           DecodeCase{"BadHexDigit", u"\\xG1:", u"\\xG1="},
                                           DecodeCase{"LowerCaseHex", u"\\x5b", u"["},
                                           DecodeCase{"UnknownEscapeKept", u"\\q:", u"\\q="},
                                           DecodeCase{"WindowsStyleColon", u"a:b", u"a=b"}),
                         [](const auto& info) { return std::string(info.param.label); });

std::u16string RandomName(std::mt19937& rng) {
  // Mostly characters the encoding cares about, some arbitrary code units.
  static const std::u16string kTricky = u"=:\\x[; \t\r\n/a0Fé";
  std::uniform_int_distribution<int> length(0, 12);
  std::uniform_int_distribution<int> pick(0, static_cast<int>(kTricky.size()));
  std::uniform_int_distribution<int> unit(0, 0xFFFF);
  std::u16string name;
  for (int n = length(rng); n > 0; --n) {
    const int k = pick(rng);
    name += k < static_cast<int>(kTricky.size()) ? kTricky[k] : static_cast<char16_t>(unit(rng));
  }
  return name;
}

TEST(EncodeNameProperty, RoundTripsAndStaysSafeForTheLog) {
  std::mt19937 rng(20240601);
  for (int i = 0; i < 20000; ++i) {
    const std::u16string name = RandomName(rng);
    const std::u16string encoded = EncodeName(name);
    ASSERT_EQ(DecodeName(encoded), name) << "case " << i;
    ASSERT_EQ(encoded.find(u'='), std::u16string::npos) << "case " << i;
    for (char16_t c : encoded) ASSERT_GE(c, 0x20) << "case " << i;
    if (!encoded.empty()) {
      ASSERT_NE(encoded.front(), u'[') << "case " << i;
      ASSERT_NE(encoded.front(), u';') << "case " << i;
      ASSERT_NE(encoded.front(), u' ') << "case " << i;
      ASSERT_NE(encoded.back(), u' ') << "case " << i;
    }
  }
}

TEST(EncodeNameProperty, DecodingArbitraryTextNeverFails) {
  std::mt19937 rng(7);
  for (int i = 0; i < 20000; ++i) {
    const std::u16string text = RandomName(rng);
    const std::u16string decoded = DecodeName(text);
    ASSERT_LE(decoded.size(), text.size());
  }
}

struct JoinCase {
  const char* label;
  std::u16string folder;
  std::u16string name;
  std::u16string path;
};

class JoinPathTest : public ::testing::TestWithParam<JoinCase> {};

// The cases are written with "/"; they hold for the host's delimiter.
std::u16string OnHost(std::u16string path) {
  std::replace(path.begin(), path.end(), u'/', kPathDelimiter);
  return path;
}

TEST_P(JoinPathTest, AddsOneDelimiter) {
  EXPECT_EQ(JoinPath(OnHost(GetParam().folder), GetParam().name), OnHost(GetParam().path));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JoinPathTest,
    ::testing::Values(JoinCase{"Folder", u"/home/u", u"a.txt", u"/home/u/a.txt"},
                      JoinCase{"Root", u"/", u"a.txt", u"/a.txt"},
                      JoinCase{"TrailingDelimiter", u"/tmp/", u"b", u"/tmp/b"}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace glyphwash
