/*
 * Checks that the name codec carries file names between bytes and UTF-16 without loss. A table
 * pins the exact form of chosen names in both directions, then random byte strings and the code
 * points outside the surrogates make the round trip. The last test covers text that no byte string
 * decodes to: there only the bytes are fixed, and decoding them gives other text.
 */
#include "platform/name_codec.h"

#include <gtest/gtest.h>

#include <random>

namespace glyphwash {
namespace {

struct CodecCase {
  const char* name;
  std::string bytes;
  std::u16string text;
};

// GoogleTest finds this by argument type and prints the label when a case fails, rather than the
// raw bytes of the struct.
void PrintTo(const CodecCase& c, std::ostream* out) { *out << c.name; }

class NameCodecTest : public ::testing::TestWithParam<CodecCase> {};

TEST_P(NameCodecTest, MapsBytesToTextAndBack) {
  const CodecCase& c = GetParam();
  EXPECT_EQ(NameFromBytes(c.bytes), c.text);
  EXPECT_EQ(NameToBytes(c.text), c.bytes);
}

// A byte that starts no valid sequence is escaped alone, and decoding resumes at the next one. In
// EscapeBeforeValid, E9 wants a continuation byte but meets C3, so it becomes DC00 + E9 = DCE9,
// and C3 A9 still decodes to U+00E9.
INSTANTIATE_TEST_SUITE_P(
    Table, NameCodecTest,
    ::testing::Values(CodecCase{"Empty", "", u""},
                      CodecCase{"Ascii", "Cafe 10.txt", u"Cafe 10.txt"},
                      CodecCase{"TwoBytes", "Caf\xC3\xA9", u"Caf\u00E9"},
                      CodecCase{"ThreeBytes", "\xE2\x82\xAC", u"\u20AC"},
                      CodecCase{"FourBytes", "\xF0\x9F\x98\x80", u"\U0001F600"},
                      CodecCase{"HighestCodePoint", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
                      CodecCase{"Latin1Byte", "Caf\xE9.txt", u"Caf\xDCE9.txt"},
                      CodecCase{"EncodedSurrogate", "\xED\xB2\x80", u"\xDCED\xDCB2\xDC80"},
                      CodecCase{"OverlongNul", "\xC0\x80", u"\xDCC0\xDC80"},
                      CodecCase{"OverlongThreeBytes", "\xE0\x80\xAF", u"\xDCE0\xDC80\xDCAF"},
                      CodecCase{"AboveHighest", "\xF4\x90\x80\x80", u"\xDCF4\xDC90\xDC80\xDC80"},
                      CodecCase{"TruncatedAtEnd", "a\xE2\x82", u"a\xDCE2\xDC82"},
                      CodecCase{"TruncatedBeforeAscii",
                                "\xF0\x9F\x98"
                                "b",
                                u"\xDCF0\xDC9F\xDC98"
                                "b"},
                      CodecCase{"StrayContinuation", "\x80", u"\xDC80"},
                      CodecCase{"InvalidLeadByte", "\xFF\xF5", u"\xDCFF\xDCF5"},
                      CodecCase{"EscapeBeforeValid", "\xE9\xC3\xA9", u"\xDCE9\u00E9"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NameCodecRoundTripTest, RandomBytesSurviveExactly) {
  std::mt19937 random(20240601);
  // Mostly high bytes and lead bytes, so that near-valid sequences are common.
  const std::string alphabet = "a/.\x80\x8F\x90\xA0\xBF\xC0\xC2\xDF\xE0\xED\xEF\xF0\xF4\xF5\xFF";
  // Up to 24 bytes, so that a string can hold whole runs of eight ASCII bytes, which the decoder
  // takes in one step, as well as a shorter rest.
  std::uniform_int_distribution<int> length(0, 24);
  std::uniform_int_distribution<int> any_byte(0, 255);
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  for (int i = 0; i < 20000; ++i) {
    std::string bytes(static_cast<std::size_t>(length(random)), '\0');
    for (char& byte : bytes) {
      byte = i % 2 ? alphabet[pick(random)] : static_cast<char>(any_byte(random));
    }
    ASSERT_EQ(NameToBytes(NameFromBytes(bytes)), bytes) << "case " << i;
  }
}

TEST(NameCodecRoundTripTest, EveryCodePointSurvivesExactly) {
  for (char32_t code_point = 1; code_point <= 0x10FFFF; ++code_point) {
    // Surrogates are not characters of their own and would not come back: U+DC80 alone, for one,
    // is written as the single byte 80.
    if (code_point >= 0xD800 && code_point <= 0xDFFF) continue;
    std::u16string text;
    if (code_point < 0x10000) {
      text.push_back(static_cast<char16_t>(code_point));
    } else {
      // For U+1F600 the offset is F600: its upper bits give D800 + 3D = D83D, its low ten bits
      // DC00 + 200 = DE00.
      text.push_back(static_cast<char16_t>(0xD800 + ((code_point - 0x10000) >> 10)));
      text.push_back(static_cast<char16_t>(0xDC00 + ((code_point - 0x10000) & 0x3FF)));
    }
    const std::string bytes = NameToBytes(text);
    ASSERT_EQ(NameFromBytes(bytes), text) << "U+" << std::hex << static_cast<int>(code_point);
  }
}

// Text that never came from a file name, e.g. a hand-edited log, may hold a
// lone surrogate outside the escape range; it still maps to fixed bytes.
TEST(NameCodecForeignTextTest, LoneSurrogatesGiveGeneralizedUtf8) {
  EXPECT_EQ(NameToBytes(u"a\xD800"), "a\xED\xA0\x80");
  EXPECT_EQ(NameToBytes(u"\xD83D"
                        "b"),
            "\xED\xA0\xBD"
            "b");
  // One below DC80, where the escapes begin, so it is encoded in three bytes rather than turned
  // into the byte 7F.
  EXPECT_EQ(NameToBytes(u"\xDC7F"), "\xED\xB1\xBF");
  // A low surrogate before a high one makes no pair, so each is encoded by itself.
  EXPECT_EQ(NameToBytes(u"\xDE00\xD83D"), "\xED\xB8\x80\xED\xA0\xBD");
  // Those bytes are not valid UTF-8 and come back as escapes.
  EXPECT_EQ(NameFromBytes(NameToBytes(u"\xD800")), u"\xDCED\xDCA0\xDC80");
}

}  // namespace
}  // namespace glyphwash
