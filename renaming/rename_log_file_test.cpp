/*
 * Checks the rename log from both ends: what it writes as bytes and what it makes of bytes it is
 * given. One route writes entries into a log, saves it and reads the file with a second log
 * object; the other hands raw text to Parse and inspects folders, entries and the serialized form.
 * The shared file system wrapper sits over a real temporary folder, sets how names compare and can
 * make a chosen call fail. Order is checked throughout, because sections and lines must keep their
 * places through edits, saves and reloads.
 */
#include "renaming/rename_log_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "platform/name_codec.h"
#include "platform/real_file_system.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/temp_folder.h"

namespace glyphwash {
namespace {

using Lines = std::vector<std::u16string>;
using Entries = std::vector<LogEntry>;
using testing::FaultyFileSystem;

// A line without "=", as the record hands it out.
LogEntry NotARename(std::u16string text) { return {std::move(text), {}, false}; }

// Serialize puts these three bytes in front even when the log is empty, while Parse reads text
// with or without them.
constexpr std::string_view kBom = "\xEF\xBB\xBF";

// The log under test is built before the constructor body sets the comparison, so these tests rely
// on the log asking the file system for it later than in its own constructor. The log starts
// empty, as nothing is loaded here.
class RenameLogFileTest : public ::testing::Test {
 protected:
  // Names compare exactly on every host, unless a test says otherwise.
  RenameLogFileTest() { fs_.SetComparison(NameComparison::Exact); }

  // The log as the next start of the program reads it.
  std::unique_ptr<RenameLogFile> Reloaded() {
    // A separate object shares nothing with log_ but the file, so whatever it returns must have
    // gone through Save.
    auto log = std::make_unique<RenameLogFile>(fs_, path_);
    // EXPECT rather than ASSERT, because ASSERT macros return without a value and do not compile
    // in a function that returns one.
    EXPECT_TRUE(log->Load().ok());
    return log;
  }
  // Feeds the bytes straight to Parse without Load, so the text need not exist as a file.
  std::unique_ptr<RenameLogFile> Parsed(std::string_view bytes) {
    auto log = std::make_unique<RenameLogFile>(fs_, path_);
    log->Parse(bytes);
    return log;
  }

  // The file as it is on disk.
  std::string OnDisk() const { return folder_.ReadFile("glyphwash.log"); }

  // Members are initialized in this order and it matters: path_ needs the folder, fs_ wraps real_,
  // and log_ takes both fs_ and path_. Destruction runs backwards, so the folder outlives the log
  // and the file systems.
  testing::TempFolder folder_;
  RealFileSystem real_;
  FaultyFileSystem fs_{real_};
  std::u16string path_ = folder_.Path16() + u"/glyphwash.log";
  RenameLogFile log_{fs_, path_};
};

// The same over a file system that, like Windows, takes names differing in
// case alone for one name.
class RenameLogFileCaseInsensitive : public RenameLogFileTest {
 protected:
  // The base constructor has already run and chosen exact comparison; this call replaces that
  // choice.
  RenameLogFileCaseInsensitive() { fs_.SetComparison(NameComparison::CaseInsensitive); }
};

// The new name stands left of "=" and the old name right. The first "=" in a line separates the
// two, so one inside a name is written as ":", and "Noel=2.jpg" becomes "Noel:2.jpg". A blank line
// closes each section, the last one included.
TEST_F(RenameLogFileTest, SavesTheDocumentedLayout) {
  log_.WriteEntry(u"/home/ann/Photos/Trip", {u"Cafe.jpg", u"Café.jpg"});
  log_.WriteEntry(u"/home/ann/Photos/Trip", {u"Noel=2.jpg", u"Noël=2.jpg"});
  log_.WriteEntry(u"/srv/x", {u"b", u"a"});
  ASSERT_TRUE(log_.Save().ok());
  EXPECT_EQ(OnDisk(),
            "\xEF\xBB\xBF"
            "[/home/ann/Photos/Trip]\r\n"
            "Cafe.jpg=Caf\xC3\xA9.jpg\r\n"
            "Noel:2.jpg=No\xC3\xABl:2.jpg\r\n"
            "\r\n"
            "[/srv/x]\r\n"
            "b=a\r\n"
            "\r\n");
}

// EraseRecord takes the heading away with its lines, so no section is left to write. DeleteEntry
// would have left the heading.
TEST_F(RenameLogFileTest, EmptyLogIsTheByteOrderMarkAlone) {
  log_.WriteEntry(u"/a", {u"k", u"v"});
  log_.EraseRecord(u"/a");
  ASSERT_TRUE(log_.Save().ok());
  EXPECT_EQ(OnDisk(), kBom);
  EXPECT_TRUE(Reloaded()->ListFolders().empty());
}

TEST_F(RenameLogFileTest, RoundTripKeepsSectionsAndLinesInOrder) {
  // Starts with a section that has a line without "=" and one that has no lines, so the writes
  // below must append to existing sections as well as open a new one.
  log_.Parse(
      "[/b]\r\nno equals sign\r\nz=y\r\n\r\n"
      "[/a]\r\n");
  log_.WriteEntry(u"/c", {u"x2", u"x1"});
  log_.WriteEntry(u"/a", {u"k1", u"v1"});
  log_.WriteEntry(u"/c", {u"y2", u"y1"});
  log_.WriteEntry(u"/b", {u"m", u"n"});
  ASSERT_TRUE(log_.Save().ok());

  auto reloaded = Reloaded();
  // Sections stay where they first appeared: writing to "/a" and "/b" after "/c" was opened moves
  // neither of them.
  EXPECT_EQ(reloaded->ListFolders(), (Lines{u"/b", u"/a", u"/c"}));
  EXPECT_EQ(reloaded->ReadRecord(u"/b"),
            (Entries{NotARename(u"no equals sign"), {u"z", u"y"}, {u"m", u"n"}}));
  EXPECT_EQ(reloaded->ReadRecord(u"/a"), (Entries{{u"k1", u"v1"}}));
  EXPECT_EQ(reloaded->ReadRecord(u"/c"), (Entries{{u"x2", u"x1"}, {u"y2", u"y1"}}));
  // Loading a file the log wrote and serializing it again must give the same bytes, or a plain
  // load and save would alter the file.
  EXPECT_EQ(reloaded->Serialize(), OnDisk());
}

// Writing a known key changes its old name without moving the line, so k1 stays ahead of k3.
// Deleting an absent key, or from an absent folder, has no effect.
TEST_F(RenameLogFileTest, EntriesReplaceInPlaceAndDeleteKeepsOrder) {
  log_.WriteEntry(u"/a", {u"k1", u"v1"});
  log_.WriteEntry(u"/a", {u"k2", u"v2"});
  log_.WriteEntry(u"/a", {u"k3", u"v3"});
  log_.WriteEntry(u"/a", {u"k1", u"changed"});
  log_.DeleteEntry(u"/a", u"k2");
  log_.DeleteEntry(u"/a", u"absent");
  log_.DeleteEntry(u"/absent", u"k1");
  EXPECT_EQ(log_.ReadRecord(u"/a"), (Entries{{u"k1", u"changed"}, {u"k3", u"v3"}}));
  EXPECT_TRUE(log_.ReadRecord(u"/absent").empty());
  EXPECT_FALSE(log_.HasRecord(u"/absent"));
}

// HasRecord asks for lines, ListFolders for headings. Deleting the last line leaves a bare heading
// that even survives a save, which is why Rollback calls EraseRecord once no entry is left.
TEST_F(RenameLogFileTest, SectionWithoutLinesIsListedButIsNoRecord) {
  log_.WriteEntry(u"/a", {u"k", u"v"});
  log_.DeleteEntry(u"/a", u"k");
  EXPECT_FALSE(log_.HasRecord(u"/a"));
  EXPECT_EQ(log_.ListFolders(), (Lines{u"/a"}));
  ASSERT_TRUE(log_.Save().ok());
  EXPECT_EQ(OnDisk(), std::string(kBom) + "[/a]\r\n\r\n");

  auto reloaded = Reloaded();
  EXPECT_FALSE(reloaded->HasRecord(u"/a"));
  EXPECT_EQ(reloaded->ListFolders(), (Lines{u"/a"}));
  reloaded->EraseRecord(u"/a");
  EXPECT_TRUE(reloaded->ListFolders().empty());
}

TEST_F(RenameLogFileTest, ExactComparisonKeepsCaseVariantsApart) {
  log_.WriteEntry(u"/Photos", {u"a.jpg", u"1"});
  log_.WriteEntry(u"/photos", {u"A.jpg", u"2"});
  log_.WriteEntry(u"/photos", {u"a.jpg", u"3"});
  EXPECT_EQ(log_.ListFolders(), (Lines{u"/Photos", u"/photos"}));
  EXPECT_EQ(log_.ReadRecord(u"/Photos"), (Entries{{u"a.jpg", u"1"}}));
  EXPECT_EQ(log_.ReadRecord(u"/photos"), (Entries{{u"A.jpg", u"2"}, {u"a.jpg", u"3"}}));
  // Matches neither spelling exactly, so both sections stay.
  log_.EraseRecord(u"/PHOTOS");
  EXPECT_EQ(log_.ListFolders().size(), 2u);
}

// The two spellings are treated differently: a heading keeps the one it was first written with,
// while a replaced entry takes the new one. The folding must cover accented letters too, since "É"
// has to match "é".
TEST_F(RenameLogFileCaseInsensitive, FindsFoldersAndKeysInAnyCase) {
  log_.WriteEntry(u"/Photos", {u"Café.jpg", u"1"});
  log_.WriteEntry(u"/Photos", {u"other", u"2"});
  EXPECT_TRUE(log_.HasRecord(u"/photos"));
  log_.WriteEntry(u"/PHOTOS", {u"CAFÉ.JPG", u"3"});  // replaces in place, new spelling
  EXPECT_EQ(log_.ListFolders(), (Lines{u"/Photos"}));
  EXPECT_EQ(log_.ReadRecord(u"/photos"), (Entries{{u"CAFÉ.JPG", u"3"}, {u"other", u"2"}}));
  log_.DeleteEntry(u"/photos", u"OTHER");
  EXPECT_EQ(log_.ReadRecord(u"/Photos"), (Entries{{u"CAFÉ.JPG", u"3"}}));
  log_.EraseRecord(u"/pHoToS");
  EXPECT_TRUE(log_.ListFolders().empty());
}

// Lines a person might add in an editor: everything before the first heading,
// comments and blanks are dropped, padding around "=" and headings is trimmed,
// a line without "=" is kept as it stands.
TEST_F(RenameLogFileTest, HandEditedLinesFollowTheReadingRules) {
  // Mixes all three line breaks, and the last line ends with the text itself.
  const std::string body =
      "orphan=before any heading\r\n"
      "; comment\r\n"
      "\r\n"
      "  [  /a  ]  \r\n"
      "\t key1 =  value 1 \t\r\n"
      "   ;indented comment\n"
      "no equals here\r"
      "k2==v\n"
      "=empty key\r\n"
      "[/b]\r\n"
      "x=y";  // no final line break
  // Serializing brings the surviving lines into one form: CR LF after each line and a blank line
  // after each section. "k2==v" splits at its first "=", giving key "k2" and old name "=v";
  // "=empty key" is an entry whose key is empty.
  const std::string expected =
      std::string(kBom) +
      "[/a]\r\nkey1=value 1\r\nno equals here\r\nk2==v\r\n=empty key\r\n\r\n"
      "[/b]\r\nx=y\r\n\r\n";
  EXPECT_EQ(Parsed(std::string(kBom) + body)->Serialize(), expected);
  EXPECT_EQ(Parsed(body)->Serialize(), expected);  // without a byte-order mark
  auto log = Parsed(body);
  EXPECT_EQ(log->ReadRecord(u"/a"), (Entries{{u"key1", u"value 1"},
                                             NotARename(u"no equals here"),
                                             {u"k2", u"=v"},
                                             {u"", u"empty key"}}));
  // The text of such a line is held in new_name, yet it must not match as a key, so the line
  // stays.
  log->DeleteEntry(u"/a", u"no equals here");  // not a key
  log->DeleteEntry(u"/a", u"k2");
  EXPECT_EQ(log->ReadRecord(u"/a"),
            (Entries{{u"key1", u"value 1"}, NotARename(u"no equals here"), {u"", u"empty key"}}));
}

// Lines as the log writes them are read as they stand; any padding sends a
// line the long way. Both ways must read the same line, whatever ends it.
TEST_F(RenameLogFileTest, PaddedAndPlainLinesReadAlikeAfterEveryLineBreak) {
  struct Case {
    std::string_view text;
    std::u16string_view read;  // empty: the line is dropped
  };
  // Only the edges of each side are trimmed, so "k 7=v 7" keeps its inner blanks, and a control
  // character at the edge goes as a blank does. "k13= = v" splits at the first "=", then " = v"
  // loses its leading blank, which leaves key "k13" and old name "= v". A heading needs both
  // brackets, so "[k14=v" and "k15=v]" are entries.
  static constexpr Case kCases[] = {
      {"k1=v1", u"k1=v1"},
      {" k2=v2", u"k2=v2"},
      {"k3=v3\t", u"k3=v3"},
      {"k4 =v4", u"k4=v4"},
      {"k5= v5", u"k5=v5"},
      {"\t k6 \t=\t v6 \t", u"k6=v6"},
      {"k 7=v 7", u"k 7=v 7"},
      {"=v8", u"=v8"},
      {" = v9", u"=v9"},
      {"k10=", u"k10="},
      {"k11 = ", u"k11="},
      {"k12==v", u"k12==v"},
      {"k13= = v", u"k13== v"},
      {"[k14=v", u"[k14=v"},
      {"k15=v]", u"k15=v]"},
      {";k16=v", u""},
      {" ;k17=v", u""},
      {"no equals", u"no equals"},
      {" padded no equals\t", u"padded no equals"},
      {"k18=v\x01", u"k18=v"},
  };
  for (const std::string_view line_break : {"\r\n", "\n", "\r"}) {
    SCOPED_TRACE(::testing::PrintToString(line_break));
    std::string text = "[/a]" + std::string(line_break);
    Entries expected;
    for (const Case& c : kCases) {
      text.append(c.text).append(line_break);
      if (c.read.empty()) continue;
      // Splits as the log does, at the first "=": "k12==v" expects key "k12" and old name "=v".
      // "k10=" is still a rename, with an empty old name.
      const std::size_t equals = c.read.find(u'=');
      expected.push_back(equals == std::u16string_view::npos
                             ? NotARename(std::u16string(c.read))
                             : LogEntry{std::u16string(c.read.substr(0, equals)),
                                        std::u16string(c.read.substr(equals + 1))});
    }
    // "=" does not separate anything inside a heading, so the folder is "/b=c". The last line has
    // no break after it, and the end of the text must complete it.
    text.append("[/b=c]").append(line_break).append("x=y");  // a heading holding "="
    auto log = Parsed(text);
    EXPECT_EQ(log->ListFolders(), (Lines{u"/a", u"/b=c"}));
    EXPECT_EQ(log->ReadRecord(u"/b=c"), (Entries{{u"x", u"y"}}));
    EXPECT_EQ(log->ReadRecord(u"/a"), expected);
    for (const LogEntry& entry : expected) {
      if (entry.is_rename) {
        EXPECT_TRUE(log->HasEntry(u"/a", entry.new_name))
            << ::testing::PrintToString(entry.new_name);
      }
    }
    // Serializing has removed the padding, so this second read takes the plain path and must
    // arrive at the same entries.
    EXPECT_EQ(Parsed(log->Serialize())->ReadRecord(u"/a"), expected);
  }
}

// Sections with the same heading are not merged. Reads, writes and erasing all act on the first
// one, so the second "[/a]" becomes reachable only after the first is erased.
TEST_F(RenameLogFileTest, RepeatedHeadingsMakeFurtherSectionsFoundAfterTheFirst) {
  auto log = Parsed("[/a]\r\na=1\r\n[/b]\r\nb=2\r\n[/a]\r\nc=3\r\n");
  EXPECT_EQ(log->ListFolders(), (Lines{u"/a", u"/b", u"/a"}));
  EXPECT_EQ(log->ReadRecord(u"/a"), (Entries{{u"a", u"1"}}));
  log->WriteEntry(u"/a", {u"d", u"4"});
  EXPECT_EQ(log->Serialize(),
            std::string(kBom) + "[/a]\r\na=1\r\nd=4\r\n\r\n[/b]\r\nb=2\r\n\r\n[/a]\r\nc=3\r\n\r\n");
  log->EraseRecord(u"/a");
  EXPECT_EQ(log->ListFolders(), (Lines{u"/b", u"/a"}));
  EXPECT_EQ(log->ReadRecord(u"/a"), (Entries{{u"c", u"3"}}));
}

// The first section that matches wins, not the one spelled exactly as asked: "/a" returns the
// lines under "[/A]".
TEST_F(RenameLogFileCaseInsensitive, RepeatedHeadingInOtherCaseIsAFurtherSection) {
  log_.Parse("[/A]\r\na=1\r\n[/a]\r\nb=2\r\n");
  EXPECT_EQ(log_.ListFolders(), (Lines{u"/A", u"/a"}));
  EXPECT_EQ(log_.ReadRecord(u"/a"), (Entries{{u"a", u"1"}}));
}

// A lookup finds the first line with the key. Once that line is deleted, the next lookup must find
// the later "k=2", so the log may not treat the key as gone after one deletion.
TEST_F(RenameLogFileTest, RepeatedKeysFromAnEditorAreDeletedOneAtATime) {
  auto log = Parsed("[/a]\r\nk=1\r\nx=0\r\nk=2\r\n");
  log->WriteEntry(u"/a", {u"k", u"first"});
  EXPECT_EQ(log->ReadRecord(u"/a"), (Entries{{u"k", u"first"}, {u"x", u"0"}, {u"k", u"2"}}));
  log->DeleteEntry(u"/a", u"k");
  EXPECT_EQ(log->ReadRecord(u"/a"), (Entries{{u"x", u"0"}, {u"k", u"2"}}));
  log->WriteEntry(u"/a", {u"k", u"second"});
  EXPECT_EQ(log->ReadRecord(u"/a"), (Entries{{u"x", u"0"}, {u"k", u"second"}}));
  log->DeleteEntry(u"/a", u"k");
  EXPECT_EQ(log->ReadRecord(u"/a"), (Entries{{u"x", u"0"}}));
}

TEST_F(RenameLogFileTest, OddBytesSurviveOrEndTheText) {
  // Bytes that are not UTF-8 come back exactly.
  const std::string raw = std::string(kBom) + "[/caf\xE9]\r\nna\xEF\xBF=\xFF\xFE old\r\n\r\n";
  auto log = Parsed(raw);
  // The expected names go through NameFromBytes because these bytes are not valid UTF-8 and have
  // no ordinary literal to compare with.
  EXPECT_EQ(log->ListFolders(), (Lines{NameFromBytes("/caf\xE9")}));
  EXPECT_EQ(log->ReadRecord(NameFromBytes("/caf\xE9")),
            (Entries{{NameFromBytes("na\xEF\xBF"), NameFromBytes("\xFF\xFE old")}}));
  EXPECT_EQ(log->Serialize(), raw);

  // A NUL ends the text: the rest of the file is not read.
  static constexpr char kWithNul[] = "[/a]\r\na=b\r\nc\0d=e\r\nf=g\r\n";
  // The length is passed explicitly, because a view made from the bare pointer would stop at the
  // NUL and the rest would never reach Parse. The 1 taken off is the literal's own terminator.
  // What remains of "c\0d=e" is "c", a line without "=".
  log = Parsed(std::string_view(kWithNul, sizeof kWithNul - 1));
  EXPECT_EQ(log->ReadRecord(u"/a"), (Entries{{u"a", u"b"}, NotARename(u"c")}));

  // A line of a megabyte.
  const std::string big(1 << 20, 'x');
  log = Parsed("[/a]\r\n" + big + "=" + big + "\r\n");
  const Entries record = log->ReadRecord(u"/a");
  // Must stop the test on failure, since the lines below index record[0].
  ASSERT_EQ(record.size(), 1u);
  EXPECT_EQ(record[0].new_name.size(), big.size());
  EXPECT_EQ(record[0].old_name.size(), big.size());
}

TEST_F(RenameLogFileTest, EveryTruncationLoadsLinesOfTheWhole) {
  log_.WriteEntry(u"/home/ann/Fotos", {u"Noel=1.jpg", u"Noël=1.jpg"});
  log_.WriteEntry(u"/home/ann/Fotos", {u" lead", u"\tx"});
  log_.WriteEntry(NameFromBytes("/caf\xE9"), {u"a", NameFromBytes("\xC3\xA9\xE9")});
  log_.WriteEntry(u"/\U0001F600", {u"b", u"c"});
  const std::string whole = log_.Serialize();
  const std::vector<std::u16string> folders = log_.ListFolders();

  // Cuts after each byte count from nothing to the whole text, so cuts also fall inside the
  // byte-order mark, inside multi-byte characters and between CR and LF.
  for (std::size_t size = 0; size <= whole.size(); ++size) {
    SCOPED_TRACE(size);
    auto part = Parsed(std::string_view(whole).substr(0, size));
    const Lines part_folders = part->ListFolders();
    // Guards the folders[f] lookups in the loop below.
    ASSERT_LE(part_folders.size(), folders.size());
    for (std::size_t f = 0; f < part_folders.size(); ++f) {
      EXPECT_EQ(part_folders[f], folders[f]);  // a heading is only read once whole
      const Entries lines = part->ReadRecord(part_folders[f]);
      const Entries all = log_.ReadRecord(folders[f]);
      // The last line may be cut, or be a heading cut before its "]".
      ASSERT_LE(lines.size(), all.size() + 1);
      // Skips the last line, which may be incomplete. The bound is written as i + 1 < size because
      // size - 1 would wrap around to a huge unsigned number for an empty record.
      for (std::size_t i = 0; i + 1 < lines.size(); ++i) EXPECT_EQ(lines[i], all[i]);
    }
    // The result is not compared; the call only shows that a log read from cut text can still be
    // serialized.
    part->Serialize();
  }
  EXPECT_EQ(Parsed(whole)->Serialize(), whole);
}

// Every key and folder name the program writes names the same entry after a
// restart, whatever characters it holds.
TEST_F(RenameLogFileTest, NamesSurviveAReload) {
  // Each name would be misread if written raw or carelessly: edge blanks would be trimmed, line
  // breaks would split the line, and "[" or ";" in front could pass for a heading or comment. The
  // text "\x41" must come back as four characters, not as "A".
  const Lines names = {u" leading space",
                       u"trailing space ",
                       u"\ttab\t",
                       u"new\nline",
                       u"carriage\rreturn",
                       u"[x]",
                       u";x",
                       u"a:b",
                       u"a=b",
                       u"back\\slash",
                       u"\\x41",
                       NameFromBytes("caf\xE9"),
                       u"ok"};
  const Lines folders = {u"/home/ann/data",
                         u" /lead",
                         u"/trail ",
                         u"/new\nline",
                         u"/tab\t",
                         u"\\start",
                         u"\\x41",
                         u"/a=b:c\\d",
                         NameFromBytes("/caf\xE9"),
                         u""};
  for (const auto& folder : folders) {
    for (std::size_t i = 0; i < names.size(); ++i) {
      // Each name serves once as a new name and once as the old name of its neighbour; the modulo
      // pairs the last, "ok", with the first. Both sides of "=" are thus covered for all names.
      log_.WriteEntry(folder, {names[i], names[(i + 1) % names.size()]});
    }
  }
  ASSERT_TRUE(log_.Save().ok());

  auto reloaded = Reloaded();
  EXPECT_EQ(reloaded->ListFolders(), folders);
  for (const auto& folder : folders) {
    const Entries record = reloaded->ReadRecord(folder);
    ASSERT_EQ(record.size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
      EXPECT_EQ(record[i], (LogEntry{names[i], names[(i + 1) % names.size()]}));
    }
  }
}

// An entry is found by its new name as on disk, however its line spells it:
// escaped as the log writes it, or as a hand edit left it.
TEST_F(RenameLogFileTest, EntriesAreFoundByTheirNamesHoweverTheLineSpellsThem) {
  struct Case {
    const char* label;
    std::string_view line;
    LogEntry entry;
  };
  // Within a name a bare ":" stands for "=", so a real colon is written "\:" and a backslash "\\".
  // Blanks written as escapes are not trimmed: "\x20lead\x09" keeps both its space and its tab. An
  // unknown escape such as "\q" stays as two characters.
  const Case cases[] = {
      {"\"=\" in both names", "a:b=c:d", {u"a=b", u"c=d"}},
      {"\":\" and \"\\\" escaped", "a\\:b\\\\c=x", {u"a:b\\c", u"x"}},
      {"edge blanks, a control, a leading \"[\"", "\\x20lead\\x09=\\x5B[x", {u" lead\t", u"[[x"}},
      {"a needless escape", "\\x41bc=old", {u"Abc", u"old"}},
      {"a malformed escape, kept", "\\q=old", {u"\\q", u"old"}},
  };
  // Lookups must work under both comparisons, so each case gets a fresh log after the mode is set.
  for (const NameComparison comparison : {NameComparison::Exact, NameComparison::CaseInsensitive}) {
    fs_.SetComparison(comparison);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.label);
      auto log = Parsed("[/a]\r\n" + std::string(c.line) + "\r\nz=y\r\n");
      EXPECT_EQ(log->ReadRecord(u"/a"), (Entries{c.entry, {u"z", u"y"}}));
      // The key is the decoded name. Matching on the raw text would miss "\x41bc" when asked for
      // "Abc", and the write below would then add a second entry instead of replacing this one.
      EXPECT_TRUE(log->HasEntry(u"/a", c.entry.new_name));
      log->WriteEntry(u"/a", {c.entry.new_name, u"again"});  // in its place
      EXPECT_EQ(log->ReadRecord(u"/a"), (Entries{{c.entry.new_name, u"again"}, {u"z", u"y"}}));
      log->DeleteEntry(u"/a", c.entry.new_name);
      EXPECT_EQ(log->ReadRecord(u"/a"), (Entries{{u"z", u"y"}}));
    }
  }
}

// Folder names need less escaping than entry names: a heading has no separator, so "=", ":" and an
// inner backslash stay readable.
TEST_F(RenameLogFileTest, OrdinaryFolderNamesAreWrittenAsTheyAre) {
  log_.WriteEntry(u"/home/ann/a=b:c d", {u"k", u"v"});
  log_.WriteEntry(u"/x\\y", {u"k", u"v"});
  EXPECT_EQ(log_.Serialize(),
            std::string(kBom) + "[/home/ann/a=b:c d]\r\nk=v\r\n\r\n[/x\\y]\r\nk=v\r\n\r\n");
}

TEST_F(RenameLogFileTest, FileErrorsComeBackAsMessages) {
  EXPECT_TRUE(log_.Load().ok());  // missing file: empty log
  EXPECT_TRUE(log_.ListFolders().empty());

  log_.WriteEntry(u"/a", {u"k", u"v"});
  // Only the first atomic write fails, so the second Save below goes through.
  fs_.FailCall(FaultyFileSystem::Op::WriteFileAtomic, 1, u"No space left on device");
  EXPECT_EQ(log_.Save().message(),
            u"Cannot create file \"" + path_ + u"\". No space left on device");
  // A failed save must not lose the entries in memory, or the retry would have nothing to write.
  EXPECT_EQ(log_.ReadRecord(u"/a"), (Entries{{u"k", u"v"}}));
  EXPECT_FALSE(folder_.Exists("glyphwash.log"));
  EXPECT_TRUE(log_.Save().ok());

  // The file exists by now. Unlike a missing file, which loads as an empty log, a file that cannot
  // be read is an error.
  fs_.FailCall(FaultyFileSystem::Op::ReadFile, 1, u"Permission denied");
  EXPECT_EQ(log_.Load().message(), u"Cannot open file \"" + path_ + u"\". Permission denied");
}

TEST_F(RenameLogFileTest, HundredThousandEntries) {
  constexpr int kCount = 100000;
  // The "Ÿ" and the "=" make each line need encoding, so key(7) is "Ÿ file =7" in memory but is
  // written with ":". Digits are ASCII, so they can be copied to UTF-16 one by one.
  auto key = [](int i) {
    const std::string digits = std::to_string(i);
    return u"Ÿ file =" + std::u16string(digits.begin(), digits.end());
  };
  // Each write has to look for its key first. Scanning all earlier lines would take about 5
  // billion comparisons for 100,000 entries, so this is only practical with a faster lookup.
  for (int i = 0; i < kCount; ++i) log_.WriteEntry(u"/big", {key(i), u"old"});
  log_.WriteEntry(u"/small", {u"k", u"v"});
  ASSERT_EQ(log_.ReadRecord(u"/big").size(), static_cast<std::size_t>(kCount));
  // The entry must still be at index 50,000 afterwards, replaced and not appended.
  log_.WriteEntry(u"/big", {key(kCount / 2), u"changed"});
  EXPECT_EQ(log_.ReadRecord(u"/big")[kCount / 2], (LogEntry{key(kCount / 2), u"changed"}));

  // Delete the odd ones, then the rest in random order; the order holds.
  for (int i = 1; i < kCount; i += 2) log_.DeleteEntry(u"/big", key(i));
  const Entries evens = log_.ReadRecord(u"/big");
  ASSERT_EQ(evens.size(), static_cast<std::size_t>(kCount / 2));
  // With key(1) gone, key(2) moves up to index 1; the last survivor is key(99998).
  EXPECT_EQ(evens[1], (LogEntry{key(2), u"old"}));
  EXPECT_EQ(evens.back(), (LogEntry{key(kCount - 2), u"old"}));
  ASSERT_TRUE(log_.Save().ok());
  EXPECT_EQ(Reloaded()->ReadRecord(u"/big"), evens);

  std::vector<int> rest;
  for (int i = 0; i < kCount; i += 2) rest.push_back(i);
  // The fixed seed repeats the same shuffle on each run with a given standard library, so a
  // failure can be reproduced.
  std::shuffle(rest.begin(), rest.end(), std::mt19937(7));
  for (std::size_t n = 0; n < rest.size(); ++n) {
    log_.DeleteEntry(u"/big", key(rest[n]));
    // Halfway through, the name just deleted is written again. It must go to the end and not back
    // into its former place; it is then deleted once more so that the loop still empties the
    // section.
    if (n == rest.size() / 2) {
      log_.WriteEntry(u"/big", {key(rest[n]), u"again"});  // appended after the survivors
      const Entries half = log_.ReadRecord(u"/big");
      EXPECT_EQ(half.back(), (LogEntry{key(rest[n]), u"again"}));
      log_.DeleteEntry(u"/big", key(rest[n]));
    }
  }
  EXPECT_FALSE(log_.HasRecord(u"/big"));
  // Emptied line by line, "/big" is no record any more but keeps its heading and its place before
  // "/small".
  EXPECT_EQ(log_.ListFolders(), (Lines{u"/big", u"/small"}));
  EXPECT_EQ(log_.ReadRecord(u"/small"), (Entries{{u"k", u"v"}}));
}

}  // namespace
}  // namespace glyphwash
