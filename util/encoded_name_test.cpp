#include "util/encoded_name.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "platform/name_codec.h"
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

struct DisplayCase {
  const char* label;
  std::string name;  // bytes on disk
  std::u16string shown;
};

class EscapeForDisplayTest : public ::testing::TestWithParam<DisplayCase> {};

TEST_P(EscapeForDisplayTest, ShowsEveryByteThatCannotBePrintedAsHex) {
  EXPECT_EQ(EscapeForDisplay(NameFromBytes(GetParam().name)), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EscapeForDisplayTest,
    ::testing::Values(DisplayCase{"Plain", "Caf\xC3\xA9 = 1: a.txt", u"Café = 1: a.txt"},
                      DisplayCase{"Backslash", "a\\b", u"a\\\\b"},
                      DisplayCase{"TabAndNewline", "a\tb\nc", u"a\\x09b\\x0Ac"},
                      DisplayCase{"EscapeAndDelete", "\x1B[31m\x7F", u"\\x1B[31m\\x7F"},
                      DisplayCase{"C1Control",
                                  "a\xC2\x85"
                                  "b",
                                  u"a\\xC2\\x85b"},
                      DisplayCase{"InvalidUtf8", "caf\xE9\xFF", u"caf\\xE9\\xFF"},
                      DisplayCase{"Emoji", "\xF0\x9F\x98\x80", u"\U0001F600"},
                      // Its second UTF-16 unit is U+DC80, as an escaped byte 0x80 is.
                      DisplayCase{"EmojiLikeAnEscape", "\xF0\x9F\x92\x80", u"\U0001F480"}),
    [](const auto& info) { return std::string(info.param.label); });

// Undoes EscapeForDisplay into the bytes on disk, as a script would.
std::string Unescape(const std::string& shown) {
  std::string bytes;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    if (shown[i] == '\\' && shown[i + 1] == '\\') {
      bytes += '\\';
      ++i;
    } else if (shown[i] == '\\' && shown[i + 1] == 'x') {
      bytes += static_cast<char>(std::stoi(shown.substr(i + 2, 2), nullptr, 16));
      i += 3;
    } else {
      bytes += shown[i];
    }
  }
  return bytes;
}

TEST(EscapeForDisplayTest, AnyNameIsPrintableAndToldBackExactly) {
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> byte(1, 255);
  for (int i = 0; i < 20000; ++i) {
    std::string name(static_cast<std::size_t>(byte(rng) % 12), '\0');
    for (char& c : name) c = static_cast<char>(byte(rng));
    const std::u16string shown = EscapeForDisplay(NameFromBytes(name));
    // What is left is valid UTF-16 without control characters.
    for (std::size_t k = 0; k < shown.size(); ++k) {
      const char16_t c = shown[k];
      ASSERT_FALSE(c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F)) << name;
      const bool paired = k > 0 && shown[k - 1] >= 0xD800 && shown[k - 1] <= 0xDBFF;
      ASSERT_FALSE(c >= 0xDC00 && c <= 0xDFFF && !paired) << name;
    }
    ASSERT_EQ(Unescape(NameToBytes(shown)), name);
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
