// A save killed at any moment -- before, while or after the temporary file
// is written, synced and renamed -- leaves the old log or the new one on
// disk, byte for byte, and the next save clears what the killed one left.
// The save runs in a traced child killed before each of its system calls in
// turn, so every moment between two of them is tried, whatever the timing.
#include <gtest/gtest.h>
#include <sys/syscall.h>

#include <algorithm>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/name_codec.h"
#include "platform/real_file_system.h"
#include "renaming/rename_log_file.h"
#include "tests/support/temp_folder.h"
#include "tests/support/traced_child.h"

namespace glyphwash {
namespace {

constexpr int kEntries = 2'000;
constexpr char kLogName[] = "glyphwash.log";
constexpr std::size_t kReadLimit = std::size_t{64} << 20;

// 2 folders of 1,000 renames; `variant` tells the two contents apart in
// every line, so a mix of them matches neither.
void Fill(RenameLogFile& log, const std::u16string& variant) {
  for (int i = 0; i < kEntries; ++i) {
    const std::u16string number = NameFromBytes(std::to_string(i));
    const std::u16string folder = u"/home/ann/Fotos/" + NameFromBytes(std::to_string(i / 1000));
    log.WriteEntry(folder, {variant + u" " + number + u".jpg", u"Noël " + number + u".jpg"});
  }
}

// Hidden entries besides the log: what killed saves left behind.
std::vector<std::string> Leftovers(const testing::TempFolder& folder) {
  std::vector<std::string> names = folder.Names();
  std::erase(names, kLogName);
  return names;
}

using testing::RunTraced;
using testing::TracedRun;

TEST(CrashSafetyTest, ASaveKilledBeforeAnyOfItsSystemCallsLeavesTheOldLogOrTheNew) {
  testing::TempFolder folder;
  RealFileSystem fs;
  const std::u16string path = folder.Path16() + u"/" + NameFromBytes(kLogName);
  RenameLogFile old_log(fs, path);
  RenameLogFile new_log(fs, path);
  Fill(old_log, u"Noel");
  Fill(new_log, u"Zoe");
  const std::string old_bytes = old_log.Serialize();
  const std::string new_bytes = new_log.Serialize();
  ASSERT_NE(old_bytes, new_bytes);
  ASSERT_TRUE(old_log.Save().ok());

  const auto save = [&new_log] { return new_log.Save().ok(); };
  const TracedRun whole = RunTraced(save, -1);
  if (!whole.traced) GTEST_SKIP() << "this system lets no process trace another (ptrace)";
  ASSERT_EQ(whole.exit_status, 0) << "the save failed";
  ASSERT_EQ(folder.ReadFile(kLogName), new_bytes);

  // Before some call the old log is still there, from the next one on the
  // new one: never a mix, never the other way round.
  std::string outcomes;
  bool left_a_temporary_file = false;
  for (int n = 0; n < whole.calls; ++n) {
    SCOPED_TRACE("killed before system call " + std::to_string(n));
    ASSERT_TRUE(old_log.Save().ok());  // also clears what the last kill left
    ASSERT_EQ(Leftovers(folder), std::vector<std::string>{});
    // The parent's allocator state changes between runs, and with it how
    // many calls the child's allocations make: a run can end before call n.
    const TracedRun run = RunTraced(save, n);
    if (!run.killed) {
      ASSERT_EQ(run.exit_status, 0) << "the save failed";
      ASSERT_LE(run.calls, n) << "the child was not killed at call n";
    }

    const Result<std::string> read = fs.ReadFile(path, kReadLimit);
    ASSERT_TRUE(read.ok());
    ASSERT_TRUE(*read == old_bytes || *read == new_bytes)
        << "the log is a mix of " << read->size() << " bytes";
    outcomes += *read == old_bytes ? 'o' : 'n';
    // Which log is there follows from whether the rename that publishes the
    // new one had run: the calls before it are counted as they ran, since
    // the number of allocator calls before it may differ from run to run
    // (as under AddressSanitizer). The numbers are those of the calls that
    // ran: the one the child was killed at is not among them.
    const bool published = std::any_of(run.numbers.begin(), run.numbers.end(), [](long call) {
      return call == SYS_rename || call == SYS_renameat || call == SYS_renameat2;
    });
    EXPECT_EQ(*read == new_bytes, published) << "the new log is there only after its rename";
    for (const std::string& name : Leftovers(folder)) {
      EXPECT_TRUE(name.starts_with(std::string(".") + kLogName + "." +
                                   std::string(RealFileSystem::kTempMarker)))
          << name;
      left_a_temporary_file = true;
    }
  }
  const std::size_t first_new = outcomes.find('n');
  ASSERT_NE(first_new, std::string::npos) << "no kill came after the rename";
  EXPECT_GT(first_new, 0u);
  EXPECT_TRUE(left_a_temporary_file) << "no kill came while the temporary file was there";

  ASSERT_TRUE(old_log.Save().ok());
  EXPECT_EQ(Leftovers(folder), std::vector<std::string>{});
  EXPECT_EQ(folder.ReadFile(kLogName), old_bytes);
  std::printf("%d system calls in a save; the new log is there from call %zu on\n", whole.calls,
              first_new);
}

// Clearing leftovers never takes the temporary file of a save that is still
// running: two programs saving the same log at once both succeed.
TEST(CrashSafetyTest, ConcurrentSavesNeverRemoveEachOthersFiles) {
  testing::TempFolder folder;
  RealFileSystem fs;
  const std::u16string path = folder.Path16() + u"/" + NameFromBytes(kLogName);
  RenameLogFile a(fs, path);
  RenameLogFile b(fs, path);
  a.WriteEntry(u"/home/ann", {u"Noel.txt", u"Noël.txt"});
  b.WriteEntry(u"/home/ann", {u"Zoe.txt", u"Zoë.txt"});

  constexpr int kSaves = 300;
  std::vector<pid_t> children;
  for (RenameLogFile* log : {&a, &b}) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (int i = 0; i < kSaves; ++i) {
        if (const Status saved = log->Save(); !saved.ok()) {
          std::fprintf(stderr, "save %d: %s\n", i, NameToBytes(saved.message()).c_str());
          _exit(1);
        }
      }
      _exit(0);
    }
    children.push_back(child);
  }
  for (const pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a save failed";
  }
  const std::string bytes = fs.ReadFile(path, kReadLimit).value();
  EXPECT_TRUE(bytes == a.Serialize() || bytes == b.Serialize());
  EXPECT_EQ(Leftovers(folder), std::vector<std::string>{});
}

}  // namespace
}  // namespace glyphwash
