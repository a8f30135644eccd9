#pragma once

#include <QObject>
#include <QString>
#include <atomic>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "util/work_progress.h"

class QProgressDialog;
class QShortcut;
class QWidget;

namespace glyphwash {

class KeptThread;

// The progress of work on the worker thread, as the window reads it. The
// worker writes two counters per entry; the name is copied only when the
// window has read the last one, so a fast batch pays next to nothing for it.
class SharedProgress final : public WorkProgress {
 public:
  struct Snapshot {
    std::size_t done = 0;
    std::size_t total = 0;
    std::u16string current;
  };

  void Step(std::size_t done, std::size_t total, std::u16string_view current) override;
  bool Stopped() const override { return stop_.load(std::memory_order_relaxed); }

  void Stop() { stop_.store(true, std::memory_order_relaxed); }
  // What was reported last; asks for the next name.
  Snapshot Read();

 private:
  std::atomic<std::size_t> done_{0};
  std::atomic<std::size_t> total_{0};
  std::atomic<bool> stop_{false};
  std::atomic<bool> name_wanted_{true};
  std::mutex name_mutex_;
  std::u16string current_;  // guarded by name_mutex_
};

// Runs a listing, Apply or Rollback on a worker thread, the same one from
// command to command, while the window's event loop goes on: the window
// repaints, moves and scrolls. Run returns when the work is done, so a
// command still reads as one handler; the window disables whatever could
// start a second command meanwhile. After half a second a progress dialog
// says what is being done, with Cancel; Esc in the window cancels too.
class WorkRunner : public QObject {
  Q_OBJECT

 public:
  enum class Kind { Listing, Apply, Rollback };

  explicit WorkRunner(QWidget* window);
  // Waits for work Start began; its `done` does not run.
  ~WorkRunner() override;

  // Runs `work` on the worker thread and returns once it has ended, the
  // events of the window served meanwhile. `subject` is what the dialog
  // names for a listing (the folder). What the work threw is returned, never
  // thrown on: an exception out of an event handler would end the program.
  // `work` must touch no widget and nothing the window reads meanwhile, and
  // renames on a FileSystem of its own (FileSystem::ForCommand).
  [[nodiscard]] std::exception_ptr Run(Kind kind, const QString& subject,
                                       const std::function<void(WorkProgress&)>& work);
  // Starts `work` on the worker thread and returns at once; `done` runs on
  // the window's thread once the work has ended, with what it threw, if
  // anything. Running() holds meanwhile, as during Run, but no progress shows
  // and nothing stops it: for short work that follows a listing, while the
  // window shows what the listing found.
  void Start(Kind kind, std::function<void()> work, std::function<void(std::exception_ptr)> done);

  bool Running() const { return progress_ != nullptr; }
  Kind RunningKind() const { return kind_; }
  // Asks the running work to end before its next entry.
  void Stop();

  static constexpr int kShowAfterMs = 500;
  static constexpr int kRefreshMs = 100;

 private:
  void ShowProgress();
  // What Start's work does on the window's thread once it has ended.
  Q_INVOKABLE void EndStarted();

  QWidget* window_;
  QShortcut* escape_;
  SharedProgress* progress_ = nullptr;  // the running work's, while it runs
  Kind kind_ = Kind::Listing;
  QString subject_;
  QProgressDialog* dialog_ = nullptr;
  bool dialog_had_keys_ = false;
  // The progress of what Start runs, while it runs, and what EndStarted
  // does after it.
  std::unique_ptr<SharedProgress> started_progress_;
  std::function<void()> started_end_;
  // The thread all work runs on, kept from one command to the next: a
  // thread made for each listing read a large folder 3 to 5 ms slower.
  std::unique_ptr<KeptThread> worker_;
};

}  // namespace glyphwash
