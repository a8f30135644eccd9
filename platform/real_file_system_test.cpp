#include "platform/real_file_system.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include "platform/name_codec.h"
#include "tests/support/hang_guard.h"
#include "tests/support/temp_folder.h"
#include "tests/support/unprivileged.h"

namespace glyphwash {
namespace {

using testing::TempFolder;

constexpr std::size_t kLimit = std::size_t{1} << 20;

class RealFileSystemTest : public ::testing::Test {
 protected:
  std::u16string P(std::string_view name) const { return NameFromBytes(folder.PathOf(name)); }
  mode_t ModeOf(std::string_view name) const {
    struct stat status {};
    EXPECT_EQ(lstat(folder.PathOf(name).c_str(), &status), 0) << name;
    return status.st_mode & 07777;
  }
  std::vector<FolderEntry> List(std::string_view name = "") {
    std::vector<FolderEntry> entries;
    EXPECT_TRUE(fs.ListFolder(name.empty() ? folder.Path16() : P(name), entries).ok());
    std::sort(entries.begin(), entries.end(),
              [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
    return entries;
  }

  TempFolder folder;
  RealFileSystem fs;
};

MATCHER_P2(Entry, name, kind, "") { return arg.name == name && arg.kind == kind; }

TEST_F(RealFileSystemTest, ListsFoldersAndFilesWithoutHiddenOrSystemEntries) {
  folder.MakeFolder("sub");
  folder.WriteFile("a.txt", "a");
  folder.WriteFile(".hidden", "");
  folder.MakeFolder(".config");
  ASSERT_EQ(symlink("sub", folder.PathOf("link").c_str()), 0);
  ASSERT_EQ(symlink("nowhere", folder.PathOf("dangling").c_str()), 0);
  ASSERT_EQ(mkfifo(folder.PathOf("fifo").c_str(), 0600), 0);
  const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socket_path = folder.PathOf("socket");
  ASSERT_LT(socket_path.size(), sizeof address.sun_path);
  socket_path.copy(address.sun_path, socket_path.size());
  ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  close(sock);

  EXPECT_THAT(List(), ::testing::ElementsAre(
                          Entry(u"a.txt", EntryKind::File), Entry(u"dangling", EntryKind::File),
                          Entry(u"link", EntryKind::File), Entry(u"sub", EntryKind::Folder)));
}

TEST_F(RealFileSystemTest, ListsAndRenamesNameThatIsNotUtf8) {
  folder.WriteFile("Caf\xE9.txt", "latin-1 name");
  folder.WriteFile("Caf\xC3\xA9.txt", "utf-8 name");
  const std::vector<FolderEntry> entries = List();
  ASSERT_THAT(entries, ::testing::ElementsAre(Entry(u"Caf\u00E9.txt", EntryKind::File),
                                              Entry(u"Caf\xDCE9.txt", EntryKind::File)));

  EXPECT_TRUE(fs.Rename(folder.Path16() + u"/" + entries[1].name, P("Cafe.txt")).ok());
  EXPECT_EQ(folder.ReadFile("Cafe.txt"), "latin-1 name");
  EXPECT_EQ(folder.ReadFile("Caf\xC3\xA9.txt"), "utf-8 name");
  EXPECT_FALSE(folder.Exists("Caf\xE9.txt"));
}

TEST_F(RealFileSystemTest, ListingFailsWhereFolderCannotBeSearched) {
  folder.WriteFile("file", "");
  std::vector<FolderEntry> entries = {{u"stale", EntryKind::File}};
  for (const std::u16string& path : {P("missing"), P("file"), P("file/sub"),
                                     std::u16string(u"computer:///"), std::u16string()}) {
    EXPECT_FALSE(fs.ListFolder(path, entries).ok()) << NameToBytes(path);
    EXPECT_TRUE(entries.empty());
    EXPECT_FALSE(fs.CanList(path).ok()) << NameToBytes(path);
  }
}

TEST_F(RealFileSystemTest, ListingFailsForUnreadableFolder) {
  folder.MakeFolder("locked");
  ASSERT_EQ(chmod(folder.PathOf("locked").c_str(), 0), 0);
  ASSERT_EQ(chmod(folder.Path().c_str(), 0755), 0);  // only "locked" is refused
  const int status = testing::RunUnprivileged([&] {
    std::vector<FolderEntry> entries;
    return fs.ListFolder(folder.Path16(), entries).ok() && fs.CanList(folder.Path16()).ok() &&
                   !fs.ListFolder(P("locked"), entries).ok() && !fs.CanList(P("locked")).ok()
               ? 0
               : 1;
  });
  ASSERT_NE(status, testing::kCannotBecomeUnprivileged) << "cannot become an unprivileged user";
  EXPECT_EQ(status, 0) << "the locked folder was listed, or its parent was not";
  chmod(folder.PathOf("locked").c_str(), 0700);
}

TEST_F(RealFileSystemTest, RenamesFileAndFolderWithContent) {
  folder.WriteFile("a.txt", "file");
  folder.MakeFolder("dir");
  folder.WriteFile("dir/inner", "inner");
  ASSERT_EQ(symlink("a.txt", folder.PathOf("link").c_str()), 0);

  EXPECT_TRUE(fs.Rename(P("a.txt"), P("b.txt")).ok());
  EXPECT_TRUE(fs.Rename(P("dir"), P("folder")).ok());
  EXPECT_TRUE(fs.Rename(P("link"), P("link2")).ok());  // the link itself, not its target
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"b.txt", "folder", "link2"}));
  EXPECT_EQ(folder.ReadFile("b.txt"), "file");
  EXPECT_EQ(folder.ReadFile("folder/inner"), "inner");
}

TEST_F(RealFileSystemTest, MovesIntoExistingSubFolder) {
  folder.WriteFile("x", "x");
  folder.MakeFolder("sub");
  EXPECT_TRUE(fs.Rename(P("x"), P("sub/x")).ok());
  EXPECT_EQ(folder.ReadFile("sub/x"), "x");
  EXPECT_FALSE(folder.Exists("x"));
}

TEST_F(RealFileSystemTest, RenameFailsWithoutSource) {
  folder.MakeFolder("sub");
  EXPECT_EQ(fs.Rename(P("missing"), P("new")).message(), u"No such file or directory");
  EXPECT_FALSE(fs.Rename(P("sub"), P("missing/sub")).ok());
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"sub"});
}

struct ReplaceCase {
  const char* name;
  bool from_folder;
  bool to_folder;
};

void PrintTo(const ReplaceCase& c, std::ostream* out) { *out << c.name; }

class RenameNeverReplacesTest : public RealFileSystemTest,
                                public ::testing::WithParamInterface<ReplaceCase> {
 protected:
  // A folder carries its content in a file inside it.
  void Make(const std::string& name, bool as_folder, const std::string& content) {
    if (!as_folder) return folder.WriteFile(name, content);
    folder.MakeFolder(name);
    folder.WriteFile(name + "/content", content);
  }
  std::string Content(const std::string& name, bool as_folder) {
    return folder.ReadFile(as_folder ? name + "/content" : name);
  }
};

TEST_P(RenameNeverReplacesTest, BothEntriesKeepTheirContent) {
  Make("from", GetParam().from_folder, "source");
  Make("to", GetParam().to_folder, "target");
  EXPECT_EQ(fs.Rename(P("from"), P("to")).message(), u"File exists");
  EXPECT_EQ(Content("from", GetParam().from_folder), "source");
  EXPECT_EQ(Content("to", GetParam().to_folder), "target");
}

INSTANTIATE_TEST_SUITE_P(Table, RenameNeverReplacesTest,
                         ::testing::Values(ReplaceCase{"FileOverFile", false, false},
                                           ReplaceCase{"FileOverFolder", false, true},
                                           ReplaceCase{"FolderOverFile", true, false},
                                           ReplaceCase{"FolderOverFolder", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RealFileSystemTest, RenameNeverReplacesHardLinkOrEmptyFolder) {
  folder.WriteFile("a", "a");
  ASSERT_EQ(link(folder.PathOf("a").c_str(), folder.PathOf("b").c_str()), 0);
  folder.MakeFolder("dir");
  folder.MakeFolder("empty");
  EXPECT_FALSE(fs.Rename(P("a"), P("b")).ok());
  EXPECT_FALSE(fs.Rename(P("dir"), P("empty")).ok());
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"a", "b", "dir", "empty"}));
}

TEST_F(RealFileSystemTest, PathWithNulNamesNothing) {
  folder.WriteFile("a", "a");
  const std::u16string cut = P("a") + std::u16string(1, u'\0') + u"b";
  EXPECT_FALSE(fs.Exists(cut));
  EXPECT_FALSE(fs.Rename(cut, P("c")).ok());
  EXPECT_FALSE(fs.Rename(P("a"), cut).ok());
  EXPECT_EQ(fs.ReadFile(cut, kLimit).code(), StatusCode::Failed);
  EXPECT_FALSE(fs.WriteFileAtomic(cut, "x").ok());
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"a"});
}

TEST_F(RealFileSystemTest, ExistsDoesNotFollowLinks) {
  folder.WriteFile("file", "");
  folder.MakeFolder("dir");
  ASSERT_EQ(symlink("nowhere", folder.PathOf("dangling").c_str()), 0);
  EXPECT_TRUE(fs.Exists(P("file")));
  EXPECT_TRUE(fs.Exists(P("dir")));
  EXPECT_TRUE(fs.Exists(P("dangling")));
  EXPECT_FALSE(fs.Exists(P("missing")));
  EXPECT_FALSE(fs.Exists(P("file/sub")));
}

TEST_F(RealFileSystemTest, CreatesFolderPathWithPrivateMode) {
  folder.MakeFolder("kept");
  EXPECT_TRUE(fs.CreateFolderPath(P("kept/a/b/c")).ok());
  EXPECT_EQ(ModeOf("kept"), 0755u);  // existing folders stay as they are
  EXPECT_EQ(ModeOf("kept/a"), 0700u);
  EXPECT_EQ(ModeOf("kept/a/b/c"), 0700u);
  EXPECT_TRUE(fs.CreateFolderPath(P("kept/a/b/c")).ok());
  EXPECT_TRUE(fs.CreateFolderPath(P("trailing//slash/")).ok());
  EXPECT_TRUE(folder.Exists("trailing/slash"));
}

TEST_F(RealFileSystemTest, CreateFolderPathFailsWhereAFileIsInTheWay) {
  folder.WriteFile("file", "");
  EXPECT_FALSE(fs.CreateFolderPath(P("file")).ok());
  EXPECT_FALSE(fs.CreateFolderPath(P("file/sub")).ok());
  EXPECT_EQ(folder.ReadFile("file"), "");
}

TEST_F(RealFileSystemTest, ReadsWholeFile) {
  std::string content(200000, 'x');
  content[7] = '\0';
  content.back() = '\xFF';
  folder.WriteFile("big", content);
  folder.WriteFile("empty", "");
  const Result<std::string> big = fs.ReadFile(P("big"), kLimit);
  EXPECT_EQ(big.code(), StatusCode::Ok);
  EXPECT_EQ(big.value(), content);
  const Result<std::string> empty = fs.ReadFile(P("empty"), kLimit);
  EXPECT_EQ(empty.code(), StatusCode::Ok);
  EXPECT_EQ(empty.value(), "");
  // Says it is empty, yet has text to read.
  const Result<std::string> status = fs.ReadFile(u"/proc/self/status", kLimit);
  EXPECT_EQ(status.code(), StatusCode::Ok);
  EXPECT_TRUE(status.value().starts_with("Name:")) << status.value();
  EXPECT_NE(status.value().find("\nPid:"), std::string::npos);
}

TEST_F(RealFileSystemTest, ReadReportsMissingApartFromFailure) {
  folder.WriteFile("file", "");
  folder.MakeFolder("dir");
  EXPECT_EQ(fs.ReadFile(P("missing"), kLimit).code(), StatusCode::Missing);
  const Result<std::string> dir = fs.ReadFile(P("dir"), kLimit);
  EXPECT_EQ(dir.code(), StatusCode::Failed);
  EXPECT_EQ(dir.message(), u"Is a directory");
  const Result<std::string> under_file = fs.ReadFile(P("file/x"), kLimit);
  EXPECT_EQ(under_file.code(), StatusCode::Failed);
  EXPECT_EQ(under_file.message(), u"Not a directory");
}

// What may stand in place of one of the program's files: each is refused at
// once, without blocking and without reading it.
// Small, so that a file that reads on and on (/proc) passes it soon.
constexpr std::size_t kSmallLimit = 256;

struct RefusedReadCase {
  const char* name;
  void (*make)(const TempFolder& folder);  // puts something at "file"
  const char16_t* error;
};

void PrintTo(const RefusedReadCase& c, std::ostream* out) { *out << c.name; }

class RefusedReadTest : public RealFileSystemTest,
                        public ::testing::WithParamInterface<RefusedReadCase> {};

TEST_P(RefusedReadTest, FailsAtOnceWithTheReason) {
  GetParam().make(folder);
  const testing::HangGuard guard(20);
  const Result<std::string> read = fs.ReadFile(P("file"), kSmallLimit);
  EXPECT_EQ(read.code(), StatusCode::Failed);
  EXPECT_EQ(read.message(), GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Table, RefusedReadTest,
    ::testing::Values(
        RefusedReadCase{"Fifo", [](const TempFolder& f) { f.MakeFifo("file"); },
                        u"Not a regular file"},
        RefusedReadCase{"LinkToFifo",
                        [](const TempFolder& f) {
                          f.MakeFifo("fifo");
                          f.MakeLink("file", "fifo");
                        },
                        u"Not a regular file"},
        RefusedReadCase{"LinkToDevZero",
                        [](const TempFolder& f) { f.MakeLink("file", "/dev/zero"); },
                        u"Not a regular file"},
        RefusedReadCase{"OverTheLimit",
                        [](const TempFolder& f) { f.MakeSparseFile("file", kSmallLimit + 1); },
                        u"File too large"},
        // A regular file that says it is empty yet reads on and on: the limit
        // holds for what is read.
        RefusedReadCase{"ReadsBeyondItsSize",
                        [](const TempFolder& f) { f.MakeLink("file", "/proc/self/maps"); },
                        u"File too large"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RealFileSystemTest, ReadsAFileOfExactlyTheLimitAndThroughALink) {
  folder.MakeSparseFile("full", kSmallLimit);
  folder.MakeFolder("etc");
  folder.WriteFile("etc/table.ini", "a=b");
  folder.MakeLink("table.ini", "etc/table.ini");  // as the package links the table
  const Result<std::string> full = fs.ReadFile(P("full"), kSmallLimit);
  EXPECT_EQ(full.code(), StatusCode::Ok);
  EXPECT_EQ(full.value(), std::string(kSmallLimit, '\0'));
  const Result<std::string> linked = fs.ReadFile(P("table.ini"), kSmallLimit);
  EXPECT_EQ(linked.code(), StatusCode::Ok);
  EXPECT_EQ(linked.value(), "a=b");
}

TEST_F(RealFileSystemTest, AtomicWriteCreatesAndReplaces) {
  EXPECT_TRUE(fs.WriteFileAtomic(P("new.log"), "first").ok());
  EXPECT_EQ(folder.ReadFile("new.log"), "first");
  EXPECT_EQ(ModeOf("new.log"), 0600u);

  folder.WriteFile("old.log", "a much longer old content");
  ASSERT_EQ(chmod(folder.PathOf("old.log").c_str(), 0640), 0);
  EXPECT_TRUE(fs.WriteFileAtomic(P("old.log"), "new").ok());
  EXPECT_EQ(folder.ReadFile("old.log"), "new");
  EXPECT_EQ(ModeOf("old.log"), 0640u);
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"new.log", "old.log"}));
}

TEST_F(RealFileSystemTest, AtomicWriteThroughLinkKeepsLink) {
  folder.MakeFolder("dotfiles");
  folder.WriteFile("dotfiles/real.reg", "old");
  ASSERT_EQ(symlink("dotfiles/real.reg", folder.PathOf("link.reg").c_str()), 0);
  EXPECT_TRUE(fs.WriteFileAtomic(P("link.reg"), "new").ok());
  struct stat status {};
  ASSERT_EQ(lstat(folder.PathOf("link.reg").c_str(), &status), 0);
  EXPECT_TRUE(S_ISLNK(status.st_mode));
  EXPECT_EQ(folder.ReadFile("dotfiles/real.reg"), "new");
}

// Beside the log, the way a save killed before its rename leaves it: the
// temporary file made by the save's own pattern, whose lock went with the
// process.
std::string LeaveKilledSaveTemp(const TempFolder& folder, std::string_view target) {
  std::string path = folder.Path() + "/." + std::string(target) + "." +
                     std::string(RealFileSystem::kTempMarker) + "XXXXXX";
  const pid_t child = fork();
  if (child == 0) {
    const int fd = mkostemp(path.data(), O_CLOEXEC);
    _exit(fd >= 0 && flock(fd, LOCK_EX) == 0 && write(fd, "half", 4) == 4 ? 0 : 1);
  }
  int status = 1;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  std::vector<std::string> names = folder.Names();
  std::erase_if(names, [](const std::string& name) {
    return name.find(RealFileSystem::kTempMarker) == std::string::npos;
  });
  EXPECT_EQ(names.size(), 1u);
  return names.empty() ? std::string() : names[0];
}

TEST_F(RealFileSystemTest, AtomicWriteRemovesAKilledSavesLeftoverButNothingOfTheUsers) {
  folder.WriteFile("glyphwash.log", "old");
  const std::string leftover = LeaveKilledSaveTemp(folder, "glyphwash.log");
  const std::string marked =
      std::string(".glyphwash.log.") + std::string(RealFileSystem::kTempMarker);
  // Names a user may give a copy, including the shape temporary files had
  // before they carried the marker, and marked names that are no temporary
  // file of ours.
  std::vector<std::string> users = {".glyphwash.log.backup", ".glyphwash.log.Ab12Cd",
                                    "glyphwash.log.backup",  marked + "Ab12Cd.bak",
                                    marked + "Ab-2Cd",       marked + "link01",
                                    marked + "fifo01",       marked + "dir123"};
  for (std::size_t i = 0; i < 5; ++i) folder.WriteFile(users[i], "mine");
  folder.MakeLink(users[5], "glyphwash.log");
  folder.MakeFifo(users[6]);
  folder.MakeFolder(users[7]);
  if (geteuid() == 0) {
    // Of the right shape, but another user's.
    users.push_back(marked + "nobody");
    folder.WriteFile(users.back(), "theirs");
    ASSERT_EQ(chown(folder.PathOf(users.back()).c_str(), 65534, 65534), 0);
  }
  // A save that is still running holds its file locked.
  const std::string running = marked + "Runs01";
  folder.WriteFile(running, "");
  const int lock = open(folder.PathOf(running).c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(flock(lock, LOCK_EX), 0);

  ASSERT_TRUE(fs.WriteFileAtomic(P("glyphwash.log"), "new").ok());
  close(lock);

  std::vector<std::string> expected = users;
  expected.push_back("glyphwash.log");
  expected.push_back(running);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(folder.Names(), expected);
  EXPECT_FALSE(folder.Exists(leftover));
  EXPECT_EQ(folder.ReadFile("glyphwash.log"), "new");
  EXPECT_EQ(folder.ReadFile(".glyphwash.log.backup"), "mine");
}

struct WriteFailureCase {
  const char* name;
  const char* path;
  const char16_t* error;
};

void PrintTo(const WriteFailureCase& c, std::ostream* out) { *out << c.name; }

class AtomicWriteFailureTest : public RealFileSystemTest,
                               public ::testing::WithParamInterface<WriteFailureCase> {};

TEST_P(AtomicWriteFailureTest, ReportsSystemTextAndLeavesNothing) {
  folder.WriteFile("file", "kept");
  folder.MakeFolder("dir");
  const Status result = fs.WriteFileAtomic(P(GetParam().path), "new");
  EXPECT_FALSE(result.ok());
  EXPECT_EQ(result.message(), GetParam().error);
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"dir", "file"}));
  EXPECT_EQ(folder.ReadFile("file"), "kept");
  std::vector<FolderEntry> in_dir;
  EXPECT_TRUE(fs.ListFolder(P("dir"), in_dir).ok());
  EXPECT_TRUE(in_dir.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, AtomicWriteFailureTest,
    ::testing::Values(WriteFailureCase{"ParentIsFile", "file/x.log", u"Not a directory"},
                      WriteFailureCase{"ParentMissing", "missing/x.log",
                                       u"No such file or directory"},
                      WriteFailureCase{"TargetIsFolder", "dir", u"Is a directory"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace glyphwash
