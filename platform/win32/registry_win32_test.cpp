#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "platform/real_file_system.h"
#include "platform/registry.h"
#include "platform/win32/win32_text.h"

namespace glyphwash {
namespace {

// Each run works under a key of its own in the real registry and removes it.
class Win32RegistryTest : public ::testing::Test {
 protected:
  Win32RegistryTest()
      : base_(u"Software\\Korvane\\glyphwash-test-" +
              win32::FromWide(std::to_wstring(GetCurrentProcessId()))) {}
  ~Win32RegistryTest() override { RegDeleteTreeW(HKEY_CURRENT_USER, win32::Wide(base_).c_str()); }

  RegistryKey Open(RegistryStore& store, std::u16string_view below, bool create) {
    RegistryKey key;
    EXPECT_EQ(store.OpenKey(u"\\" + base_ + u"\\" + std::u16string(below), create, key).code(),
              StatusCode::Ok);
    return key;
  }

  RealFileSystem fs_;
  std::u16string base_;
};

// Every kind of value the layout store writes, read back by a store opened
// afterwards, as the next start of the program does.
TEST_F(Win32RegistryTest, EveryValueKindRoundTrips) {
  {
    RegistryStore store(fs_, RegistryFilePath(ProcessEnvironment()));
    store.Load();
    RegistryKey key = Open(store, u"foMain\\vlRenameList", true);
    EXPECT_TRUE(key.WriteInteger(u"Origin", 0x00f30216).ok());
    EXPECT_TRUE(key.WriteInteger(u"Negative", -3).ok());
    EXPECT_TRUE(key.WriteString(u"ColWidths", u"282;283").ok());
    EXPECT_TRUE(key.WriteString(u"Path", u"C:\\Données\\Été").ok());
    EXPECT_TRUE(key.WriteString(u"Empty", u"").ok());
    EXPECT_TRUE(key.WriteBinary(u"ObjectTypes", std::string("\x01", 1)).ok());
    EXPECT_TRUE(key.WriteBinary(u"Bytes", std::string("\x00\xff\x10", 3)).ok());
    EXPECT_TRUE(store.Save().ok());
  }
  RegistryStore store(fs_, u"");
  store.Load();
  const RegistryKey key = Open(store, u"FOMAIN\\vlrenamelist", false);
  std::int32_t number = 0;
  std::u16string text;
  std::string bytes;
  EXPECT_EQ(key.ReadInteger(u"origin", number).code(), StatusCode::Ok);
  EXPECT_EQ(number, 0x00f30216);
  EXPECT_EQ(key.ReadInteger(u"Negative", number).code(), StatusCode::Ok);
  EXPECT_EQ(number, -3);
  EXPECT_EQ(key.ReadString(u"ColWidths", text).code(), StatusCode::Ok);
  EXPECT_EQ(text, u"282;283");
  EXPECT_EQ(key.ReadString(u"PATH", text).code(), StatusCode::Ok);
  EXPECT_EQ(text, u"C:\\Données\\Été");
  EXPECT_EQ(key.ReadString(u"Empty", text).code(), StatusCode::Ok);
  EXPECT_EQ(text, u"");
  EXPECT_EQ(key.ReadBinary(u"ObjectTypes", bytes).code(), StatusCode::Ok);
  EXPECT_EQ(bytes, std::string("\x01", 1));
  EXPECT_EQ(key.ReadBinary(u"Bytes", bytes).code(), StatusCode::Ok);
  EXPECT_EQ(bytes, std::string("\x00\xff\x10", 3));

  // A value read as another kind, or not there, is a failure the caller sees.
  EXPECT_EQ(key.ReadInteger(u"ColWidths", number).code(), StatusCode::WrongType);
  EXPECT_EQ(key.ReadString(u"Origin", text).code(), StatusCode::WrongType);
  EXPECT_EQ(key.ReadBinary(u"Path", bytes).code(), StatusCode::WrongType);
  EXPECT_EQ(key.ReadInteger(u"Missing", number).code(), StatusCode::Missing);
}

// The values are where the registry's own tools find them: a DWORD and a
// REG_SZ under HKEY_CURRENT_USER\<path>.
TEST_F(Win32RegistryTest, ValuesAreTheRegistrysOwn) {
  RegistryStore store(fs_, u"");
  RegistryKey key = Open(store, u"dlgRenameLog", true);
  ASSERT_TRUE(key.WriteInteger(u"Size", 0x01eb0339).ok());
  ASSERT_TRUE(key.WriteString(u"Text", u"Noël").ok());
  const std::wstring path = win32::Wide(base_ + u"\\dlgRenameLog");
  DWORD type = 0;
  DWORD size_value = 0;
  DWORD size = sizeof size_value;
  ASSERT_EQ(
      RegGetValueW(HKEY_CURRENT_USER, path.c_str(), L"Size", RRF_RT_ANY, &type, &size_value, &size),
      ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
  EXPECT_EQ(size_value, 0x01eb0339u);
  wchar_t text[16] = {};
  size = sizeof text;
  ASSERT_EQ(
      RegGetValueW(HKEY_CURRENT_USER, path.c_str(), L"Text", RRF_RT_REG_SZ, &type, text, &size),
      ERROR_SUCCESS);
  EXPECT_EQ(std::wstring(text), L"No\u00ebl");
}

TEST_F(Win32RegistryTest, AMissingKeyIsNotCreatedByOpening) {
  RegistryStore store(fs_, u"");
  RegistryKey key;
  EXPECT_EQ(store.OpenKey(u"\\" + base_ + u"\\absent", false, key).code(), StatusCode::Missing);
  EXPECT_EQ(store.OpenKey(u"\\" + base_ + u"\\absent", false, key).code(), StatusCode::Missing);
  EXPECT_EQ(store.OpenKey(u"\\" + base_ + u"\\bad\nname", true, key).code(), StatusCode::Failed);
  std::int32_t number = 0;
  EXPECT_EQ(RegistryKey().ReadInteger(u"x", number).code(), StatusCode::Failed);
  EXPECT_FALSE(RegistryKey().WriteInteger(u"x", 1).ok());
}

}  // namespace
}  // namespace glyphwash
