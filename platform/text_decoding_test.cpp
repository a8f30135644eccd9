/*
 * Checks decoding and line splitting together, through a table of small files given as bytes with
 * the lines expected from them. Separate tests cover the UTF-8 validity check, files cut short at
 * each possible length, and very long lines. The truncation test decodes a whole file once and
 * measures each shorter cut against that result, using a rule that depends on the encoding.
 */
#include "platform/text_decoding.h"

#include <gtest/gtest.h>

#include "platform/name_codec.h"

namespace glyphwash {
namespace {

using Lines = std::vector<std::u16string>;

// A text file as the table and the log read it: decoded, then split.
struct DecodingCase {
  const char* name;
  std::string bytes;
  Lines lines;
};

// GoogleTest finds this overload through the argument's namespace and prints the case's name in
// failures rather than a dump of the struct.
void PrintTo(const DecodingCase& c, std::ostream* out) { *out << c.name; }

class TextDecodingTest : public ::testing::TestWithParam<DecodingCase> {};

TEST_P(TextDecodingTest, DecodesAndSplits) {
  EXPECT_EQ(SplitLines(DecodeText(GetParam().bytes)), GetParam().lines);
}

using namespace std::string_literals;

// Cases with a NUL byte need the s suffix, because a plain literal would end at the first NUL when
// it becomes a std::string. Some literals are split in two because a hex escape takes in all the
// hex digits after it: "\xBF" directly followed by "a" would be read as one escape. In
// Utf16WithoutBomEndsAtNul, E1 followed by 00 is not valid UTF-8, so the bytes are read as
// Windows-1252 and the NUL after "a" ends the text.
INSTANTIATE_TEST_SUITE_P(
    Table, TextDecodingTest,
    ::testing::Values(
        DecodingCase{"Empty", "", {}}, DecodingCase{"Utf8BomOnly", "\xEF\xBB\xBF", {}},
        DecodingCase{"Utf8Bom",
                     "\xEF\xBB\xBF"
                     "a=\xC3\xA1\xC3\xA0",
                     {u"a=\u00E1\u00E0"}},
        DecodingCase{"Utf8BomWithInvalidBytes",
                     "\xEF\xBB\xBF"
                     "Caf\xE9",
                     {u"Caf\xDCE9"}},
        DecodingCase{"Utf16LeBom",
                     "\xFF\xFE"
                     "a\0=\0\xE1\0\n\0b\0"s,
                     {u"a=\u00E1", u"b"}},
        DecodingCase{"Utf16BeBom", "\xFE\xFF\0a\0=\0\xE1"s, {u"a=\u00E1"}},
        DecodingCase{"Utf16SurrogatePair", "\xFF\xFE\x3D\xD8\x00\xDE"s, {u"\U0001F600"}},
        DecodingCase{"Utf16OddTrailingByte",
                     "\xFF\xFE"
                     "a\0b"s,
                     {u"a"}},
        DecodingCase{"Utf8WithoutBom", "ss=\xC3\x9F", {u"ss=\u00DF"}},
        DecodingCase{"Windows1252Letter", "e=\xE9\xE8", {u"e=\u00E9\u00E8"}},
        DecodingCase{"Windows1252Euro", "E=\x80", {u"E=\u20AC"}},
        DecodingCase{"Windows1252Unassigned", "\x81\x8D", {u"\u0081\u008D"}},
        DecodingCase{"Windows1252YDiaeresis", "Y=\x9F", {u"Y=\u0178"}},
        // One invalid sequence makes the whole file 8-bit text.
        DecodingCase{"InvalidUtf8IsWindows1252", "\xC3\xA1=\xE9", {u"\u00C3\u00A1=\u00E9"}},
        DecodingCase{"Utf16WithoutBomEndsAtNul", "a\0=\0\xE1\0\r\0\n\0"s, {u"a"}},
        DecodingCase{"CrLf", "a\r\nb\r\n", {u"a", u"b"}},
        DecodingCase{"LoneCr", "a\rb\r", {u"a", u"b"}},
        DecodingCase{"LoneLf", "a\nb\n", {u"a", u"b"}},
        DecodingCase{"CrBeforeCrLf", "a\r\r\nb", {u"a", u"", u"b"}},
        DecodingCase{"LfCr", "a\n\rb", {u"a", u"", u"b"}},
        DecodingCase{"EmptyLines", "\n\n", {u"", u""}},
        DecodingCase{"NoFinalBreak", "a\nb", {u"a", u"b"}},
        DecodingCase{"NulEndsText", "a\nb\0c\nd"s, {u"a", u"b"}},
        DecodingCase{"NulFirst", "\0a"s, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Utf8ValidityTest, AcceptsWellFormedAndRejectsTheRest) {
  EXPECT_TRUE(IsValidUtf8(""));
  EXPECT_TRUE(IsValidUtf8("a\0b"s));
  // Two-, three- and four-byte sequences, ending with F4 8F BF BF, which is U+10FFFF, the last
  // code point.
  EXPECT_TRUE(IsValidUtf8("\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF"));
  // In order: overlong forms of two and three bytes, the surrogate U+D800, U+110000 just past the
  // last code point, a cut sequence, a lone continuation byte, and two lead bytes that UTF-8 never
  // uses. None contains a NUL, so const char* loses nothing.
  for (const char* invalid : {"\xC0\x80", "\xE0\x80\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80",
                              "\xE2\x82", "\x80", "\xFF", "\xF8\x88\x80\x80\x80"}) {
    EXPECT_FALSE(IsValidUtf8(invalid)) << ::testing::PrintToString(std::string(invalid));
  }
}

// A file cut anywhere after its mark decodes to the start of the whole
// file's text: UTF-16 to its whole code units (an odd last byte dropped),
// UTF-8 to exactly the bytes read (a character cut in two as escaped bytes),
// 8-bit text byte for byte.
TEST(TextDecodingRobustnessTest, EveryTruncationDecodesToTheStartOfTheText) {
  enum class Kind { Utf8, Utf16, EightBit };
  struct Case {
    Kind kind;
    std::string file;
  };
  const Case cases[] = {
      {Kind::Utf8, "\xEF\xBB\xBF[/home/a]\r\nCaf\xC3\xA9=Cafe\xF0\x9F\x98\x80\n"},
      {Kind::Utf16,
       "\xFF\xFE"
       "a\0=\0\x3D\xD8\x00\xDE\r\0\n\0"s},
      {Kind::Utf16, "\xFE\xFF\0a\0=\xD8\x3D\xDE\x00\0\r"s},
      {Kind::EightBit, "e=\xE9\x80\r\n\xC3"},
  };
  for (const Case& c : cases) {
    const std::u16string whole = DecodeText(c.file);
    // Cuts start after the mark, because a partly cut mark would no longer select the same
    // encoding.
    const std::size_t mark = c.kind == Kind::Utf8 ? 3 : c.kind == Kind::Utf16 ? 2 : 0;
    for (std::size_t length = mark; length <= c.file.size(); ++length) {
      const std::string cut = c.file.substr(0, length);
      SCOPED_TRACE(::testing::PrintToString(cut));
      const std::u16string text = DecodeText(cut);
      switch (c.kind) {
        case Kind::Utf16:
          // Two bytes make one unit: a cut at 5 with a mark of 2 leaves 3 bytes, so one unit is
          // expected.
          EXPECT_EQ(text, whole.substr(0, (length - mark) / 2));
          break;
        case Kind::Utf8:
          // A cut inside a character gives escaped units that the whole text does not have there,
          // so the text is turned back into bytes and compared with those.
          EXPECT_EQ(NameToBytes(text), cut.substr(mark));
          if (IsValidUtf8(cut.substr(mark))) {
            EXPECT_EQ(text, whole.substr(0, text.size()));  // cut between two characters
          }
          break;
        case Kind::EightBit:
          // One byte gives one unit, so length serves for both. Cuts such as "e=" are still valid
          // UTF-8 and take that path, but ASCII decodes the same either way.
          EXPECT_EQ(text, whole.substr(0, length));
          break;
      }
    }
  }
}

TEST(TextDecodingRobustnessTest, LongLineStaysWhole) {
  const std::string line(1 << 20, 'x');
  const Lines lines = SplitLines(DecodeText(line + "\r\n" + line));
  // Must stop the test on failure, since the next lines index both elements.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].size(), line.size());
  EXPECT_EQ(lines[1].size(), line.size());
}

}  // namespace
}  // namespace glyphwash
