#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <iosfwd>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/file_system.h"

namespace glyphwash::testing {

// The file system every test that needs one runs against: each call passes
// to an inner file system (the real one, on a TempFolder, where the disk
// matters), is recorded in order, and fails or throws where the test asked
// for it. Names compare, and folders list, as the inner one does unless the
// test says otherwise.
//
// A command the window runs beside it calls from its worker thread, through
// ForCommand, while the test (and the window's tree) call from theirs: the
// records and the faults are guarded, so the test may count and set faults
// at any time.
class FaultyFileSystem : public FileSystem {
 public:
  enum class Op {
    ListFolder,
    Rename,
    Exists,
    CreateFolderPath,
    ReadFile,
    WriteFileAtomic,
    OpenForAppend,
    Append,  // Append, Truncate and Sync on a file OpenForAppend returned
    Truncate,
    Sync,
    LockExclusive,
    // Only held, counted and thrown from (ThrowOnCall): the rules are the
    // base class's, the call is not recorded.
    FolderNameRules,
  };

  // One call as the caller saw it: its path (Rename's `from`), Rename's `to`,
  // and whether it succeeded.
  struct Call {
    Op op = Op::Exists;
    std::u16string path;
    std::u16string to;
    bool ok = true;

    bool operator==(const Call&) const = default;
  };

  explicit FaultyFileSystem(FileSystem& inner) : inner_(inner) {}
  // A call still held goes on.
  ~FaultyFileSystem() override { Release(); }

  // Counted from 1 over the calls of `op` made after this one. A failed call
  // carries `error` (Exists answers false), and changes nothing on disk.
  void FailCall(Op op, int n, std::u16string error) { Add(op, n, n, std::move(error), {}); }
  // A rename that goes through on disk and fails all the same with code
  // Uncertain, as where the medium was lost before it answered.
  void FailRenameDone(int n, std::u16string error) {
    Add(Op::Rename, n, n, std::move(error), {}, true);
  }
  void FailFrom(Op op, int n, std::u16string error) { Add(op, n, 0, std::move(error), {}); }
  // Throws std::runtime_error(what), as an allocation can fail anywhere.
  void ThrowOnCall(Op op, int n, std::string what) {
    ThrowOnCall(op, n, [what] { throw std::runtime_error(what); });
  }
  // The same, with what `thrower` throws (std::bad_alloc, say).
  void ThrowOnCall(Op op, int n, std::function<void()> thrower) {
    Add(op, n, n, {}, std::move(thrower));
  }
  // A medium that stops answering until the test says so: the nth call of
  // `op` from now on (for Op::ListFolder, the nth entry a listing passes on)
  // is carried out, and then its caller waits until Release(). Only calls
  // from other threads than this one count and wait, so that work on a
  // worker is held while the window's own thread goes on. A test waits for
  // Held() to know the work has come that far and is still running.
  void HoldAfter(Op op, int n);
  bool Held() const;
  void Release();
  void Heal(Op op);
  void HealAll();

  // Like Windows: names differing in case alone are one name.
  void SetComparison(NameComparison comparison);
  // Listings in byte order of the names, so that a test knows which entry
  // comes first.
  void ListInNameOrder() { list_in_name_order_ = true; }

  // The calls so far, as they stand while the calls go on.
  std::vector<Call> Calls() const;
  int Count(Op op) const;
  // The renames that went through, {from, to}, in order.
  std::vector<std::pair<std::u16string, std::u16string>> DoneRenames() const;

  // Records into this object and meets its faults; only DropExtraName's
  // medium is the command's own (the inner one's ForCommand).
  std::unique_ptr<FileSystem> ForCommand() override;
  Status VisitFolder(const std::u16string& folder, const EntryVisitor& take) override;
  // Reads no entry, and is no listing: neither counted nor held.
  Status CanList(const std::u16string& folder) override { return inner_.CanList(folder); }
  Status Rename(const std::u16string& from, const std::u16string& to) override;
  Status DropExtraName(const std::u16string& folder, std::u16string_view extra,
                       std::u16string_view kept) override;
  bool Exists(const std::u16string& path) override;
  Status CreateFolderPath(const std::u16string& path) override;
  Result<std::string> ReadFile(const std::u16string& path, std::size_t max_bytes) override;
  Status WriteFileAtomic(const std::u16string& path, std::string_view bytes) override;
  Result<std::unique_ptr<AppendFile>> OpenForAppend(const std::u16string& path) override;
  Result<std::unique_ptr<FileLock>> LockExclusive(const std::u16string& path,
                                                  std::chrono::milliseconds wait) override;
  NameComparison Comparison() const override;
  NameRules FolderNameRules(const std::u16string& folder) override;

 private:
  class RecordedAppendFile;
  class CommandView;

  struct Fault {
    int first = 0;  // call numbers of the op, counted from 1 since construction
    int last = 0;   // 0: every call from `first` on
    std::u16string error;
    std::function<void()> thrower;  // when set, throws instead of failing
    bool done = false;              // the call is carried out before it fails
  };

  // A call Begin recorded: its place in calls_, and the fault it met.
  struct Begun {
    std::size_t call = 0;
    std::optional<Fault> fault;
  };

  void Add(Op op, int n, int last, std::u16string error, std::function<void()> thrower,
           bool done = false);
  // Counts a call of `op`: the fault it meets, if any. Under mutex_.
  std::optional<Fault> CountCall(Op op);
  // Counts and records the call, and throws when its fault says so.
  Begun Begin(Op op, const std::u16string& path, const std::u16string& to = {});
  // Records the outcome of the call Begin recorded.
  void End(const Begun& begun, bool ok);
  // Waits here while the hold set for `op` is due.
  void HoldPoint(Op op);

  FileSystem& inner_;
  std::atomic<bool> list_in_name_order_{false};
  mutable std::mutex mutex_;  // guards what follows
  std::optional<NameComparison> comparison_;
  std::map<Op, std::vector<Fault>> faults_;
  std::map<Op, int> counts_;
  std::vector<Call> calls_;

  // The hold has a lock of its own: a held call waits on it while the test
  // reads counts and calls under mutex_.
  struct Hold {
    Op op = Op::Rename;
    int left = 0;  // calls to go before the hold; 0: none set
    std::thread::id setter;
    bool held = false;
    bool released = false;
  };
  mutable std::mutex hold_mutex_;
  std::condition_variable hold_changed_;
  Hold hold_;  // guarded by hold_mutex_
};

// For GoogleTest's messages.
void PrintTo(FaultyFileSystem::Op op, std::ostream* out);
void PrintTo(const FaultyFileSystem::Call& call, std::ostream* out);

}  // namespace glyphwash::testing
