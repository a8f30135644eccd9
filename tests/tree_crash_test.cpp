// A whole tree's apply -r and rollback -r hold one lock and one journal and
// save the log at most once: they are killed with SIGKILL before system calls
// spread over their run, across folder boundaries, and a fresh rollback -r
// must then restore the tree byte for byte without a warning. Real
// processes, real files.

#include <gtest/gtest.h>
#include <sys/syscall.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "platform/name_codec.h"
#include "platform/real_file_system.h"
#include "tests/support/fake_environment.h"
#include "tests/support/temp_folder.h"
#include "tests/support/traced_child.h"

namespace glyphwash {
namespace {

using testing::FakeEnvironment;
using testing::RunTraced;
using testing::TempFolder;
using testing::TracedRun;

constexpr int kAlbums = 8;
constexpr int kTracks = 12;
constexpr int kKills = 24;

class TreeCrashTest : public ::testing::Test {
 protected:
  TreeCrashTest()
      : environment_({{"LOCALAPPDATA", NameFromBytes(data_.Path())}},
                     NameFromBytes(program_.PathOf("glyphwash"))) {
    // é -> e, É -> E, ü -> u: every name below changes, folders too.
    program_.WriteFile("glyphwash.ini", "e=\xC3\xA9\r\nE=\xC3\x89\r\nu=\xC3\xBC\r\n");
    tree_.MakeFolder("Music");
    for (int a = 0; a < kAlbums; ++a) {
      const std::string album = "Music/Alb\xC3\xBCm " + std::to_string(a);
      tree_.MakeFolder(album);
      tree_.MakeFolder(album + "/Disc \xC3\xA9");
      for (int t = 0; t < kTracks; ++t) {
        const std::string track =
            "Tr\xC3\xA9"
            "ck " +
            std::to_string(t) + ".flac";
        tree_.WriteFile(album + "/" + track, album + track);
        tree_.WriteFile(album + "/Disc \xC3\xA9/" + track, "disc " + album + track);
      }
    }
    original_ = testing::TreeSnapshot(tree_.Path());
  }

  // The command as a fresh program runs it; its exit status, with what it
  // said on stderr in `said`.
  int Run(const std::vector<std::string>& args, std::string* said = nullptr) {
    std::FILE* err = std::tmpfile();
    std::FILE* out = std::fopen("/dev/null", "w");
    CommandLineIo io;
    io.out = out;
    io.err = err;
    RealFileSystem fs;
    const int status = RunCommand(args, environment_, fs, io);
    std::fflush(err);
    if (said != nullptr) {
      std::rewind(err);
      said->clear();
      for (int c = std::fgetc(err); c != EOF; c = std::fgetc(err)) {
        said->push_back(static_cast<char>(c));
      }
    }
    std::fclose(err);
    std::fclose(out);
    return status;
  }
  std::string Root() const { return tree_.PathOf("Music"); }

  // A fresh rollback -r brings every name back and warns of nothing; where
  // the kill came before any record, it says there is none.
  void ExpectRolledBackWhole() {
    std::string said;
    EXPECT_EQ(Run({"rollback", "-r", Root()}, &said), 0) << said;
    if (!said.empty()) {
      EXPECT_EQ(said, "glyphwash: " + Root() +
                          ": no renames are recorded for this folder or any folder below it\n");
    }
    EXPECT_EQ(testing::TreeSnapshot(tree_.Path()), original_);
  }

  TempFolder program_;
  TempFolder data_;
  TempFolder tree_;
  FakeEnvironment environment_;
  std::map<std::string, std::string> original_;
};

// Kill points spread over a run of `calls`, odd and even in turn, and the
// system call before each folder's listing (getdents64) and just after.
std::vector<int> KillPoints(const TracedRun& whole) {
  std::vector<int> points;
  for (int n = 0; n < kKills; ++n) {
    points.push_back(static_cast<int>(static_cast<long long>(whole.calls) * n / kKills) + n % 2);
  }
  int listings = 0;
  for (int i = 0; i < static_cast<int>(whole.numbers.size()); ++i) {
    if (whole.numbers[i] == SYS_getdents64 && ++listings % 5 == 0) {
      points.insert(points.end(), {i - 1, i + 1});
    }
  }
  return points;
}

TEST_F(TreeCrashTest, ApplyKilledAnywhereInATreeIsRolledBackWhole) {
  const TracedRun whole = RunTraced([this] { return Run({"apply", "-r", Root()}) == 0; }, -1);
  if (!whole.traced) GTEST_SKIP() << "this system lets no process trace another (ptrace)";
  ASSERT_EQ(whole.exit_status, 0);
  ASSERT_NE(testing::TreeSnapshot(tree_.Path()), original_);
  ExpectRolledBackWhole();

  for (const int point : KillPoints(whole)) {
    SCOPED_TRACE("killed before system call " + std::to_string(point) + " of " +
                 std::to_string(whole.calls));
    const TracedRun run = RunTraced([this] { return Run({"apply", "-r", Root()}) == 0; }, point);
    if (!run.killed) {
      ASSERT_EQ(run.exit_status, 0);
    }
    ExpectRolledBackWhole();
    if (HasFailure()) return;
  }
}

TEST_F(TreeCrashTest, RollbackKilledAnywhereInATreeFinishesOnTheNextRun) {
  ASSERT_EQ(Run({"apply", "-r", Root()}), 0);
  const TracedRun whole = RunTraced([this] { return Run({"rollback", "-r", Root()}) == 0; }, -1);
  if (!whole.traced) GTEST_SKIP() << "this system lets no process trace another (ptrace)";
  ASSERT_EQ(whole.exit_status, 0);
  ASSERT_EQ(testing::TreeSnapshot(tree_.Path()), original_);

  for (const int point : KillPoints(whole)) {
    SCOPED_TRACE("killed before system call " + std::to_string(point) + " of " +
                 std::to_string(whole.calls));
    ASSERT_EQ(Run({"apply", "-r", Root()}), 0);
    const TracedRun run = RunTraced([this] { return Run({"rollback", "-r", Root()}) == 0; }, point);
    if (!run.killed) {
      ASSERT_EQ(run.exit_status, 0);
    }
    ExpectRolledBackWhole();
    if (HasFailure()) return;
  }
}

}  // namespace
}  // namespace glyphwash
