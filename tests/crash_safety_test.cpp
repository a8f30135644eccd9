// A save killed at any moment -- before, while or after the temporary file
// is written, synced and renamed -- leaves the old log or the new one on
// disk, byte for byte, and the next save clears what the killed one left.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/name_codec.h"
#include "platform/real_file_system.h"
#include "renaming/rename_log_file.h"
#include "tests/support/temp_folder.h"

namespace glyphwash {
namespace {

constexpr int kEntries = 50'000;
constexpr int kKills = 240;
constexpr char kLogName[] = "glyphwash.log";
constexpr std::size_t kReadLimit = std::size_t{64} << 20;  // far above the 1.6 MB log

// 50 folders of 1,000 renames; `variant` tells the two contents apart in
// every line, so a mix of them matches neither.
void Fill(RenameLogFile& log, const std::u16string& variant) {
  for (int i = 0; i < kEntries; ++i) {
    const std::u16string number = NameFromBytes(std::to_string(i));
    const std::u16string folder = u"/home/ann/Fotos/" + NameFromBytes(std::to_string(i / 1000));
    log.WriteEntry(folder, variant + u" " + number + u".jpg", u"Noël " + number + u".jpg");
  }
}

// Hidden entries besides the log: what killed saves left behind.
std::vector<std::string> Leftovers(const testing::TempFolder& folder) {
  std::vector<std::string> names = folder.Names();
  std::erase(names, kLogName);
  return names;
}

// Saves the two contents in turn until it is killed, `first` first. Exits
// with status 1 only when a save fails.
[[noreturn]] void SaveForever(RenameLogFile& first, RenameLogFile& second) {
  while (true) {
    if (!first.Save().ok() || !second.Save().ok()) _exit(1);
  }
}

TEST(CrashSafetyTest, ASaveKilledAtAnyMomentLeavesTheOldLogOrTheNew) {
  testing::TempFolder folder;
  RealFileSystem fs;
  const std::u16string path = folder.Path16() + u"/" + NameFromBytes(kLogName);
  RenameLogFile a(fs, path);
  RenameLogFile b(fs, path);
  Fill(a, u"Noel");
  Fill(b, u"Zoe");
  const std::string bytes_a = a.Serialize();
  const std::string bytes_b = b.Serialize();
  ASSERT_NE(bytes_a, bytes_b);

  // One save of each measures how long a save takes here, so the kills
  // spread over the whole of the child's first two saves.
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(b.Save().ok());
  ASSERT_TRUE(a.Save().ok());
  const auto two_saves = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::steady_clock::now() - start);

  bool on_disk_is_a = true;
  int kept_old = 0;
  int got_new = 0;
  std::set<std::string> seen_leftovers;
  int interrupted_writes = 0;  // kills that left a temporary file of their own
  std::size_t most_leftovers = 0;
  for (int kill_number = 0; kill_number < kKills; ++kill_number) {
    SCOPED_TRACE(kill_number);
    // A permutation of 0..kKills-1, so that the delays do not only grow.
    const auto delay = two_saves * ((kill_number * 97) % kKills) / kKills;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      on_disk_is_a ? SaveForever(b, a) : SaveForever(a, b);
    }
    std::this_thread::sleep_for(delay);  // the moment of the kill
    ASSERT_EQ(kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "a save failed";

    const Result<std::string> read = fs.ReadFile(path, kReadLimit);
    ASSERT_EQ(read.code(), StatusCode::Ok);
    const bool now_a = read.value() == bytes_a;
    ASSERT_TRUE(now_a || read.value() == bytes_b)
        << "the log is a mix of " << read.value().size() << " bytes";
    (now_a == on_disk_is_a ? kept_old : got_new) += 1;
    on_disk_is_a = now_a;

    const std::vector<std::string> leftovers = Leftovers(folder);
    for (const std::string& name : leftovers) {
      EXPECT_TRUE(name.starts_with(std::string(".") + kLogName + "." +
                                   std::string(RealFileSystem::kTempMarker)))
          << name;
      if (seen_leftovers.insert(name).second) ++interrupted_writes;
    }
    most_leftovers = std::max(most_leftovers, leftovers.size());
  }
  // Kills landed before, during and after saves.
  EXPECT_GT(kept_old, 0);
  EXPECT_GT(got_new, 0);
  EXPECT_GT(interrupted_writes, 0);

  // What a killed save left is cleared by the next save.
  ASSERT_TRUE(a.Save().ok());
  EXPECT_EQ(Leftovers(folder), std::vector<std::string>{});
  EXPECT_EQ(fs.ReadFile(path, kReadLimit).value(), bytes_a);

  std::printf(
      "%d kills over %lld us (two saves of %zu bytes): %d kept the old log, %d the new one, "
      "%d interrupted a write; at most %zu temporary files at once\n",
      kKills, static_cast<long long>(two_saves.count()), bytes_a.size(), kept_old, got_new,
      interrupted_writes, most_leftovers);
}

// Clearing leftovers never takes the temporary file of a save that is still
// running: two programs saving the same log at once both succeed.
TEST(CrashSafetyTest, ConcurrentSavesNeverRemoveEachOthersFiles) {
  testing::TempFolder folder;
  RealFileSystem fs;
  const std::u16string path = folder.Path16() + u"/" + NameFromBytes(kLogName);
  RenameLogFile a(fs, path);
  RenameLogFile b(fs, path);
  a.WriteEntry(u"/home/ann", u"Noel.txt", u"Noël.txt");
  b.WriteEntry(u"/home/ann", u"Zoe.txt", u"Zoë.txt");

  constexpr int kSaves = 300;
  std::vector<pid_t> children;
  for (RenameLogFile* log : {&a, &b}) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (int i = 0; i < kSaves; ++i) {
        if (!log->Save().ok()) _exit(1);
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
