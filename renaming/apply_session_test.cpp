// Write-ahead that survives a power cut: every rename finds its entry among
// the log's synced bytes, one folder or many sharing the journal's batches,
// through failures in the middle of a batch.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/name_codec.h"
#include "platform/real_file_system.h"
#include "renaming/apply_renames.h"
#include "renaming/log_journal.h"
#include "renaming/rollback_renames.h"
#include "tests/support/temp_folder.h"
#include "util/encoded_name.h"

namespace glyphwash {
namespace {

using testing::TempFolder;

std::u16string U(std::string_view bytes) { return NameFromBytes(bytes); }

// The real file system, watched: it keeps what of the log a power cut would
// leave (the bytes synced, or saved whole), and notes each rename whose entry
// is not among them yet. Its syncs can fail on request.
class SyncWitness : public RealFileSystem {
 public:
  Result<std::unique_ptr<AppendFile>> OpenForAppend(const std::u16string& path) override {
    Result<std::unique_ptr<AppendFile>> file = RealFileSystem::OpenForAppend(path);
    if (!file.ok()) return file;
    Result<std::string> content = ReadFile(path, std::size_t{1} << 30);
    const std::lock_guard lock(mutex_);
    written_ = synced_ = content.ok() ? *content : std::string();
    return std::unique_ptr<AppendFile>(std::make_unique<Watched>(std::move(*file), *this));
  }
  Status WriteFileAtomic(const std::u16string& path, std::string_view bytes) override {
    Status written = RealFileSystem::WriteFileAtomic(path, bytes);
    const std::lock_guard lock(mutex_);
    if (written.ok()) written_ = synced_ = bytes;
    return written;
  }
  Status RenameInFolder(const std::u16string& folder, std::u16string_view from,
                        std::u16string_view to) override {
    {
      const std::lock_guard lock(mutex_);
      const std::string line =
          "\n" + NameToBytes(EncodeName(to)) + "=" + NameToBytes(EncodeName(from)) + "\r\n";
      if (synced_.find(line) == std::string::npos) unsynced_.push_back(NameToBytes(to));
    }
    return RealFileSystem::RenameInFolder(folder, from, to);
  }

  void FailSync(int n) { fail_sync_ = n; }
  // The renames that ran before their entries were durable.
  std::vector<std::string> Unsynced() const {
    const std::lock_guard lock(mutex_);
    return unsynced_;
  }
  int Syncs() const {
    const std::lock_guard lock(mutex_);
    return syncs_;
  }

 private:
  class Watched : public AppendFile {
   public:
    Watched(std::unique_ptr<AppendFile> inner, SyncWitness& witness)
        : inner_(std::move(inner)), witness_(witness) {}
    Status Append(std::string_view bytes) override {
      Status appended = inner_->Append(bytes);
      const std::lock_guard lock(witness_.mutex_);
      if (appended.ok()) witness_.written_ += bytes;
      return appended;
    }
    Status Truncate(std::uint64_t size) override {
      Status cut = inner_->Truncate(size);
      const std::lock_guard lock(witness_.mutex_);
      if (cut.ok()) witness_.written_.resize(size);
      // What was synced past the cut may still be on disk after a power cut;
      // the entries Rollback then finds unrenamed are harmless.
      return cut;
    }
    Status Sync() override {
      const std::lock_guard lock(witness_.mutex_);
      if (++witness_.syncs_ == witness_.fail_sync_) return Status::Failure(u"Input/output error");
      if (Status synced = inner_->Sync(); !synced.ok()) return synced;
      witness_.synced_ = witness_.written_;
      return {};
    }
    std::uint64_t Size() const override { return inner_->Size(); }

   private:
    std::unique_ptr<AppendFile> inner_;
    SyncWitness& witness_;
  };

  mutable std::mutex mutex_;
  std::string written_;
  std::string synced_;
  std::vector<std::string> unsynced_;
  int syncs_ = 0;
  int fail_sync_ = 0;
};

std::string Number(int i) {
  char digits[8];
  std::snprintf(digits, sizeof digits, "%04d", i);
  return digits;
}
std::string OldName(int i) { return "Caf\xC3\xA9 " + Number(i) + ".jpg"; }
std::string NewName(int i) { return "Cafe " + Number(i) + ".jpg"; }

class ApplySessionTest : public ::testing::Test {
 protected:
  // Folders of the given sizes, each file with its old name.
  void MakeFolders(const std::vector<int>& sizes) {
    for (std::size_t f = 0; f < sizes.size(); ++f) {
      folders_.push_back(std::make_unique<TempFolder>());
      for (int i = 0; i < sizes[f]; ++i) folders_.back()->WriteFile(OldName(i), Number(i));
    }
  }
  RenameRowStore RowsOf(std::size_t folder) const {
    RenameRowStore rows;
    for (const std::string& name : folders_[folder]->Names()) {
      if (name.rfind("Caf\xC3\xA9 ", 0) != 0) continue;
      const std::string plain = "Cafe" + name.substr(5);
      EXPECT_TRUE(rows.Add({EncodeName(U(name)), U(plain), EntryKind::File}).ok());
    }
    return rows;
  }
  std::u16string Path(std::size_t folder) const { return folders_[folder]->Path16(); }
  std::u16string LogPath() const { return U(data_.PathOf("glyphwash.log")); }

  // Queues every folder in one session; the messages each folder heard.
  std::vector<std::vector<UserMessage>> ApplyAll() {
    RenameLogFile log(fs_, LogPath());
    EXPECT_TRUE(log.Load().ok());
    std::vector<std::vector<UserMessage>> heard(folders_.size());
    Result<std::unique_ptr<ApplySession>> session = ApplySession::Start(log, fs_);
    EXPECT_TRUE(session.ok());
    for (std::size_t f = 0; f < folders_.size(); ++f) {
      (*session)->Queue(Path(f), RowsOf(f),
                        [&heard, f](const std::u16string&, RenameRowStore&,
                                    std::vector<UserMessage> messages) {
                          heard[f] = std::move(messages);
                        });
    }
    EXPECT_TRUE((*session)->Finish().empty());
    return heard;
  }

  // The file holds what a save of its own content writes, and every renamed
  // file is in its folder's record.
  void ExpectLogMatchesDisk() {
    Result<std::string> bytes = fs_.ReadFile(LogPath(), std::size_t{1} << 30);
    ASSERT_TRUE(bytes.ok());
    RenameLogFile log(fs_, LogPath());
    ASSERT_TRUE(log.Load().ok());
    EXPECT_EQ(log.Serialize(), *bytes) << "the journal wrote other bytes than a save";
    for (std::size_t f = 0; f < folders_.size(); ++f) {
      std::size_t renamed = 0;
      for (const std::string& name : folders_[f]->Names()) {
        if (name.rfind("Cafe ", 0) != 0 || folders_[f]->ReadFile(name) == "taken") continue;
        ++renamed;
        EXPECT_TRUE(log.HasEntry(Path(f), U(name))) << name << " is not recorded";
      }
      EXPECT_EQ(log.RecordSize(Path(f)), renamed) << "folder " << f;
    }
  }
  void ExpectRollbackRestoresAll() {
    RenameLogFile log(fs_, LogPath());
    ASSERT_TRUE(log.Load().ok());
    for (std::size_t f = 0; f < folders_.size(); ++f) {
      if (!log.HasRecord(Path(f))) continue;
      EXPECT_TRUE(RollbackRenames(Path(f), log, fs_).messages.empty());
    }
    for (std::size_t f = 0; f < folders_.size(); ++f) {
      for (const std::string& name : folders_[f]->Names()) {
        if (folders_[f]->ReadFile(name) == "taken") continue;
        EXPECT_EQ(name.rfind("Caf\xC3\xA9 ", 0), 0u) << name << " not restored";
      }
    }
  }

  TempFolder data_;
  SyncWitness fs_;
  std::vector<std::unique_ptr<TempFolder>> folders_;
};

constexpr int kBatch = static_cast<int>(LogJournal::kBatchSize);

struct BatchCase {
  const char* label;
  std::vector<int> sizes;  // files per folder
};

class ApplySessionBatchTest : public ApplySessionTest,
                              public ::testing::WithParamInterface<BatchCase> {};

// Batches that end inside a folder, at its end, and span many small folders:
// each rename runs only once its entry is durable, the file is a save's
// bytes, and a tree of small folders pays a sync per batch, not per folder.
TEST_P(ApplySessionBatchTest, EveryRenameRunsAfterItsEntryIsSynced) {
  MakeFolders(GetParam().sizes);
  int entries = 0;
  for (const int size : GetParam().sizes) entries += size;

  for (const std::vector<UserMessage>& messages : ApplyAll()) EXPECT_TRUE(messages.empty());

  EXPECT_EQ(fs_.Unsynced(), std::vector<std::string>{});
  const int batches = (entries + kBatch - 1) / kBatch;
  EXPECT_LE(fs_.Syncs(), batches + 1) << "more syncs than batches";
  ExpectLogMatchesDisk();
  ExpectRollbackRestoresAll();
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, ApplySessionBatchTest,
    ::testing::Values(BatchCase{"OneLargeFolder", {1000}},
                      BatchCase{"AtTheBatchEdges", {kBatch - 1, 1, kBatch, kBatch + 44, 1}},
                      BatchCase{"ManySmallFolders", std::vector<int>(120, 7)}),
    [](const auto& info) { return std::string(info.param.label); });

// A rename that fails ends its own folder only: the folders after it in the
// same batch are staged again and renamed, and every record is right.
TEST_F(ApplySessionTest, ARenameThatFailsEndsItsFolderAndTheRestGoOn) {
  MakeFolders({100, 100, 100, 100});
  folders_[1]->WriteFile(NewName(40), "taken");  // row 40 of folder 1 cannot be renamed

  const std::vector<std::vector<UserMessage>> heard = ApplyAll();

  EXPECT_TRUE(heard[0].empty());
  ASSERT_EQ(heard[1].size(), 1u);
  ASSERT_EQ(heard[1][0].problems.size(), 1u);
  EXPECT_EQ(heard[1][0].problems[0].reason, u"File exists");
  EXPECT_TRUE(heard[2].empty());
  EXPECT_TRUE(heard[3].empty());
  EXPECT_EQ(fs_.Unsynced(), std::vector<std::string>{});
  EXPECT_EQ(folders_[1]->ReadFile(NewName(40)), "taken");
  ExpectLogMatchesDisk();
  ExpectRollbackRestoresAll();
}

// A batch that cannot be made durable is never renamed: the folder it begins
// in says why, and the folders after it go on once the log syncs again.
TEST_F(ApplySessionTest, ABatchThatCannotBeSyncedIsNotRenamed) {
  MakeFolders({kBatch * 3 / 4, kBatch * 3 / 4, kBatch * 3 / 4});
  fs_.FailSync(2);  // the second batch: folder 1 from its row kBatch / 4 on, and folder 2

  const std::vector<std::vector<UserMessage>> heard = ApplyAll();

  EXPECT_TRUE(heard[0].empty());
  ASSERT_EQ(heard[1].size(), 1u);
  EXPECT_NE(heard[1][0].text.find(u"Input/output error"), std::u16string::npos);
  EXPECT_TRUE(heard[2].empty());
  EXPECT_EQ(fs_.Unsynced(), std::vector<std::string>{});
  std::size_t renamed = 0;
  for (const std::string& name : folders_[1]->Names()) renamed += name.rfind("Cafe ", 0) == 0;
  EXPECT_EQ(renamed, LogJournal::kBatchSize / 4);
  ExpectLogMatchesDisk();
  ExpectRollbackRestoresAll();
}

}  // namespace
}  // namespace glyphwash
