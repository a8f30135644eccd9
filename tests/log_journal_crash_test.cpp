// The way back survives a killed process and a second one: Apply and
// Rollback are killed with SIGKILL at many moments, and two processes share
// one log. Real processes, real files.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/name_codec.h"
#include "platform/real_file_system.h"
#include "renaming/apply_renames.h"
#include "renaming/rollback_renames.h"
#include "tests/support/temp_folder.h"
#include "util/encoded_name.h"

namespace glyphwash {
namespace {

using testing::TempFolder;
using Clock = std::chrono::steady_clock;

constexpr int kFiles = 3000;
// Kills go on until this many landed inside the batch, at most kMaxKills.
constexpr int kPartialKills = 24;
constexpr int kMaxKills = 120;
constexpr int kKills = 32;  // the delays' grid

std::string Number(int i) {
  char digits[8];
  std::snprintf(digits, sizeof digits, "%05d", i);
  return digits;
}
std::string OldName(int i) { return "Caf\xC3\xA9 " + Number(i) + ".jpg"; }
std::string NewName(int i) { return "Cafe " + Number(i) + ".jpg"; }

// Runs `body` in a child process; its exit status, or -1 when it was killed.
// With a delay, the child is killed with SIGKILL after it.
int RunChild(const std::function<bool()>& body,
             std::chrono::microseconds kill_after = std::chrono::microseconds::max()) {
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) _exit(body() ? 0 : 1);
  if (kill_after != std::chrono::microseconds::max()) {
    std::this_thread::sleep_for(kill_after);
    kill(child, SIGKILL);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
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
      const std::u16string key = EncodeName(NameFromBytes(NewName(i)));
      EXPECT_TRUE(log.HasEntry(Folder(), key)) << NewName(i) << " was renamed but not recorded";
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

  // Times the command in a child, so that kills can be spread over it.
  std::chrono::microseconds Timed(const std::function<bool()>& command) {
    const auto start = Clock::now();
    EXPECT_EQ(RunChild(command), 0);
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
  }
  // The Nth of kKills delays, spread over `span` in a shuffled order.
  static std::chrono::microseconds Delay(int n, std::chrono::microseconds span) {
    return span * ((n * 17) % kKills + 1) / (kKills + 1);
  }

  TempFolder folder_;
  TempFolder data_;
  RealFileSystem fs_;
};

TEST_F(LogJournalCrashTest, ApplyKilledAtAnyMomentLeavesEveryRenameRecorded) {
  const auto apply_time = Timed([this] { return Apply(); });
  ASSERT_EQ(RenamedAndRecorded(), kFiles);
  ASSERT_EQ(RunChild([this] { return Rollback(); }), 0);
  ExpectAllRestored();

  int partial = 0;
  auto span = apply_time;
  for (int n = 0; n < kMaxKills && partial < kPartialKills; ++n) {
    SCOPED_TRACE("kill " + std::to_string(n));
    // Killed, or done already when the kill came: both are moments to test.
    ASSERT_NE(RunChild([this] { return Apply(); }, Delay(n, span)), 1);
    const int renamed = RenamedAndRecorded();
    partial += renamed > 0 && renamed < kFiles;
    // The timed run was slower than this one (a busy machine): aim earlier.
    if (renamed == kFiles) span = span * 4 / 5;
    // A fresh program rolls everything back, and warns of nothing.
    ASSERT_EQ(RunChild([this] { return Rollback(); }), 0);
    ExpectAllRestored();
    if (HasFailure()) return;
  }
  EXPECT_GE(partial, kPartialKills) << "the kills missed the batch";
}

TEST_F(LogJournalCrashTest, RollbackKilledAtAnyMomentFinishesOnTheNextRun) {
  ASSERT_TRUE(Apply());
  const auto rollback_time = Timed([this] { return Rollback(); });
  ExpectAllRestored();

  int partial = 0;
  auto span = rollback_time;
  for (int n = 0; n < kMaxKills && partial < kPartialKills; ++n) {
    SCOPED_TRACE("kill " + std::to_string(n));
    ASSERT_TRUE(Apply());
    ASSERT_NE(RunChild([this] { return Rollback(); }, Delay(n, span)), 1);
    const int renamed = RenamedAndRecorded();
    partial += renamed > 0 && renamed < kFiles;
    if (renamed == 0) span = span * 4 / 5;  // the rollback was done: aim earlier
    ASSERT_EQ(RunChild([this] { return Rollback(); }), 0) << "the next Rollback warned";
    ExpectAllRestored();
    if (HasFailure()) return;
  }
  EXPECT_GE(partial, kPartialKills) << "the kills missed the rollback";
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
