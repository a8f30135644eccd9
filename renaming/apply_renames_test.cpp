#include "renaming/apply_renames.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/name_codec.h"
#include "platform/real_file_system.h"
#include "renamelist/listing.h"
#include "renaming/log_journal.h"
#include "renaming/rollback_renames.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/temp_folder.h"
#include "tests/support/unprivileged.h"
#include "util/encoded_name.h"

namespace glyphwash {
namespace {

using testing::FaultyFileSystem;
using Op = FaultyFileSystem::Op;
using testing::TempFolder;

// Names as raw bytes, as they are on disk.
using NamePairs = std::vector<std::pair<std::string, std::string>>;  // {new, old}
using Contents = std::map<std::string, std::string>;                 // name -> content

constexpr char kFolderMark[] = "<folder>";

std::u16string U(std::string_view bytes) { return NameFromBytes(bytes); }
std::string B(std::u16string_view name) { return NameToBytes(name); }

UserMessage Error(std::string_view text) { return {UserMessage::Icon::Error, U(text)}; }

class ApplyRenamesTest : public ::testing::Test {
 protected:
  std::u16string Folder() const { return folder_.Path16(); }

  void Create(const Contents& entries) {
    for (const auto& [name, content] : entries) {
      if (content == kFolderMark) {
        folder_.MakeFolder(name);
      } else {
        folder_.WriteFile(name, content);
      }
    }
  }
  void AddRow(std::string_view old_name, std::string_view new_name,
              EntryKind kind = EntryKind::File) {
    ASSERT_TRUE(rows_.Add({EncodeName(U(old_name)), U(new_name), kind}).ok());
  }
  // Every entry with its content, folders marked.
  Contents OnDisk() const {
    Contents contents;
    for (const std::string& name : folder_.Names()) {
      struct stat status {};
      const bool is_folder =
          lstat(folder_.PathOf(name).c_str(), &status) == 0 && S_ISDIR(status.st_mode);
      contents[name] = is_folder ? kFolderMark : folder_.ReadFile(name);
    }
    return contents;
  }
  // The folder's record as {new, old} names.
  static NamePairs Logged(const RenameLogFile& log, const std::u16string& folder) {
    NamePairs pairs;
    for (const LogEntry& entry : log.ReadRecord(folder)) {
      pairs.emplace_back(B(entry.new_name), B(entry.old_name));
    }
    return pairs;
  }
  // The renames that reached the disk, as {new, old} names.
  NamePairs DoneOnDisk() const {
    NamePairs pairs;
    const std::size_t prefix = folder_.Path().size() + 1;
    for (const auto& [from, to] : fs_.DoneRenames()) {
      pairs.emplace_back(B(to).substr(prefix), B(from).substr(prefix));
    }
    return pairs;
  }
  // The log as the next run of the program reads it.
  std::unique_ptr<RenameLogFile> Reloaded() {
    auto log = std::make_unique<RenameLogFile>(real_, log_.Path());
    EXPECT_TRUE(log->Load().ok());
    return log;
  }
  std::vector<RenameRow> Rows() const {
    std::vector<RenameRow> rows;
    for (std::size_t i = 0; i < rows_.Count(); ++i) rows.push_back(rows_.At(i).Copy());
    return rows;
  }

  TempFolder folder_;
  TempFolder data_;
  RealFileSystem real_;
  FaultyFileSystem fs_{real_};
  RenameLogFile log_{fs_, U(data_.PathOf("glyphwash.log"))};
  RenameRowStore rows_{NameComparison::Exact};
};

TEST_F(ApplyRenamesTest, RenamesChangedRowsInOrderAndRecordsEach) {
  Create({{"Café.txt", "1"}, {"Noël", kFolderMark}, {"same.txt", "3"}});
  AddRow("Noël", "Noel", EntryKind::Folder);
  AddRow("Café.txt", "Cafe.txt");
  AddRow("same.txt", "same.txt");

  const CommandResult result = ApplyRenames(Folder(), rows_, log_, fs_);

  EXPECT_TRUE(result.messages.empty());
  EXPECT_EQ(result.availability, (Availability{true, true, false}));
  EXPECT_EQ(OnDisk(), (Contents{{"Cafe.txt", "1"}, {"Noel", kFolderMark}, {"same.txt", "3"}}));
  EXPECT_EQ(Logged(log_, Folder()), (NamePairs{{"Noel", "Noël"}, {"Cafe.txt", "Café.txt"}}));
  EXPECT_EQ(Logged(*Reloaded(), Folder()), Logged(log_, Folder()));
  EXPECT_EQ(Rows(), (std::vector<RenameRow>{{u"Noel", u"Noel", EntryKind::Folder},
                                            {u"Cafe.txt", u"Cafe.txt", EntryKind::File},
                                            {u"same.txt", u"same.txt", EntryKind::File}}));

  EXPECT_TRUE(RollbackRenames(Folder(), log_, fs_).messages.empty());
  EXPECT_EQ(OnDisk(), (Contents{{"Café.txt", "1"}, {"Noël", kFolderMark}, {"same.txt", "3"}}));
  EXPECT_TRUE(log_.ListFolders().empty());
}

TEST_F(ApplyRenamesTest, NothingToRenameRecordsNothing) {
  Create({{"a.txt", "1"}});
  AddRow("a.txt", "a.txt");
  const CommandResult result = ApplyRenames(Folder(), rows_, log_, fs_);
  EXPECT_TRUE(result.messages.empty());
  EXPECT_EQ(result.availability, (Availability{true, false, true}));
  EXPECT_EQ(fs_.Count(Op::Rename), 0);
  EXPECT_EQ(data_.ReadFile("glyphwash.log"), "\xEF\xBB\xBF");
}

struct ClashCase {
  const char* label;
  Contents before;
  std::vector<std::pair<std::string, std::string>> rows;  // old, new
  Contents after;
  NamePairs logged;  // {new, old}
  const char* reason;
};

class ApplyClashTest : public ApplyRenamesTest, public ::testing::WithParamInterface<ClashCase> {};

// A rename never replaces what is there: the batch stops at the clash with
// its message, both entries keep their content, and only what was done is
// recorded.
TEST_P(ApplyClashTest, StopsWithoutReplacingAnything) {
  const ClashCase& c = GetParam();
  Create(c.before);
  for (const auto& [old_name, new_name] : c.rows) AddRow(old_name, new_name);
  const auto& failing = c.rows[c.logged.size()];

  const CommandResult result = ApplyRenames(Folder(), rows_, log_, fs_);

  EXPECT_EQ(result.messages,
            (std::vector<UserMessage>{Error("Error renaming\r" + failing.first + "\rto\r" +
                                            failing.second + "\r" + c.reason)}));
  EXPECT_EQ(OnDisk(), c.after);
  EXPECT_EQ(Logged(log_, Folder()), c.logged);
  EXPECT_EQ(Logged(*Reloaded(), Folder()), c.logged);
  EXPECT_EQ(result.availability.rollback, !c.logged.empty());
  EXPECT_EQ(result.availability.rename, c.logged.empty());
  // The failing row and those after it are untouched.
  for (std::size_t i = c.logged.size(); i < c.rows.size(); ++i) {
    EXPECT_EQ(rows_.At(i).value, U(c.rows[i].second));
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ApplyClashTest,
                         ::testing::Values(ClashCase{"TargetExists",
                                                     {{"a.txt", "A"}, {"b.txt", "B"}},
                                                     {{"a.txt", "b.txt"}},
                                                     {{"a.txt", "A"}, {"b.txt", "B"}},
                                                     {},
                                                     "File exists"},
                                           ClashCase{"TwoRowsOneName",
                                                     {{"a", "A"}, {"b", "B"}, {"d", "D"}},
                                                     {{"a", "c"}, {"b", "c"}, {"d", "e"}},
                                                     {{"c", "A"}, {"b", "B"}, {"d", "D"}},
                                                     {{"c", "a"}},
                                                     "The new name is taken by an earlier row"},
                                           ClashCase{"FolderTarget",
                                                     {{"a", "A"}, {"dir", kFolderMark}},
                                                     {{"a", "dir"}},
                                                     {{"a", "A"}, {"dir", kFolderMark}},
                                                     {},
                                                     "File exists"},
                                           ClashCase{"FolderOntoFile",
                                                     {{"a", "A"}, {"dir", kFolderMark}},
                                                     {{"dir", "a"}},
                                                     {{"a", "A"}, {"dir", kFolderMark}},
                                                     {},
                                                     "File exists"},
                                           ClashCase{"CaseOnlyOntoExistingName",
                                                     {{"a.txt", "lower"}, {"A.txt", "upper"}},
                                                     {{"a.txt", "A.txt"}},
                                                     {{"a.txt", "lower"}, {"A.txt", "upper"}},
                                                     {},
                                                     "File exists"},
                                           ClashCase{"MissingSubFolder",
                                                     {{"a.txt", "A"}},
                                                     {{"a.txt", "nosub/a.txt"}},
                                                     {{"a.txt", "A"}},
                                                     {},
                                                     "No such file or directory"},
                                           ClashCase{"EmptyNewName",
                                                     {{"a.txt", "A"}},
                                                     {{"a.txt", ""}},
                                                     {{"a.txt", "A"}},
                                                     {},
                                                     "File exists"}),
                         [](const auto& info) { return info.param.label; });

TEST_F(ApplyRenamesTest, CaseOnlyRenameToAFreeNameGoesThrough) {
  Create({{"a.txt", "lower"}});
  AddRow("a.txt", "A.txt");
  EXPECT_TRUE(ApplyRenames(Folder(), rows_, log_, fs_).messages.empty());
  EXPECT_EQ(OnDisk(), (Contents{{"A.txt", "lower"}}));
  EXPECT_EQ(Logged(log_, Folder()), (NamePairs{{"A.txt", "a.txt"}}));
}

TEST_F(ApplyRenamesTest, MovesIntoAnExistingSubFolderAndBack) {
  Create({{"a.txt", "A"}, {"sub", kFolderMark}});
  AddRow("a.txt", "sub/a.txt");
  EXPECT_TRUE(ApplyRenames(Folder(), rows_, log_, fs_).messages.empty());
  EXPECT_FALSE(folder_.Exists("a.txt"));
  EXPECT_EQ(folder_.ReadFile("sub/a.txt"), "A");
  EXPECT_EQ(Logged(log_, Folder()), (NamePairs{{"sub/a.txt", "a.txt"}}));

  EXPECT_TRUE(RollbackRenames(Folder(), log_, fs_).messages.empty());
  EXPECT_EQ(OnDisk(), (Contents{{"a.txt", "A"}, {"sub", kFolderMark}}));
}

// A new name that begins with "/" is still joined to the folder: it never
// names an entry elsewhere on the disk.
TEST_F(ApplyRenamesTest, ANameBeginningWithASlashStaysBelowTheFolder) {
  Create({{"a.txt", "A"}, {"sub", kFolderMark}});
  AddRow("a.txt", "/sub/a.txt");
  EXPECT_TRUE(ApplyRenames(Folder(), rows_, log_, fs_).messages.empty());
  EXPECT_EQ(folder_.ReadFile("sub/a.txt"), "A");
  EXPECT_TRUE(RollbackRenames(Folder(), log_, fs_).messages.empty());
  EXPECT_EQ(OnDisk(), (Contents{{"a.txt", "A"}, {"sub", kFolderMark}}));
}

// Earlier rows move folders, so two rows can reach the same path "b/k" with
// both renames going through on disk. The second would replace the first's
// log entry and lose its way back; it stops the batch instead.
TEST_F(ApplyRenamesTest, ANameAlreadyRecordedInThisBatchStopsIt) {
  Create({{"a", kFolderMark}, {"b", kFolderMark}, {"c", kFolderMark}, {"d", kFolderMark}});
  AddRow("a", "b/k", EntryKind::Folder);
  AddRow("b", "e", EntryKind::Folder);
  AddRow("c", "b", EntryKind::Folder);
  AddRow("d", "b/k", EntryKind::Folder);
  EXPECT_EQ(ApplyRenames(Folder(), rows_, log_, fs_).messages,
            (std::vector<UserMessage>{
                Error("Error renaming\rd\rto\rb/k\rThe new name is taken by an earlier row")}));
  EXPECT_EQ(Logged(log_, Folder()), (NamePairs{{"b/k", "a"}, {"e", "b"}, {"b", "c"}}));
  EXPECT_EQ(DoneOnDisk(), Logged(log_, Folder()));

  // Undoing the moves takes as many passes as they depend on each other,
  // and every entry comes back.
  for (int pass = 0; pass < 3 && log_.HasRecord(Folder()); ++pass) {
    RollbackRenames(Folder(), log_, fs_);
  }
  EXPECT_FALSE(log_.HasRecord(Folder()));
  EXPECT_EQ(
      OnDisk(),
      (Contents{{"a", kFolderMark}, {"b", kFolderMark}, {"c", kFolderMark}, {"d", kFolderMark}}));
}

// Names Linux allows and the log must carry exactly: bytes that are not
// UTF-8, ":", "=", "\", blanks at the edges, a heading's "[" and a comment's
// ";". A later run of the program rolls them back from the file.
TEST_F(ApplyRenamesTest, AnyNameIsRenamedRecordedAndRolledBackExactly) {
  const std::vector<std::pair<std::string, std::string>> renames = {
      {"caf\xE9.txt", "cafe.txt"}, {"a=b", "a:b"},          {"10:30", "10=30"},
      {"back\\slash", "x\\:y"},    {" lead", "trail "},     {"[x]", ";x"},
      {"tab\there", "new\nline"},  {"\xFF\xFE", "\xC3\xA9"}};
  Contents before;
  for (const auto& [old_name, new_name] : renames) {
    before[old_name] = "content of " + old_name;
    AddRow(old_name, new_name);
  }
  Create(before);

  ASSERT_TRUE(ApplyRenames(Folder(), rows_, log_, fs_).messages.empty());
  Contents after;
  for (const auto& [old_name, new_name] : renames) after[new_name] = before[old_name];
  EXPECT_EQ(OnDisk(), after);
  NamePairs expected;
  for (const auto& [old_name, new_name] : renames) expected.emplace_back(new_name, old_name);
  EXPECT_EQ(Logged(log_, Folder()), expected);

  std::unique_ptr<RenameLogFile> next_run = Reloaded();
  EXPECT_EQ(Logged(*next_run, Folder()), expected);
  EXPECT_TRUE(RollbackRenames(Folder(), *next_run, real_).messages.empty());
  EXPECT_EQ(OnDisk(), before);
  EXPECT_TRUE(Reloaded()->ListFolders().empty());
}

// A name stored decomposed is proposed from its composed form, but the old
// name is the bytes on disk: Apply renames those, Rollback brings them back.
TEST_F(ApplyRenamesTest, ADecomposedNameIsRenamedFromItsOwnBytesAndBack) {
  const std::string dvorak =
      "Dvor\xCC\x8C"     // r, caron
      "a\xCC\x81k.mp3";  // a, acute
  const std::string yogurt = "\xD0\xB8\xCC\x86\xD0\xBE\xD0\xB3\xD1\x83\xD1\x80\xD1\x82";
  const Contents before = {{dvorak, "symphony"}, {yogurt, "cup"}};
  Create(before);
  const SubstTable table({u"a=\u00e1", u"r=\u0159", u"<=\u0301\u0306\u030C"});
  ASSERT_TRUE(ListRenameRows(Folder(), table, false, false, fs_, rows_).refusal.ok());
  // The short i keeps its breve: composed, the table has nothing to do.
  EXPECT_EQ(Rows(), (std::vector<RenameRow>{{U(dvorak), u"Dvorak.mp3", EntryKind::File},
                                            {U(yogurt), U(yogurt), EntryKind::File}}));

  ASSERT_TRUE(ApplyRenames(Folder(), rows_, log_, fs_).messages.empty());
  EXPECT_EQ(OnDisk(), (Contents{{"Dvorak.mp3", "symphony"}, {yogurt, "cup"}}));
  EXPECT_EQ(Logged(*Reloaded(), Folder()), (NamePairs{{"Dvorak.mp3", dvorak}}));
  EXPECT_TRUE(RollbackRenames(Folder(), *Reloaded(), real_).messages.empty());
  EXPECT_EQ(OnDisk(), before);
}

struct FaultCase {
  const char* label;
  int failing_rename;   // 0: none
  int writes_allowed;   // atomic writes before they fail; -1: no failure
  int appends_allowed;  // appends before they fail; -1: no failure
  const char* message;  // of the log's failure, if one is shown
};

class ApplyFaultTest : public ApplyRenamesTest, public ::testing::WithParamInterface<FaultCase> {};

// Whatever fails, the log names exactly the renames that happened, the file
// holds every one of them, and a rollback undoes it all.
TEST_P(ApplyFaultTest, LogMatchesTheDiskAndRollbackRestoresIt) {
  const FaultCase& c = GetParam();
  const Contents before = {{"f1", "1"}, {"f2", "2"}, {"f3", "3"}, {"f4", "4"}, {"f5", "5"}};
  Create(before);
  for (int i = 1; i <= 5; ++i) AddRow("f" + std::to_string(i), "g" + std::to_string(i));
  if (c.failing_rename > 0) fs_.FailCall(Op::Rename, c.failing_rename, u"Permission denied");
  if (c.writes_allowed >= 0) {
    fs_.FailFrom(Op::WriteFileAtomic, c.writes_allowed + 1, u"Input/output error");
  }
  if (c.appends_allowed >= 0) {
    fs_.FailFrom(Op::Append, c.appends_allowed + 1, u"No space left on device");
  }

  const CommandResult result = ApplyRenames(Folder(), rows_, log_, fs_);

  std::vector<UserMessage> expected_messages;
  if (c.failing_rename > 0) {
    const std::string n = std::to_string(c.failing_rename);
    expected_messages.push_back(
        Error("Error renaming\rf" + n + "\rto\rg" + n + "\rPermission denied"));
  }
  if (*c.message != '\0') {
    expected_messages.push_back(
        Error("Cannot create file \"" + data_.PathOf("glyphwash.log") + "\". " + c.message));
  }
  EXPECT_EQ(result.messages, expected_messages);
  EXPECT_EQ(Logged(log_, Folder()), DoneOnDisk());
  EXPECT_EQ(Logged(*Reloaded(), Folder()), DoneOnDisk());
  const bool done = !DoneOnDisk().empty();
  EXPECT_EQ(result.availability, (Availability{true, done, !done}));

  fs_.HealAll();
  EXPECT_TRUE(RollbackRenames(Folder(), log_, fs_).messages.empty());
  EXPECT_EQ(OnDisk(), before);
  EXPECT_TRUE(Reloaded()->ListFolders().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ApplyFaultTest,
    ::testing::Values(FaultCase{"FirstRenameFails", 1, -1, -1, ""},
                      FaultCase{"MiddleRenameFails", 3, -1, -1, ""},
                      FaultCase{"LastRenameFails", 5, -1, -1, ""},
                      // Nothing is renamed that cannot be recorded.
                      FaultCase{"LogCannotBeWritten", 0, 0, -1, "Input/output error"},
                      // The first batch's one write fails: nothing is renamed.
                      FaultCase{"DiskIsFull", 0, -1, 0, "No space left on device"},
                      // The journal holds every entry; the failed rewrite loses none.
                      FaultCase{"FinalSaveFails", 0, 1, -1, ""},
                      FaultCase{"RenameAndFinalSaveFail", 2, 1, -1, ""}),
    [](const auto& info) { return info.param.label; });

// The entries are written a batch at a time, ahead of their renames. The
// disk fills when the second batch is written: the first batch's renames are
// done and recorded, nothing after them is renamed, and Rollback undoes it.
TEST_F(ApplyRenamesTest, DiskFillsBetweenBatches) {
  const std::size_t count = LogJournal::kBatchSize + 40;
  Contents before;
  for (std::size_t i = 0; i < count; ++i) {
    const std::string name = "f" + std::to_string(1000 + i);
    before[name] = name;
    AddRow(name, "g" + std::to_string(1000 + i));
  }
  Create(before);
  fs_.FailFrom(Op::Append, 2, u"No space left on device");

  const CommandResult result = ApplyRenames(Folder(), rows_, log_, fs_);

  EXPECT_EQ(
      result.messages,
      (std::vector<UserMessage>{Error("Cannot create file \"" + data_.PathOf("glyphwash.log") +
                                      "\". No space left on device")}));
  EXPECT_EQ(DoneOnDisk().size(), LogJournal::kBatchSize);
  EXPECT_EQ(Logged(*Reloaded(), Folder()), DoneOnDisk());
  fs_.HealAll();
  EXPECT_TRUE(RollbackRenames(Folder(), log_, fs_).messages.empty());
  EXPECT_EQ(OnDisk(), before);
}

// A medium lost in the middle of a rename: it may have happened, so its entry
// stays (and the batch stops), and Rollback puts back every name whether or
// not it did.
TEST_F(ApplyRenamesTest, ARenameThatMayHaveHappenedKeepsItsEntry) {
  const Contents before = {{"f1", "1"}, {"f2", "2"}, {"f3", "3"}};
  Create(before);
  for (int i = 1; i <= 3; ++i) AddRow("f" + std::to_string(i), "g" + std::to_string(i));
  fs_.FailRenameDone(2, u"Transport endpoint is not connected");

  const CommandResult result = ApplyRenames(Folder(), rows_, log_, fs_);

  EXPECT_EQ(result.messages,
            (std::vector<UserMessage>{Error(
                "Error renaming\rf2\rto\rg2\rTransport endpoint is not connected\rThe medium "
                "failed while this entry was renamed; it is recorded, so that Rollback can put it "
                "back.")}));
  const NamePairs recorded = {{"g1", "f1"}, {"g2", "f2"}};
  EXPECT_EQ(Logged(*Reloaded(), Folder()), recorded);
  fs_.HealAll();
  EXPECT_TRUE(RollbackRenames(Folder(), log_, fs_).messages.empty());
  EXPECT_EQ(OnDisk(), before);
}

// A row the list refuses (here its file was deleted after the listing, so the
// rename went through) leaves the list; the rename stays recorded.
TEST_F(ApplyRenamesTest, RefusedRowLeavesTheListButItsRenameIsRecorded) {
  Create({{"x", "X"}, {"y", "Y"}, {"z", "Z"}});
  AddRow("x", "y");
  AddRow("y", "y");
  AddRow("z", "w");
  std::remove(folder_.PathOf("y").c_str());

  const CommandResult result = ApplyRenames(Folder(), rows_, log_, fs_);

  EXPECT_EQ(result.messages,
            (std::vector<UserMessage>{Error("A key with the name of \"y\" already exists")}));
  EXPECT_EQ(OnDisk(), (Contents{{"y", "X"}, {"z", "Z"}}));
  EXPECT_EQ(Logged(*Reloaded(), Folder()), (NamePairs{{"y", "x"}}));
  EXPECT_EQ(Rows(),
            (std::vector<RenameRow>{{u"y", u"y", EntryKind::File}, {u"z", u"w", EntryKind::File}}));
  EXPECT_EQ(result.availability, (Availability{true, true, false}));
}

struct ExceptionCase {
  const char* label;
  void (*thrower)();
  const char* message;  // its first line; the library's text never shows
};

class ApplyExceptionTest : public ApplyRenamesTest,
                           public ::testing::WithParamInterface<ExceptionCase> {};

TEST_P(ApplyExceptionTest, StillSavesWhatWasDoneAndSaysSoInPlainWords) {
  Create({{"a", "A"}, {"b", "B"}});
  AddRow("a", "c");
  AddRow("b", "d");
  fs_.ThrowOnCall(Op::Rename, 2, GetParam().thrower);

  const CommandResult result = ApplyRenames(Folder(), rows_, log_, fs_);

  EXPECT_EQ(result.messages,
            (std::vector<UserMessage>{
                Error(std::string(GetParam().message) +
                      "\rThe renames done before are recorded and can be rolled back.")}));
  EXPECT_EQ(OnDisk(), (Contents{{"b", "B"}, {"c", "A"}}));
  EXPECT_EQ(Logged(*Reloaded(), Folder()), (NamePairs{{"c", "a"}}));
  EXPECT_EQ(result.availability, (Availability{true, true, false}));
}

INSTANTIATE_TEST_SUITE_P(
    Exceptions, ApplyExceptionTest,
    ::testing::Values(ExceptionCase{"OutOfMemory", [] { throw std::bad_alloc(); },
                                    "The renaming stopped: the program ran out of memory."},
                      ExceptionCase{"Other",
                                    [] { throw std::length_error("basic_string::_M_create"); },
                                    "The renaming stopped on an unexpected error."}),
    [](const auto& info) { return std::string(info.param.label); });

// Another window applied here since this one listed the folder: renaming on
// would mix two batches in one record, and dropping the record would lose
// the way back, so the stale window refuses and shows Rollback.
TEST_F(ApplyRenamesTest, AFolderRecordedSinceTheListingIsLeftAlone) {
  Create({{"a", "A"}});
  AddRow("a", "b");
  RenameLogFile other_window(real_, log_.Path());
  other_window.WriteEntry(Folder(), {u"old", u"older"});
  ASSERT_TRUE(other_window.Save().ok());

  const CommandResult result = ApplyRenames(Folder(), rows_, log_, fs_);

  EXPECT_EQ(result.messages,
            (std::vector<UserMessage>{
                {UserMessage::Icon::Warning,
                 u"Renames have been recorded for this folder since it was listed\r" + Folder() +
                     u"\rRefresh the list (F5) and roll them back first."}}));
  EXPECT_EQ(fs_.Count(Op::Rename), 0);
  EXPECT_EQ(Logged(*Reloaded(), Folder()), (NamePairs{{"old", "older"}}));
  EXPECT_EQ(result.availability, (Availability{true, true, false}));
}

// What another window recorded for other folders since this one read the
// log stays in the file.
TEST_F(ApplyRenamesTest, KeepsWhatAnotherWindowRecordedMeanwhile) {
  Create({{"a", "A"}});
  AddRow("a", "b");
  ASSERT_TRUE(log_.Load().ok());
  RenameLogFile other_window(real_, log_.Path());
  other_window.WriteEntry(u"/elsewhere", {u"new", u"old"});
  ASSERT_TRUE(other_window.Save().ok());

  EXPECT_TRUE(ApplyRenames(Folder(), rows_, log_, fs_).messages.empty());
  const auto reloaded = Reloaded();
  EXPECT_EQ(Logged(*reloaded, u"/elsewhere"), (NamePairs{{"new", "old"}}));
  EXPECT_EQ(Logged(*reloaded, Folder()), (NamePairs{{"b", "a"}}));
}

TEST_F(ApplyRenamesTest, ALogHeldByAnotherProgramIsBusyAndNothingIsRenamed) {
  Create({{"a", "A"}});
  AddRow("a", "b");
  const Result<std::unique_ptr<FileLock>> held =
      real_.LockExclusive(log_.Path() + u".lock", std::chrono::milliseconds(0));
  ASSERT_TRUE(held.ok());

  const CommandResult result = ApplyRenames(Folder(), rows_, log_, fs_);

  EXPECT_EQ(result.messages,
            (std::vector<UserMessage>{
                Error("The rename log is in use by another Glyphwash window or command\r" +
                      B(log_.Path()) + "\rTry again when it has finished.")}));
  EXPECT_EQ(fs_.Count(Op::Rename), 0);
  EXPECT_EQ(OnDisk(), (Contents{{"a", "A"}}));
}

// A data folder the user cannot write to: nothing is renamed, since nothing
// could be recorded. Root writes anywhere, so the batch runs in a child
// process as an unprivileged user (nobody) when the test runs as root.
TEST_F(ApplyRenamesTest, AReadOnlyDataFolderRenamesNothing) {
  Create({{"a", "A"}});
  AddRow("a", "b");
  // Everyone may rename in the folder: only the log can stop the batch.
  ASSERT_EQ(chmod(folder_.Path().c_str(), 0777), 0);
  ASSERT_EQ(chmod(data_.Path().c_str(), 0555), 0);
  const std::vector<UserMessage> expected = {
      Error("Cannot create file \"" + data_.PathOf("glyphwash.log") + "\". Permission denied")};

  const int status = testing::RunUnprivileged([&] {
    RealFileSystem fs;
    RenameLogFile log(fs, log_.Path());
    return ApplyRenames(Folder(), rows_, log, fs).messages == expected ? 0 : 1;
  });
  ASSERT_NE(status, testing::kCannotBecomeUnprivileged) << "cannot become an unprivileged user";
  EXPECT_EQ(status, 0) << "not the message expected";
  EXPECT_EQ(OnDisk(), (Contents{{"a", "A"}}));
  EXPECT_FALSE(data_.Exists("glyphwash.log"));
  chmod(data_.Path().c_str(), 0700);
}

TEST_F(ApplyRenamesTest, NoFolderRenamesNothing) {
  AddRow("a", "b");
  const CommandResult result = ApplyRenames(u"", rows_, log_, fs_);
  EXPECT_EQ(fs_.Count(Op::Rename), 0);
  EXPECT_EQ(result.availability, (Availability{false, false, false}));
}

}  // namespace
}  // namespace glyphwash
