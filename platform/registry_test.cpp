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
  RegistryKey Open(std::u16string_view path, bool create = false) {
    RegistryKey key;
    EXPECT_EQ(store_.OpenKey(path, create, key).code(), StatusCode::Ok) << NameToBytes(path);
    return key;
  }

  TempFolder folder_;
  RealFileSystem file_system_;
  std::u16string file_ = folder_.Path16() + u"/Korvane/hkcu.reg";
  RegistryStore store_{file_system_, file_};
};

TEST_F(RegistryTest, WritesTheExportSyntax) {
  RegistryKey main = Open(u"\\Software\\Korvane\\glyphwash\\foMain", true);
  EXPECT_TRUE(main.WriteInteger(u"Origin", 0x00f30216).ok());
  EXPECT_TRUE(main.WriteInteger(u"Size", -1).ok());
  EXPECT_TRUE(main.WriteString(u"ColWidths", u"282;283").ok());
  EXPECT_TRUE(main.WriteBinary(u"ObjectTypes", "\x01").ok());
  RegistryKey tree = Open(u"\\Software\\Korvane\\glyphwash\\foMain\\pnlShell\\tvShell", true);
  EXPECT_TRUE(tree.WriteString(u"Path", u"C:\\Users\\\"q\"").ok());
  // Parents are implied by their children's sections, so only these two appear.
  EXPECT_EQ(store_.Serialize(), kSample);
}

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
  RegistryKey tree = Open(u"Software\\Korvane\\glyphwash\\foMain\\pnlShell\\tvShell");
  EXPECT_EQ(tree.ReadString(u"Path", text).code(), StatusCode::Ok);
  EXPECT_EQ(text, u"C:\\Users\\\"q\"");
  // Parents exist although the file has no section of their own.
  Open(u"\\Software\\Korvane\\glyphwash\\foMain\\pnlShell");
  EXPECT_EQ(store_.Serialize(), kSample);
}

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
  RegistryKey none;
  EXPECT_EQ(none.ReadInteger(u"Origin", number).code(), StatusCode::Failed);
  EXPECT_FALSE(none.WriteInteger(u"Origin", 1).ok());
}

TEST_F(RegistryTest, KeysAndNamesIgnoreCaseAndKeepTheirFirstSpelling) {
  RegistryKey key = Open(u"\\Software\\Korvane\\Glyphwash\\foMain", true);
  EXPECT_TRUE(key.WriteInteger(u"Origin", 1).ok());
  RegistryKey again = Open(u"\\SOFTWARE\\korvane\\GLYPHWASH\\FOMAIN", true);
  EXPECT_TRUE(again.WriteInteger(u"ORIGIN", 2).ok());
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
  Open(u"\\\\Software\\\\Korvane\\glyphwash\\\\foMain\\", true);
  EXPECT_EQ(store_.OpenKey(u"\\Software\\Korvane\\glyphwash\\foMain", false, key).code(),
            StatusCode::Ok);
  EXPECT_EQ(store_.OpenKey(u"\\Software\\Korvane\\glyphwash\\foMain\\x", false, key).code(),
            StatusCode::Missing);
  // No key name holds a control character or more than 255 characters.
  EXPECT_EQ(store_.OpenKey(u"\\Software\\a\nb", true, key).code(), StatusCode::Failed);
  EXPECT_EQ(store_.OpenKey(u"\\Software\\" + std::u16string(256, u'x'), true, key).code(),
            StatusCode::Failed);
  EXPECT_EQ(store_.OpenKey(u"\\Software\\" + std::u16string(255, u'x'), true, key).code(),
            StatusCode::Ok);
}

TEST_F(RegistryTest, TextThatALineCannotHoldSurvivesTheRoundTrip) {
  const std::u16string texts[] = {u"two\r\nlines", u"", u"caf\u00e9 \U0001F600",
                                  NameFromBytes("legacy-\xE9-name")};
  RegistryKey key = Open(u"\\k", true);
  for (std::size_t i = 0; i < std::size(texts); ++i) {
    EXPECT_TRUE(key.WriteString(u"v" + std::u16string(1, u'0' + i), texts[i]).ok());
  }
  EXPECT_TRUE(key.WriteBinary(u"", std::string("\0\xff", 2)).ok());
  const std::string file = store_.Serialize();
  EXPECT_NE(file.find("\"v0\"=hex(1):74,00,77,00,6f,00,0d,00,0a,00"), std::string::npos) << file;
  EXPECT_NE(file.find("@=hex:00,ff\n"), std::string::npos) << file;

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
  EXPECT_EQ(reread.Serialize(), file);
}

struct DamagedLine {
  const char* name;
  const char* line;     // in the section of key "k", which also holds "Good"=dword:00000001
  StatusCode expected;  // of reading value "V" as an integer
};

class DamagedLineTest : public RegistryTest, public ::testing::WithParamInterface<DamagedLine> {};

TEST_P(DamagedLineTest, FailsOnlyWhatItHolds) {
  const DamagedLine& c = GetParam();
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
  RegistryKey key;
  for (const char16_t* path : {u"a", u"b", u"c", u"\\"}) {
    if (store_.OpenKey(path, false, key).ok()) {
      std::int32_t number = 0;
      EXPECT_EQ(key.ReadInteger(u"V", number).code(), StatusCode::Missing) << NameToBytes(path);
      EXPECT_EQ(key.ReadInteger(u"Before", number).code(), StatusCode::Missing);
    }
  }
  std::int32_t number = 0;
  EXPECT_EQ(Open(u"d").ReadInteger(u"V", number).code(), StatusCode::Ok);
  EXPECT_EQ(number, 2);
}

// Every prefix of a valid file loads without a crash, and whatever reads as
// valid is what was written (a cut binary may come back shorter).
TEST_F(RegistryTest, EveryTruncationLoads) {
  const std::string file = kSample;
  for (std::size_t length = 0; length <= file.size(); ++length) {
    RegistryStore store(file_system_, file_);
    store.Parse(file.substr(0, length));
    RegistryKey main;
    if (store.OpenKey(u"\\Software\\Korvane\\glyphwash\\foMain", false, main).ok()) {
      std::int32_t number = 0;
      if (main.ReadInteger(u"Origin", number).ok()) {
        EXPECT_EQ(number, 0x00f30216);
      }
      std::u16string text;
      if (main.ReadString(u"ColWidths", text).ok()) {
        EXPECT_EQ(text, u"282;283");
      }
      std::string bytes;
      if (main.ReadBinary(u"ObjectTypes", bytes).ok()) {
        EXPECT_TRUE(std::string("\x01").starts_with(bytes)) << length;
      }
    }
    RegistryKey tree;
    if (store.OpenKey(u"\\Software\\Korvane\\glyphwash\\foMain\\pnlShell\\tvShell", false, tree)
            .ok()) {
      std::u16string text;
      if (tree.ReadString(u"Path", text).ok()) {
        EXPECT_EQ(text, u"C:\\Users\\\"q\"") << length;
      }
    }
    store.Serialize();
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

  RegistryStore reread(file_system_, file_);
  reread.Load();
  ASSERT_EQ(reread.OpenKey(u"\\Software\\Korvane\\glyphwash\\foMain", false, key).code(),
            StatusCode::Ok);
  std::int32_t number = 0;
  EXPECT_EQ(key.ReadInteger(u"Origin", number).code(), StatusCode::Ok);
  EXPECT_EQ(number, 7);
}

TEST_F(RegistryTest, AFileThatCannotBeReadFailsEveryKeyAndIsNotOverwritten) {
  folder_.MakeFolder("Korvane");
  folder_.MakeFolder("Korvane/hkcu.reg");  // a folder where the file should be
  store_.Load();
  RegistryKey key;
  EXPECT_EQ(store_.OpenKey(u"\\Software", false, key).code(), StatusCode::Failed);
  EXPECT_EQ(store_.OpenKey(u"\\Software", true, key).code(), StatusCode::Failed);
  EXPECT_TRUE(store_.Save().ok());  // nothing could change
  EXPECT_EQ(folder_.Names(), std::vector<std::string>{"Korvane"});
}

TEST_F(RegistryTest, AFailedWriteIsReported) {
  FaultyFileSystem faulty(file_system_);
  faulty.FailWrites(true);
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
