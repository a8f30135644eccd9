/*
 * Checks the registry store through its public methods: text goes in through Parse or Load, or
 * values through keys, and comes out through the typed reads, Serialize or Save. The fixture gives
 * each test a fresh store over a path in a temporary folder, and most tests never touch the disk
 * because Parse and Serialize work on text alone. One sample text serves as both the expected
 * output and the input, so writing and reading are held to the same syntax. Damaged input is
 * covered line by line, section by section and by cutting the sample at every length. The last
 * tests cover the file itself, its failures and where it is placed.
 */
#include "platform/registry.h"

#include <gtest/gtest.h>

#include <map>

#include "platform/name_codec.h"
#include "platform/real_file_system.h"
#include "tests/support/fake_environment.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/temp_folder.h"

namespace glyphwash {
namespace {

using testing::FaultyFileSystem;
using testing::TempFolder;

// Serialize is compared with this byte for byte, so the order of sections and values, the single
// blank line before each section and the lack of one at the end all matter. Two layers of escaping
// are at work: the C++ literal for Path stands for "C:\\Users\\\"q\"" in the file, which in turn
// stands for the value C:\Users\"q".
constexpr char kSample[] =
    "Windows Registry Editor Version 5.00\n"
    "\n"
    "[HKEY_CURRENT_USER\\Software\\Korvane\\glyphwash\\foMain]\n"
    "\"Origin\"=dword:00f30216\n"
    "\"Size\"=dword:ffffffff\n"
    "\"ColWidths\"=\"282;283\"\n"
    "\"ObjectTypes\"=hex:01\n"
    "\n"
    "[HKEY_CURRENT_USER\\Software\\Korvane\\glyphwash\\foMain\\pnlShell\\tvShell]\n"
    "\"Path\"=\"C:\\\\Users\\\\\\\"q\\\"\"\n";

// A store over a file in a temporary folder that the test never creates.
class RegistryTest : public ::testing::Test {
 protected:
  // Opens a key that the test expects to be there, or to be creatable. The check does not stop the
  // test, so after a failure the caller goes on with whatever key OpenKey left. The key refers to
  // store_ and must not outlive the fixture.
  RegistryKey Open(std::u16string_view path, bool create = false) {
    RegistryKey key;
    EXPECT_EQ(store_.OpenKey(path, create, key).code(), StatusCode::Ok) << NameToBytes(path);
    return key;
  }

  // The order of these members matters: they are initialised from top to bottom, file_ needs
  // folder_, and store_ needs both file_system_ and file_. Destruction runs the other way, so the
  // store is gone before the file system it refers to.
  TempFolder folder_;
  RealFileSystem file_system_;
  // The folder between the temporary folder and the file does not exist either, so a successful
  // Save also shows that the store creates it.
  std::u16string file_ = folder_.Path16() + u"/Korvane/hkcu.reg";
  RegistryStore store_{file_system_, file_};
};

TEST_F(RegistryTest, WritesTheExportSyntax) {
  RegistryKey main = Open(u"\\Software\\Korvane\\glyphwash\\foMain", true);
  EXPECT_TRUE(main.WriteInteger(u"Origin", 0x00f30216).ok());
  // A negative number is stored by its 32 bits, so -1 must appear as dword:ffffffff.
  EXPECT_TRUE(main.WriteInteger(u"Size", -1).ok());
  EXPECT_TRUE(main.WriteString(u"ColWidths", u"282;283").ok());
  EXPECT_TRUE(main.WriteBinary(u"ObjectTypes", "\x01").ok());
  // The key pnlShell on the way to tvShell is created too, but holds no values.
  RegistryKey tree = Open(u"\\Software\\Korvane\\glyphwash\\foMain\\pnlShell\\tvShell", true);
  EXPECT_TRUE(tree.WriteString(u"Path", u"C:\\Users\\\"q\"").ok());
  // Parents are implied by their children's sections, so only these two appear.
  EXPECT_EQ(store_.Serialize(), kSample);
}

// The reverse of the writing test: the same text must give back the same values, and then
// serialize to the same text again.
TEST_F(RegistryTest, ReadsTheExportSyntax) {
  store_.Parse(kSample);
  RegistryKey main = Open(u"\\Software\\Korvane\\glyphwash\\foMain");
  std::int32_t number = 0;
  EXPECT_EQ(main.ReadInteger(u"Origin", number).code(), StatusCode::Ok);
  EXPECT_EQ(number, 0x00f30216);
  EXPECT_EQ(main.ReadInteger(u"Size", number).code(), StatusCode::Ok);
  EXPECT_EQ(number, -1);
  std::u16string text;
  EXPECT_EQ(main.ReadString(u"ColWidths", text).code(), StatusCode::Ok);
  EXPECT_EQ(text, u"282;283");
  std::string bytes;
  EXPECT_EQ(main.ReadBinary(u"ObjectTypes", bytes).code(), StatusCode::Ok);
  EXPECT_EQ(bytes, "\x01");
  // This path has no leading backslash, unlike the one above. Both name a key from the same root,
  // because empty parts of a path are skipped.
  RegistryKey tree = Open(u"Software\\Korvane\\glyphwash\\foMain\\pnlShell\\tvShell");
  EXPECT_EQ(tree.ReadString(u"Path", text).code(), StatusCode::Ok);
  EXPECT_EQ(text, u"C:\\Users\\\"q\"");
  // Parents exist although the file has no section of their own.
  Open(u"\\Software\\Korvane\\glyphwash\\foMain\\pnlShell");
  EXPECT_EQ(store_.Serialize(), kSample);
}

// A value that is absent and a value of another type must give different codes, since a caller may
// treat them differently.
TEST_F(RegistryTest, ReadingAMissingValueOrAnotherTypeFails) {
  store_.Parse(kSample);
  RegistryKey main = Open(u"\\Software\\Korvane\\glyphwash\\foMain");
  std::int32_t number = 0;
  std::u16string text;
  std::string bytes;
  EXPECT_EQ(main.ReadInteger(u"Missing", number).code(), StatusCode::Missing);
  EXPECT_EQ(main.ReadInteger(u"ColWidths", number).code(), StatusCode::WrongType);
  EXPECT_EQ(main.ReadString(u"Origin", text).code(), StatusCode::WrongType);
  EXPECT_EQ(main.ReadBinary(u"ColWidths", bytes).code(), StatusCode::WrongType);
  EXPECT_EQ(main.ReadString(u"Missing", text).code(), StatusCode::Missing);
  // This key belongs to no store. Reading through it gives Failed rather than Missing, and the
  // write is refused before it could reach a store.
  RegistryKey none;
  EXPECT_EQ(none.ReadInteger(u"Origin", number).code(), StatusCode::Failed);
  EXPECT_FALSE(none.WriteInteger(u"Origin", 1).ok());
}

TEST_F(RegistryTest, KeysAndNamesIgnoreCaseAndKeepTheirFirstSpelling) {
  RegistryKey key = Open(u"\\Software\\Korvane\\Glyphwash\\foMain", true);
  EXPECT_TRUE(key.WriteInteger(u"Origin", 1).ok());
  // Differs from the first path only in case, so although creation is allowed it must find the
  // existing key. Writing ORIGIN then replaces the 1 with 2 and leaves the name as Origin.
  RegistryKey again = Open(u"\\SOFTWARE\\korvane\\GLYPHWASH\\FOMAIN", true);
  EXPECT_TRUE(again.WriteInteger(u"ORIGIN", 2).ok());
  // Folding has to reach beyond ASCII: the key made as Äpfel is opened below as äPFEL, and the
  // value é is read as É.
  RegistryKey accented = Open(u"\\Software\\Äpfel", true);
  EXPECT_TRUE(accented.WriteInteger(u"é", 3).ok());
  std::int32_t number = 0;
  EXPECT_EQ(Open(u"\\software\\äPFEL").ReadInteger(u"É", number).code(), StatusCode::Ok);
  EXPECT_EQ(number, 3);
  EXPECT_EQ(store_.Serialize(),
            "Windows Registry Editor Version 5.00\n\n"
            "[HKEY_CURRENT_USER\\Software\\Korvane\\Glyphwash\\foMain]\n"
            "\"Origin\"=dword:00000002\n\n"
            "[HKEY_CURRENT_USER\\Software\\Äpfel]\n"
            "\"é\"=dword:00000003\n");
}

TEST_F(RegistryTest, OpeningWithoutCreatingFindsOnlyExistingKeys) {
  RegistryKey key;
  EXPECT_EQ(store_.OpenKey(u"\\Software\\Korvane", false, key).code(), StatusCode::Missing);
  // Doubled and trailing backslashes only add empty parts, so this creates the same four-level key
  // that the next line opens with single ones.
  Open(u"\\\\Software\\\\Korvane\\glyphwash\\\\foMain\\", true);
  EXPECT_EQ(store_.OpenKey(u"\\Software\\Korvane\\glyphwash\\foMain", false, key).code(),
            StatusCode::Ok);
  // A failed lookup under an existing key must still say Missing, not settle for the nearest
  // parent.
  EXPECT_EQ(store_.OpenKey(u"\\Software\\Korvane\\glyphwash\\foMain\\x", false, key).code(),
            StatusCode::Missing);
  // No key name holds a control character or more than 255 characters.
  EXPECT_EQ(store_.OpenKey(u"\\Software\\a\nb", true, key).code(), StatusCode::Failed);
  // The limit applies to one part of the path, not to the whole: a part of 256 characters is
  // refused and one of 255 is accepted, although the full path is longer than 255 in both cases.
  EXPECT_EQ(store_.OpenKey(u"\\Software\\" + std::u16string(256, u'x'), true, key).code(),
            StatusCode::Failed);
  EXPECT_EQ(store_.OpenKey(u"\\Software\\" + std::u16string(255, u'x'), true, key).code(),
            StatusCode::Ok);
}

TEST_F(RegistryTest, TextThatALineCannotHoldSurvivesTheRoundTrip) {
  // These include line breaks, a character that takes two UTF-16 units, and a name made from bytes
  // that are not valid UTF-8, since E9 must be followed by continuation bytes and here a hyphen
  // follows.
  const std::u16string texts[] = {u"two\r\nlines", u"", u"caf\u00e9 \U0001F600",
                                  NameFromBytes("legacy-\xE9-name")};
  RegistryKey key = Open(u"\\k", true);
  // The values are named v0, v1 and so on, so the loop after rereading can match each one to its
  // text by index.
  for (std::size_t i = 0; i < std::size(texts); ++i) {
    EXPECT_TRUE(key.WriteString(u"v" + std::u16string(1, u'0' + i), texts[i]).ok());
  }
  // The length is given explicitly because the data starts with a NUL, at which a plain literal
  // would end.
  EXPECT_TRUE(key.WriteBinary(u"", std::string("\0\xff", 2)).ok());
  const std::string file = store_.Serialize();
  // A line break cannot stand inside a quoted string, so the text is written as bytes with its
  // type number, 1, in brackets. The bytes are UTF-16 with the low one first: t is 74,00, w is
  // 77,00, and the break is 0d,00,0a,00.
  EXPECT_NE(file.find("\"v0\"=hex(1):74,00,77,00,6f,00,0d,00,0a,00"), std::string::npos) << file;
  EXPECT_NE(file.find("@=hex:00,ff\n"), std::string::npos) << file;

  // A second store that gets only the text, so nothing it returns can come from the memory of the
  // first.
  RegistryStore reread(file_system_, file_);
  reread.Parse(file);
  RegistryKey back;
  ASSERT_EQ(reread.OpenKey(u"k", false, back).code(), StatusCode::Ok);
  for (std::size_t i = 0; i < std::size(texts); ++i) {
    std::u16string text;
    EXPECT_EQ(back.ReadString(u"v" + std::u16string(1, u'0' + i), text).code(), StatusCode::Ok);
    EXPECT_EQ(text, texts[i]) << i;
  }
  std::string bytes;
  EXPECT_EQ(back.ReadBinary(u"", bytes).code(), StatusCode::Ok);
  EXPECT_EQ(bytes, std::string("\0\xff", 2));
  // Writing what was read must change nothing, or a file would drift with each load and save.
  EXPECT_EQ(reread.Serialize(), file);
}

// One case of a line that cannot be read in full, and what reading its value must then report.
struct DamagedLine {
  // Becomes the last part of the test's name, so it may hold only letters and digits and must
  // differ from the others.
  const char* name;
  const char* line;     // in the section of key "k", which also holds "Good"=dword:00000001
  StatusCode expected;  // of reading value "V" as an integer
};

// Builds on RegistryTest so that each case gets its own empty store_ and can use Open.
class DamagedLineTest : public RegistryTest, public ::testing::WithParamInterface<DamagedLine> {};

TEST_P(DamagedLineTest, FailsOnlyWhatItHolds) {
  const DamagedLine& c = GetParam();
  // The damaged line stands before the good one, so a parser that gave up at the damage, or ran on
  // into the next line, would lose Good.
  store_.Parse(std::string("Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\k]\n") +
               c.line + "\n\"Good\"=dword:00000001\n");
  RegistryKey key = Open(u"\\k");
  std::int32_t number = 0;
  EXPECT_EQ(key.ReadInteger(u"V", number).code(), c.expected);
  EXPECT_EQ(key.ReadInteger(u"Good", number).code(), StatusCode::Ok);
  EXPECT_EQ(number, 1);
  // What could not be read is not written back.
  EXPECT_EQ(store_.Serialize().find("\"V\""), std::string::npos);
}

// The dividing line is whether the name and the equals sign can be read. If they can, the value is
// known to exist and bad data gives WrongType: a dword needs exactly eight digits, so both 0012
// and 000000012 fail. If they cannot, there is no value to speak of and the result is Missing. The
// deletion line is well formed, but it removes a value instead of giving one, so it is Missing as
// well.
INSTANTIATE_TEST_SUITE_P(
    Lines, DamagedLineTest,
    ::testing::Values(DamagedLine{"ShortDword", "\"V\"=dword:0012", StatusCode::WrongType},
                      DamagedLine{"LongDword", "\"V\"=dword:000000012", StatusCode::WrongType},
                      DamagedLine{"NotHex", "\"V\"=dword:0000001g", StatusCode::WrongType},
                      DamagedLine{"UnknownData", "\"V\"=qword:1", StatusCode::WrongType},
                      DamagedLine{"UnclosedString", "\"V\"=\"282;28", StatusCode::WrongType},
                      DamagedLine{"BadEscape", "\"V\"=\"C:\\x\"", StatusCode::WrongType},
                      DamagedLine{"TextAfterString", "\"V\"=\"a\"b", StatusCode::WrongType},
                      DamagedLine{"HalfByte", "\"V\"=hex:0", StatusCode::WrongType},
                      DamagedLine{"TrailingComma", "\"V\"=hex:01,", StatusCode::WrongType},
                      DamagedLine{"NoData", "\"V\"=", StatusCode::WrongType},
                      DamagedLine{"UnclosedName", "\"V=dword:00000001", StatusCode::Missing},
                      DamagedLine{"NoEquals", "\"V\"dword:00000001", StatusCode::Missing},
                      DamagedLine{"Deletion", "\"V\"=-", StatusCode::Missing},
                      DamagedLine{"Garbage", "\x01\xff\xfe garbage", StatusCode::Missing}),
    [](const ::testing::TestParamInfo<DamagedLine>& info) { return info.param.name; });

// What a reader finds of a value: its data as text, or why there is none.
std::string Found(RegistryStore& store, std::u16string_view path, std::u16string_view name,
                  char type) {
  RegistryKey key;
  // Opened without creating, because a lookup that made the key would hide that it was absent.
  if (!store.OpenKey(path, false, key).ok()) return "no key";
  std::int32_t number = 0;
  std::u16string text;
  std::string bytes;
  // The letter i asks for an integer and s for a string; any other letter asks for bytes.
  const Status status = type == 'i'   ? key.ReadInteger(name, number)
                        : type == 's' ? key.ReadString(name, text)
                                      : key.ReadBinary(name, bytes);
  if (status.code() == StatusCode::Missing) return "missing";
  if (status.code() == StatusCode::WrongType) return "wrong type";
  if (!status.ok()) return "failed";
  // The prefix keeps binary data apart from the words above, and lets empty data show up as "hex "
  // instead of as nothing. The bytes follow it unchanged, not as digits.
  return type == 'i' ? std::to_string(number) : type == 's' ? NameToBytes(text) : "hex " + bytes;
}

// Values under an unusable section line must vanish with it rather than land in some other key.
// The three bad lines lack the closing bracket, name another root, and name a root that merely
// begins with the right one. The good section after them must load as usual.
TEST_F(RegistryTest, ADamagedSectionLineDropsItsValuesOnly) {
  store_.Parse(
      "no header\n"
      "\"Before\"=dword:00000001\n"
      "[HKEY_CURRENT_USER\\a\n"
      "\"V\"=dword:00000001\n"
      "[HKEY_LOCAL_MACHINE\\b]\n"
      "\"V\"=dword:00000001\n"
      "[HKEY_CURRENT_USERX\\c]\n"
      "\"V\"=dword:00000001\n"
      "[HKEY_CURRENT_USER\\d]\n"
      "\"V\"=dword:00000002\n");
  // The last two paths make sure that a foreign root was not taken for an ordinary key name under
  // the current user.
  for (const char16_t* path : {u"a", u"b", u"c", u"HKEY_LOCAL_MACHINE\\b", u"HKEY_CURRENT_USERX"}) {
    EXPECT_EQ(Found(store_, path, u"V", 'i'), "no key") << NameToBytes(path);
  }
  // A path without any parts opens the root itself, which exists. So the answer here is "missing",
  // not "no key", and it shows that a value standing before the first section was not put there.
  EXPECT_EQ(Found(store_, u"\\", u"Before", 'i'), "missing");
  EXPECT_EQ(Found(store_, u"d", u"V", 'i'), "2");
  EXPECT_EQ(
      store_.Serialize(),
      "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\d]\n\"V\"=dword:00000002\n");
}

// Every prefix of a valid file loads, and each value reads as the file's
// lines say: no key until its section line is whole, missing until its name
// and "=" are, data cut short is the wrong type (a list of bytes cut before
// its first byte is an empty one), and a whole line is the value written.
TEST_F(RegistryTest, EveryTruncationLoadsWhatItsWholeLinesHold) {
  struct SampleValue {
    std::u16string_view key;
    std::string_view section;  // its line without the line break
    std::u16string_view name;
    std::string_view name_and_equals;
    char type;
    std::string_view whole;
  };
  constexpr std::u16string_view kMain = u"\\Software\\Korvane\\glyphwash\\foMain";
  constexpr std::u16string_view kTree =
      u"\\Software\\Korvane\\glyphwash\\foMain\\pnlShell\\tvShell";
  constexpr std::string_view kMainSection =
      "[HKEY_CURRENT_USER\\Software\\Korvane\\glyphwash\\foMain]";
  constexpr std::string_view kTreeSection =
      "[HKEY_CURRENT_USER\\Software\\Korvane\\glyphwash\\foMain\\pnlShell\\tvShell]";
  // Integers are compared as decimal text, so 0x00f30216 appears as 15925782 and ffffffff as -1.
  const SampleValue values[] = {
      {kMain, kMainSection, u"Origin", "\"Origin\"=", 'i', "15925782"},
      {kMain, kMainSection, u"Size", "\"Size\"=", 'i', "-1"},
      {kMain, kMainSection, u"ColWidths", "\"ColWidths\"=", 's', "282;283"},
      {kMain, kMainSection, u"ObjectTypes", "\"ObjectTypes\"=", 'b', "hex \x01"},
      {kTree, kTreeSection, u"Path", "\"Path\"=", 's', "C:\\Users\\\"q\""},
  };
  const std::string file = kSample;
  // The upper bound is included, so the last round parses the complete file.
  for (std::size_t length = 0; length <= file.size(); ++length) {
    SCOPED_TRACE("cut at " + std::to_string(length) + ": " + file.substr(0, length));
    // Each cut gets its own store, so no value read from another prefix can answer for this one.
    RegistryStore store(file_system_, file_);
    store.Parse(file.substr(0, length));
    for (const SampleValue& value : values) {
      // The offset just past the closing bracket. The bracket is part of the search text, so the
      // section of foMain cannot be confused with the longer one that starts with the same path.
      const std::size_t section_end = file.find(value.section) + value.section.size();
      // The offset of the first character after the equals sign; from this length on the value
      // exists, even if no data follows.
      const std::size_t data = file.find(value.name_and_equals) + value.name_and_equals.size();
      const std::size_t line_end = file.find('\n', data);
      std::string expected = "wrong type";
      // The order of these checks follows the file from left to right, so each one may assume that
      // the part before it is complete. What passes them all is data cut in the middle, which
      // keeps the default above.
      if (length < section_end) {
        expected = "no key";
      } else if (length < data) {
        // The line break itself is not needed: at line_end every character of the data is present,
        // and the value must already read as written.
        expected = "missing";
      } else if (length >= line_end) {
        expected = value.whole;
      } else if (file.substr(data, length - data) == "hex:") {
        expected = "hex ";
      }
      EXPECT_EQ(Found(store, value.key, value.name, value.type), expected)
          << NameToBytes(value.name);
    }
  }
}

TEST_F(RegistryTest, SavesAndLoadsItsFile) {
  store_.Load();  // no file yet: an empty store
  RegistryKey key;
  EXPECT_EQ(store_.OpenKey(u"\\Software", false, key).code(), StatusCode::Missing);
  ASSERT_TRUE(
      Open(u"\\Software\\Korvane\\glyphwash\\foMain", true).WriteInteger(u"Origin", 7).ok());
  ASSERT_TRUE(store_.Save().ok());
  EXPECT_EQ(folder_.ReadFile("Korvane/hkcu.reg"), store_.Serialize());

  // Reading back through another store proves that the value went through the disk.
  RegistryStore reread(file_system_, file_);
  reread.Load();
  // From here on key belongs to reread and no longer to store_.
  ASSERT_EQ(reread.OpenKey(u"\\Software\\Korvane\\glyphwash\\foMain", false, key).code(),
            StatusCode::Ok);
  std::int32_t number = 0;
  EXPECT_EQ(key.ReadInteger(u"Origin", number).code(), StatusCode::Ok);
  EXPECT_EQ(number, 7);
}

TEST_F(RegistryTest, AFileThatCannotBeReadFailsEveryKeyAndIsNotOverwritten) {
  folder_.MakeFolder("Korvane");
  // A path that exists but is no regular file must not be mistaken for a missing one, which would
  // count as an empty store.
  folder_.MakeFolder("Korvane/hkcu.reg");  // a folder where the file should be
  store_.Load();
  RegistryKey key;
  EXPECT_EQ(store_.OpenKey(u"\\Software", false, key).code(), StatusCode::Failed);
  // Even creating is refused. Without a key there is nothing to write through, which is why Save
  // below has nothing to do and reports success.
  EXPECT_EQ(store_.OpenKey(u"\\Software", true, key).code(), StatusCode::Failed);
  EXPECT_TRUE(store_.Save().ok());  // nothing could change
  EXPECT_EQ(folder_.Names(), std::vector<std::string>{"Korvane"});
}

TEST_F(RegistryTest, AFailedWriteIsReported) {
  // Passes calls on to the real file system, except for the atomic write, which is set to fail
  // from its first call.
  FaultyFileSystem faulty(file_system_);
  faulty.FailFrom(FaultyFileSystem::Op::WriteFileAtomic, 1, u"Input/output error");
  // The fixture's store_ goes straight to the real file system, so this test needs a store of its
  // own over the faulty one.
  RegistryStore store(faulty, file_);
  store.Load();
  RegistryKey key;
  ASSERT_EQ(store.OpenKey(u"\\k", true, key).code(), StatusCode::Ok);
  ASSERT_TRUE(key.WriteInteger(u"V", 1).ok());
  EXPECT_FALSE(store.Save().ok());
  EXPECT_FALSE(folder_.Exists("Korvane/hkcu.reg"));
}

using testing::FakeEnvironment;

TEST(RegistryFilePathTest, FollowsXdgConfigHome) {
  struct Case {
    std::map<std::string, std::u16string> variables;
    std::u16string expected;
  };
  // The cases cover the fallback to .config under HOME, an absolute XDG_CONFIG_HOME, which wins
  // over HOME, and a relative one, which does not. Some folders end in a slash to check that it is
  // not doubled in the result.
  const Case cases[] = {
      {{{"HOME", u"/home/u"}}, u"/home/u/.config/Korvane/hkcu.reg"},
      {{{"HOME", u"/home/u/"}, {"XDG_CONFIG_HOME", u""}}, u"/home/u/.config/Korvane/hkcu.reg"},
      {{{"HOME", u"/home/u"}, {"XDG_CONFIG_HOME", u"/cfg/"}}, u"/cfg/Korvane/hkcu.reg"},
      {{{"HOME", u"/home/u"}, {"XDG_CONFIG_HOME", u"cfg"}}, u"/home/u/.config/Korvane/hkcu.reg"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RegistryFilePath(FakeEnvironment(c.variables)), c.expected);
  }
}

}  // namespace
}  // namespace glyphwash
