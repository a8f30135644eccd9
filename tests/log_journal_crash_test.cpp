// The way back survives a killed process and a second one: Apply and
// Rollback are killed with SIGKILL before system calls spread over their
// whole run (writes of the journal and renames alike), and two processes
// share one log. Real processes, real files.
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/name_codec.h"
#include "platform/real_file_system.h"
#include "renaming/apply_renames.h"
#include "renaming/rollback_renames.h"
#include "tests/support/temp_folder.h"
#include "tests/support/traced_child.h"
#include "util/encoded_name.h"

namespace glyphwash {
namespace {

using testing::RunTraced;
using testing::TempFolder;
using testing::TracedRun;

constexpr int kFiles = 2000;
constexpr int kKills = 32;

std::string Number(int i) {
  char digits[8];
  std::snprintf(digits, sizeof digits, "%05d", i);
  return digits;
}
std::string OldName(int i) { return "Caf\xC3\xA9 " + Number(i) + ".jpg"; }
std::string NewName(int i) { return "Cafe " + Number(i) + ".jpg"; }

// Runs `body` in a child process; its exit status, or -1 when it was killed.
int RunChild(const std::function<bool()>& body) {
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) _exit(body() ? 0 : 1);
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The system call before which the Nth of kKills kills comes, spread evenly
// over a run of `calls`; odd and even in turn, so that in a batch, where a
// journal write and a rename alternate, both are interrupted.
int KillPoint(int n, int calls) {
  return static_cast<int>(std::int64_t{calls} * n / kKills) + n % 2;
}

// The steps of a run at the edges of the journal's batches: before a
// batch's write, right after it (before its sync), right after the sync (its
// renames may begin), and at the first rename after it -- for the first two
// batches and the last. The journal's thread writes and syncs the next batch
// while this one renames, so these steps fall amid another batch's renames,
// in an order that differs from run to run.
std::vector<int> BatchEdges(const std::vector<long>& numbers) {
  const auto next = [&numbers](long number, std::size_t from) {
    const auto found = std::find(numbers.begin() + static_cast<std::ptrdiff_t>(from),
                                 numbers.end(), number);
    return static_cast<std::size_t>(found - numbers.begin());
  };
  std::vector<std::array<std::size_t, 3>> batches;  // its write, its sync, a rename after
  for (std::size_t write = next(SYS_write, 0); write < numbers.size();
       write = next(SYS_write, write + 1)) {
    const std::size_t sync = next(SYS_fdatasync, write + 1);
    const std::size_t rename = next(SYS_renameat2, sync + 1);
    if (rename < numbers.size()) batches.push_back({write, sync, rename});
  }
  std::vector<int> points;
  for (std::size_t b = 0; b < batches.size(); ++b) {
    if (b >= 2 && b + 1 != batches.size()) continue;
    const auto [write, sync, rename] = batches[b];
    for (const std::size_t point : {write, write + 1, sync + 1, rename}) {
      points.push_back(static_cast<int>(point));
    }
  }
  return points;
}

class LogJournalCrashTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < kFiles; ++i) folder_.WriteFile(OldName(i), Number(i));
  }

  std::u16string Folder() const { return folder_.Path16(); }
  std::u16string LogPath() const { return NameFromBytes(data_.PathOf("glyphwash.log")); }

  // Apply as a fresh program would run it: every file to its plain name.
  bool Apply() {
    RenameRowStore rows(NameComparison::Exact);
    for (int i = 0; i < kFiles; ++i) {
      if (!rows.Add({EncodeName(NameFromBytes(OldName(i))), NameFromBytes(NewName(i)),
                     EntryKind::File})
               .ok()) {
        return false;
      }
    }
    RenameLogFile log(fs_, LogPath());
    return log.Load().ok() && ApplyRenames(Folder(), rows, log, fs_).messages.empty();
  }
  // Rollback as a fresh program would run it; true when it warned of nothing.
  bool Rollback() {
    RenameLogFile log(fs_, LogPath());
    return log.Load().ok() && RollbackRenames(Folder(), log, fs_).messages.empty();
  }

  // How many files carry their new name; each of them must be in the log on
  // disk with its old name.
  int RenamedAndRecorded() {
    RenameLogFile log(fs_, LogPath());
    EXPECT_TRUE(log.Load().ok());
    int renamed = 0;
    for (int i = 0; i < kFiles; ++i) {
      if (!folder_.Exists(NewName(i))) continue;
      ++renamed;
      EXPECT_TRUE(log.HasEntry(Folder(), NameFromBytes(NewName(i))))
          << NewName(i) << " was renamed but not recorded";
    }
    return renamed;
  }
  // Every file is back under its old name and the folder has no record.
  void ExpectAllRestored() {
    for (int i = 0; i < kFiles; i += 97) EXPECT_EQ(folder_.ReadFile(OldName(i)), Number(i));
    EXPECT_EQ(folder_.Names().size(), static_cast<std::size_t>(kFiles));
    RenameLogFile log(fs_, LogPath());
    EXPECT_TRUE(log.Load().ok());
    EXPECT_FALSE(log.HasRecord(Folder()));
  }

  static std::vector<int> SpreadOver(int calls) {
    std::vector<int> points;
    for (int n = 0; n < kKills; ++n) points.push_back(KillPoint(n, calls));
    return points;
  }

  // Runs `command` as a fresh program after `prepare`, killed before each
  // of `points` of its `calls` system calls. After each kill every renamed
  // file is recorded, and a fresh Rollback puts everything back without a
  // warning. Returns how many kills fell inside the batch (some files
  // renamed, not all).
  int KillAtEach(const std::vector<int>& points, int calls, const std::string& what,
                 const std::function<bool()>& prepare, const std::function<bool()>& command) {
    int partial = 0;
    for (const int point : points) {
      SCOPED_TRACE("killed before system call " + std::to_string(point) + " of " +
                   std::to_string(calls));
      EXPECT_TRUE(prepare());
      const TracedRun run = RunTraced(command, point);
      if (!run.killed) {
        EXPECT_EQ(run.exit_status, 0) << what << " failed";
      }
      const int renamed = RenamedAndRecorded();
      partial += renamed > 0 && renamed < kFiles;
      EXPECT_EQ(RunChild([this] { return Rollback(); }), 0) << "the Rollback after the kill warned";
      ExpectAllRestored();
      if (::testing::Test::HasFailure()) break;
    }
    return partial;
  }

  TempFolder folder_;
  TempFolder data_;
  RealFileSystem fs_;
};

TEST_F(LogJournalCrashTest, ApplyKilledBeforeAnyOfItsSystemCallsLeavesEveryRenameRecorded) {
  const TracedRun whole = RunTraced([this] { return Apply(); }, -1);
  if (!whole.traced) GTEST_SKIP() << "this system lets no process trace another (ptrace)";
  ASSERT_EQ(whole.exit_status, 0) << "Apply failed";
  ASSERT_EQ(RenamedAndRecorded(), kFiles);
  ASSERT_EQ(RunChild([this] { return Rollback(); }), 0);
  ExpectAllRestored();

  // Spread over the whole run, and at the edges of the journal's batches.
  std::vector<int> points = SpreadOver(whole.calls);
  const std::vector<int> edges = BatchEdges(whole.numbers);
  ASSERT_GE(edges.size(), 12u) << "the batches' writes were not found";
  points.insert(points.end(), edges.begin(), edges.end());
  // The batch is nearly all of Apply's system calls.
  EXPECT_GE(KillAtEach(points, whole.calls, "Apply", [] { return true; }, [this] { return Apply(); }),
            kKills * 3 / 4)
      << "the kills missed the batch";
}

TEST_F(LogJournalCrashTest, RollbackKilledBeforeAnyOfItsSystemCallsFinishesOnTheNextRun) {
  ASSERT_TRUE(Apply());
  const TracedRun whole = RunTraced([this] { return Rollback(); }, -1);
  if (!whole.traced) GTEST_SKIP() << "this system lets no process trace another (ptrace)";
  ASSERT_EQ(whole.exit_status, 0) << "Rollback warned";
  ExpectAllRestored();

  EXPECT_GE(KillAtEach(SpreadOver(whole.calls), whole.calls, "Rollback",
                       [this] { return Apply(); }, [this] { return Rollback(); }),
            kKills * 3 / 4)
      << "the kills missed the rollback";
}

// Two programs apply in two folders at the same time: both records stay. A
// program that listed a folder before the other applied there refuses to
// apply on it, and the other's record stays.
TEST(LogSharingTest, TwoProcessesKeepEachOthersRecords) {
  TempFolder data;
  TempFolder f1;
  TempFolder f2;
  constexpr int kCount = 2000;
  for (int i = 0; i < kCount; ++i) {
    f1.WriteFile(OldName(i), "1");
    f2.WriteFile(OldName(i), "2");
  }
  RealFileSystem fs;
  const std::u16string log_path = NameFromBytes(data.PathOf("glyphwash.log"));
  auto rows_for = [](RenameRowStore& rows) {
    for (int i = 0; i < kCount; ++i) {
      ASSERT_TRUE(rows.Add({EncodeName(NameFromBytes(OldName(i))), NameFromBytes(NewName(i)),
                            EntryKind::File})
                      .ok());
    }
  };
  // A window that read the log before either batch.
  RenameLogFile stale(fs, log_path);
  ASSERT_TRUE(stale.Load().ok());
  RenameRowStore stale_rows(NameComparison::Exact);
  rows_for(stale_rows);

  std::vector<pid_t> children;
  for (const TempFolder* folder : {&f1, &f2}) {
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
      RenameRowStore rows(NameComparison::Exact);
      rows_for(rows);
      RenameLogFile log(fs, log_path);
      _exit(log.Load().ok() && ApplyRenames(folder->Path16(), rows, log, fs).messages.empty() ? 0
                                                                                              : 1);
    }
    children.push_back(child);
  }
  for (const pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }

  const CommandResult result = ApplyRenames(f1.Path16(), stale_rows, stale, fs);
  ASSERT_EQ(result.messages.size(), 1u);
  EXPECT_EQ(result.messages[0].icon, UserMessage::Icon::Warning);
  EXPECT_TRUE(result.availability.rollback);

  RenameLogFile on_disk(fs, log_path);
  ASSERT_TRUE(on_disk.Load().ok());
  EXPECT_EQ(on_disk.ReadRecord(f1.Path16()).size(), static_cast<std::size_t>(kCount));
  EXPECT_EQ(on_disk.ReadRecord(f2.Path16()).size(), static_cast<std::size_t>(kCount));
  EXPECT_TRUE(f1.Exists(NewName(0)) && f2.Exists(NewName(kCount - 1)));
}

}  // namespace
}  // namespace glyphwash
