#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "platform/name_compare.h"
#include "platform/real_file_system.h"
#include "platform/win32/win32_text.h"
#include "platform/win32/wine_detect.h"
#include "tests/support/temp_folder.h"

namespace glyphwash {
namespace {

using testing::TempFolder;

class Win32FileSystemTest : public ::testing::Test {
 protected:
  std::u16string Path(std::u16string_view name) const {
    return folder_.Path16() + u"\\" + std::u16string(name);
  }
  void Write(std::u16string_view name, std::string_view content) {
    ASSERT_TRUE(fs_.WriteFileAtomic(Path(name), content).ok());
  }
  std::string Read(std::u16string_view name) {
    Result<std::string> read = fs_.ReadFile(Path(name), 1 << 20);
    EXPECT_EQ(read.code(), StatusCode::Ok)
        << std::string(read.message().begin(), read.message().end());
    return read.ok() ? read.value() : std::string();
  }
  void SetAttributes(std::u16string_view name, DWORD attributes) {
    ASSERT_TRUE(SetFileAttributesW(win32::SystemPath(Path(name)).c_str(), attributes));
  }
  std::vector<FolderEntry> List(const std::u16string& folder) {
    std::vector<FolderEntry> entries;
    EXPECT_TRUE(fs_.ListFolder(folder, entries).ok());
    return entries;
  }

  TempFolder folder_;
  RealFileSystem fs_;
};

TEST_F(Win32FileSystemTest, NamesCompareIgnoringCase) {
  EXPECT_EQ(fs_.Comparison(), NameComparison::CaseInsensitive);
}

TEST_F(Win32FileSystemTest, RenameNeverReplacesAnExistingEntry) {
  Write(u"Café.txt", "mine");
  Write(u"Cafe.txt", "theirs");
  ASSERT_TRUE(fs_.CreateFolderPath(Path(u"Été")).ok());
  ASSERT_TRUE(fs_.CreateFolderPath(Path(u"Ete")).ok());
  struct Case {
    std::u16string from, to;
  };
  for (const Case& c :
       {Case{u"Café.txt", u"Cafe.txt"}, Case{u"Café.txt", u"CAFE.TXT"}, Case{u"Été", u"Ete"},
        Case{u"Café.txt", u"Ete"}, Case{u"Été", u"cafe.txt"}}) {
    const Status result = fs_.Rename(Path(c.from), Path(c.to));
    EXPECT_FALSE(result.ok()) << "onto " << std::string(c.to.begin(), c.to.end());
    EXPECT_FALSE(result.message().empty());
  }
  EXPECT_EQ(Read(u"Café.txt"), "mine");
  EXPECT_EQ(Read(u"Cafe.txt"), "theirs");
  EXPECT_EQ(List(folder_.Path16()).size(), 4u);
}

// Windows promises a case-only rename of an entry to itself; under Wine the
// new spelling may not reach the Linux disk, so only real Windows checks it.
TEST_F(Win32FileSystemTest, CaseOnlyRenameGoesThrough) {
  Write(u"résumé.txt", "cv");
  ASSERT_TRUE(fs_.CreateFolderPath(Path(u"photos")).ok());
  for (const auto& [from, to] :
       {std::pair<std::u16string, std::u16string>{u"résumé.txt", u"RÉSUMÉ.TXT"},
        {u"photos", u"Photos"}}) {
    const Status result = fs_.Rename(Path(from), Path(to));
    ASSERT_TRUE(result.ok()) << std::string(result.message().begin(), result.message().end());
    EXPECT_TRUE(fs_.Exists(Path(to)));
  }
  const std::vector<FolderEntry> entries = List(folder_.Path16());
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(Read(u"RÉSUMÉ.TXT"), "cv");
  for (const FolderEntry& entry : entries) {
    const std::u16string expected = entry.kind == EntryKind::Folder ? u"Photos" : u"RÉSUMÉ.TXT";
    EXPECT_TRUE(NamesEqual(entry.name, expected, NameComparison::CaseInsensitive));
    if (!win32::RunningUnderWine()) {
      EXPECT_EQ(entry.name, expected);
    }
  }
  if (win32::RunningUnderWine()) {
    std::printf("[   NOTE   ] the new letter case on disk is checked on real Windows only\n");
  }
}

TEST_F(Win32FileSystemTest, HiddenAndSystemEntriesAreNotListed) {
  Write(u"plain.txt", "");
  Write(u".dotted", "");  // hidden only by its attribute on Windows
  Write(u"hidden.txt", "");
  Write(u"system.txt", "");
  ASSERT_TRUE(fs_.CreateFolderPath(Path(u"Folder")).ok());
  ASSERT_TRUE(fs_.CreateFolderPath(Path(u"HiddenFolder")).ok());
  SetAttributes(u"hidden.txt", FILE_ATTRIBUTE_HIDDEN);
  SetAttributes(u"system.txt", FILE_ATTRIBUTE_SYSTEM);
  SetAttributes(u"HiddenFolder", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_DIRECTORY);

  std::vector<FolderEntry> entries = List(folder_.Path16());
  std::sort(entries.begin(), entries.end(),
            [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
  std::vector<std::pair<std::u16string, EntryKind>> expected = {{u".dotted", EntryKind::File},
                                                                {u"Folder", EntryKind::Folder},
                                                                {u"plain.txt", EntryKind::File}};
  // Wine gives every dotted name the hidden attribute, whatever is set.
  if (win32::RunningUnderWine()) {
    expected.erase(expected.begin());
    std::printf("[   NOTE   ] a dotted name is listed on real Windows only\n");
  }
  std::vector<std::pair<std::u16string, EntryKind>> listed;
  for (const FolderEntry& entry : entries) listed.emplace_back(entry.name, entry.kind);
  EXPECT_EQ(listed, expected);

  std::vector<FolderEntry> none;
  EXPECT_FALSE(fs_.ListFolder(Path(u"missing"), none).ok());
  EXPECT_FALSE(fs_.ListFolder(u"", none).ok());
}

TEST_F(Win32FileSystemTest, PathsLongerThanMaxPathWork) {
  std::u16string deep = folder_.Path16();
  while (deep.size() < 300) deep += u"\\ÉtéÉtéÉtéÉtéÉtéÉtéÉtéÉtéÉtéÉtéÉtéÉté";
  ASSERT_GT(deep.size(), static_cast<std::size_t>(MAX_PATH));
  ASSERT_TRUE(fs_.CreateFolderPath(deep).ok());
  const std::u16string file = deep + u"\\Noël.txt";
  ASSERT_TRUE(fs_.WriteFileAtomic(file, "long").ok());
  ASSERT_TRUE(fs_.Rename(file, deep + u"/Noel.txt").ok());  // "/" is taken as well
  EXPECT_EQ(fs_.ReadFile(deep + u"\\Noel.txt", 100).value(), "long");
  std::vector<FolderEntry> entries = List(deep);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, u"Noel.txt");
}

TEST_F(Win32FileSystemTest, AtomicSaveReplacesTheContentAndKeepsNothingElse) {
  Write(u"glyphwash.log", "old");
  Write(u"glyphwash.log", "new content");
  EXPECT_EQ(Read(u"glyphwash.log"), "new content");
  EXPECT_EQ(folder_.Names(), (std::vector<std::string>{"glyphwash.log"}));
  const DWORD attributes = GetFileAttributesW(win32::SystemPath(Path(u"glyphwash.log")).c_str());
  EXPECT_FALSE(attributes & FILE_ATTRIBUTE_HIDDEN);  // the temporary file's, not the log's
}

TEST_F(Win32FileSystemTest, AFailedSaveLeavesTheOldContent) {
  Write(u"glyphwash.log", "old");
  // Held open by a program that does not share deleting: it cannot be replaced.
  HANDLE holder = CreateFileW(win32::SystemPath(Path(u"glyphwash.log")).c_str(), GENERIC_READ,
                              FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  const Status result = fs_.WriteFileAtomic(Path(u"glyphwash.log"), "new");
  CloseHandle(holder);
  EXPECT_FALSE(result.ok());
  EXPECT_FALSE(result.message().empty());
  EXPECT_EQ(Read(u"glyphwash.log"), "old");
  EXPECT_EQ(folder_.Names(), (std::vector<std::string>{"glyphwash.log"}));
}

TEST_F(Win32FileSystemTest, ASaveRemovesAKilledSavesLeftoverButNothingOfTheUsers) {
  const std::string leftover = ".glyphwash.log.~glyphwash-save~Ab12Cd";
  folder_.WriteFile(leftover, "half");
  folder_.WriteFile(".glyphwash.log.backup", "mine");
  folder_.WriteFile(".glyphwash.log.~glyphwash-save~toolong", "mine too");
  Write(u"glyphwash.log", "saved");
  EXPECT_EQ(folder_.Names(),
            (std::vector<std::string>{".glyphwash.log.backup",
                                      ".glyphwash.log.~glyphwash-save~toolong", "glyphwash.log"}));
}

TEST_F(Win32FileSystemTest, ReadRefusesWhatIsNoRegularFileOrTooLarge) {
  Write(u"big", std::string(101, 'x'));
  ASSERT_TRUE(fs_.CreateFolderPath(Path(u"sub")).ok());
  EXPECT_EQ(fs_.ReadFile(Path(u"missing"), 100).code(), StatusCode::Missing);
  EXPECT_EQ(fs_.ReadFile(Path(u"nofolder\\x"), 100).code(), StatusCode::Missing);
  EXPECT_EQ(fs_.ReadFile(Path(u"big"), 101).value().size(), 101u);
  const Result<std::string> big = fs_.ReadFile(Path(u"big"), 100);
  EXPECT_EQ(big.code(), StatusCode::Failed);
  EXPECT_EQ(big.message(), u"File too large");
  EXPECT_EQ(fs_.ReadFile(Path(u"sub"), 100).code(), StatusCode::Failed);
  const Result<std::string> device = fs_.ReadFile(u"NUL", 100);
  EXPECT_EQ(device.code(), StatusCode::Failed);
}

TEST_F(Win32FileSystemTest, AppendsTruncatesAndSyncs) {
  Write(u"log", "head\n");
  Result<std::unique_ptr<AppendFile>> opened = fs_.OpenForAppend(Path(u"log"));
  ASSERT_TRUE(opened.ok());
  AppendFile* file = opened->get();
  EXPECT_EQ(file->Size(), 5u);
  EXPECT_TRUE(file->Append("one\n").ok());
  EXPECT_TRUE(file->Append("two\n").ok());
  EXPECT_TRUE(file->Sync().ok());
  EXPECT_EQ(Read(u"log"), "head\none\ntwo\n");
  EXPECT_TRUE(file->Truncate(9).ok());
  EXPECT_TRUE(file->Append("three\n").ok());
  EXPECT_EQ(file->Size(), 15u);
  opened->reset();
  EXPECT_EQ(Read(u"log"), "head\none\nthree\n");

  EXPECT_FALSE(fs_.OpenForAppend(Path(u"missing")).ok());
}

TEST_F(Win32FileSystemTest, TheLockIsExclusiveUntilReleased) {
  const std::u16string path = Path(u"glyphwash.log.lock");
  Result<std::unique_ptr<FileLock>> first = fs_.LockExclusive(path, std::chrono::milliseconds(0));
  ASSERT_TRUE(first.ok());
  EXPECT_EQ(fs_.LockExclusive(path, std::chrono::milliseconds(50)).code(), StatusCode::Busy);
  first->reset();
  EXPECT_EQ(fs_.LockExclusive(path, std::chrono::milliseconds(0)).code(), StatusCode::Ok);
}

}  // namespace
}  // namespace glyphwash
