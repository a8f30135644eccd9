// Apply and Rollback on real Windows folders, where the file system, the
// rows and the log all compare names without regard to letter case.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "platform/name_compare.h"
#include "platform/path_syntax.h"
#include "platform/real_file_system.h"
#include "platform/win32/wine_detect.h"
#include "renamelist/rename_rows.h"
#include "renamelist/subst_table.h"
#include "renaming/apply_renames.h"
#include "renaming/program_files.h"
#include "renaming/rollback_renames.h"
#include "tests/support/fake_environment.h"
#include "tests/support/temp_folder.h"
#include "util/encoded_name.h"

namespace glyphwash {
namespace {

using testing::FakeEnvironment;
using testing::TempFolder;
using Contents = std::map<std::u16string, std::string>;  // name -> content ("" for a folder)

std::u16string Upper(std::u16string_view text) {
  return NameKey(text, NameComparison::CaseInsensitive);
}

class Win32RenamingTest : public ::testing::Test {
 protected:
  std::u16string Folder() const { return folder_.Path16(); }

  void Create(const Contents& entries) {
    for (const auto& [name, content] : entries) {
      const std::u16string path = JoinPath(Folder(), name);
      if (content.empty()) {
        ASSERT_TRUE(fs_.CreateFolderPath(path).ok());
      } else {
        ASSERT_TRUE(fs_.WriteFileAtomic(path, content).ok());
      }
    }
  }
  void AddRow(std::u16string_view old_name, std::u16string_view new_name,
              EntryKind kind = EntryKind::File) {
    ASSERT_TRUE(rows_.Add({EncodeName(old_name), std::u16string(new_name), kind}).ok());
  }
  // What the folder holds, names compared as the file system does: Wine may
  // keep the old letter case of a case-only rename on the disk beneath.
  Contents OnDisk() {
    std::vector<FolderEntry> entries;
    EXPECT_TRUE(fs_.ListFolder(Folder(), entries).ok());
    Contents contents;
    for (const FolderEntry& entry : entries) {
      const std::u16string path = JoinPath(Folder(), entry.name);
      contents[Upper(entry.name)] =
          entry.kind == EntryKind::Folder ? "" : fs_.ReadFile(path, 1 << 20).value();
    }
    return contents;
  }
  static Contents Keyed(const Contents& contents) {
    Contents keyed;
    for (const auto& [name, content] : contents) keyed[Upper(name)] = content;
    return keyed;
  }

  TempFolder folder_;
  TempFolder data_;
  RealFileSystem fs_;
  RenameRowStore rows_{NameComparison::CaseInsensitive};
  RenameLogFile log_{fs_, JoinPath(data_.Path16(), u"glyphwash.log")};
};

// Accented names, "=" in a name, a folder and case-only renames: applied,
// found in the log under the folder path in any letter case, and rolled back
// through that other spelling.
TEST_F(Win32RenamingTest, ApplyThenRollbackInAnyLetterCaseOfTheFolder) {
  const Contents before = {{u"Café.txt", "1"},
                           {u"Noël=2.txt", "2"},
                           {u"Été", ""},
                           {u"résumé.TXT", "3"},
                           {u"straße.txt", "4"}};
  Create(before);
  AddRow(u"Été", u"Ete", EntryKind::Folder);
  AddRow(u"Café.txt", u"Cafe.txt");
  AddRow(u"Noël=2.txt", u"Noel=2.txt");
  AddRow(u"résumé.TXT", u"RÉSUMÉ.txt");  // case only
  AddRow(u"straße.txt", u"strasse.txt");

  const CommandResult applied = ApplyRenames(Folder(), rows_, log_, fs_);
  EXPECT_TRUE(applied.messages.empty());
  EXPECT_EQ(OnDisk(), Keyed({{u"Cafe.txt", "1"},
                             {u"Noel=2.txt", "2"},
                             {u"Ete", ""},
                             {u"RÉSUMÉ.txt", "3"},
                             {u"strasse.txt", "4"}}));

  RenameLogFile reloaded(fs_, log_.Path());
  ASSERT_TRUE(reloaded.Load().ok());
  const std::u16string other_case = Upper(Folder());
  ASSERT_NE(other_case, Folder());
  EXPECT_TRUE(reloaded.HasRecord(other_case));
  EXPECT_EQ(reloaded.ReadRecord(other_case),
            (std::vector<LogEntry>{{u"Ete", u"Été"},
                                   {u"Cafe.txt", u"Café.txt"},
                                   {u"Noel=2.txt", u"Noël=2.txt"},
                                   {u"RÉSUMÉ.txt", u"résumé.TXT"},
                                   {u"strasse.txt", u"straße.txt"}}));

  EXPECT_TRUE(RollbackRenames(other_case, reloaded, fs_).messages.empty());
  EXPECT_EQ(OnDisk(), Keyed(before));
  EXPECT_FALSE(reloaded.HasRecord(Folder()));
  EXPECT_TRUE(reloaded.ListFolders().empty());
}

// Two names that differ only by case are one name here: a rename onto the
// other fails and replaces nothing, and the batch stops there.
TEST_F(Win32RenamingTest, ANameThatDiffersOnlyByCaseFromAnotherIsTaken) {
  Create({{u"Noel.txt", "keep"}, {u"Noël.txt", "mine"}, {u"Zoë.txt", "z"}});
  AddRow(u"Noël.txt", u"NOEL.TXT");
  AddRow(u"Zoë.txt", u"Zoe.txt");

  const CommandResult applied = ApplyRenames(Folder(), rows_, log_, fs_);
  ASSERT_EQ(applied.messages.size(), 1u);
  EXPECT_TRUE(
      BoxText(applied.messages[0]).starts_with(u"Error renaming\rNoël.txt\rto\rNOEL.TXT\r"));
  EXPECT_EQ(OnDisk(), Keyed({{u"Noel.txt", "keep"}, {u"Noël.txt", "mine"}, {u"Zoë.txt", "z"}}));
  EXPECT_FALSE(log_.HasRecord(Folder()));
}

// A log record written under one spelling of a folder is the record of every
// spelling: Apply refuses to start a second batch through another.
TEST_F(Win32RenamingTest, ARecordUnderAnotherSpellingOfTheFolderBlocksApply) {
  Create({{u"Café.txt", "1"}});
  AddRow(u"Café.txt", u"Cafe.txt");
  ASSERT_TRUE(ApplyRenames(Folder(), rows_, log_, fs_).messages.empty());

  RenameRowStore again(NameComparison::CaseInsensitive);
  ASSERT_TRUE(again.Add({u"Cafe.txt", u"Kafe.txt", EntryKind::File}).ok());
  const CommandResult second = ApplyRenames(Upper(Folder()), again, log_, fs_);
  EXPECT_FALSE(second.messages.empty());
  EXPECT_EQ(OnDisk(), Keyed({{u"Cafe.txt", "1"}}));
}

TEST(Win32ProgramFilesTest, TheDataFolderAndLogUseBackslashes) {
  const FakeEnvironment environment({{"LOCALAPPDATA", u"C:\\Users\\Ann\\AppData\\Local\\"}},
                                    u"C:\\Tools\\My.Tool.exe");
  EXPECT_EQ(DataFolderPath(environment), u"C:\\Users\\Ann\\AppData\\Local\\My.Tool\\");
  EXPECT_EQ(LogFilePath(environment), u"C:\\Users\\Ann\\AppData\\Local\\My.Tool\\My.Tool.log");
  EXPECT_EQ(SubstTablePath(u"C:\\Tools\\My.Tool.exe"), u"C:\\Tools\\My.Tool.ini");
  EXPECT_EQ(SubstTablePath(u"C:\\v1.2\\glyphwash"), u"C:\\v1.2\\glyphwash.ini");
}

TEST(Win32RowStoreTest, RefusesNamesThatDifferOnlyByCase) {
  RenameRowStore rows(NameComparison::CaseInsensitive);
  ASSERT_TRUE(rows.Add({u"Photo.jpg", u"Photo.jpg", EntryKind::File}).ok());
  const Status refusal = rows.Add({u"PHOTO.JPG", u"x", EntryKind::File});
  ASSERT_FALSE(refusal.ok());
  EXPECT_EQ(refusal.message(), u"A key with the name of \"PHOTO.JPG\" already exists");
  EXPECT_TRUE(rows.Add({u"Photo.jpeg", u"x", EntryKind::File}).ok());
}

}  // namespace
}  // namespace glyphwash
