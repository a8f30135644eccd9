#include "app/WorkRunner.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QProgressBar>
#include <QProgressDialog>
#include <QShortcut>
#include <QTimer>
#include <QWidget>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "util/QtTranslation.h"

namespace glyphwash {

// One thread that runs the jobs posted to it, one after the other, and ends
// once the jobs posted before its end have run.
class KeptThread {
 public:
  ~KeptThread() {
    {
      const std::lock_guard lock(mutex_);
      ending_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable()) thread_.join();
  }

  // `job` must not throw.
  void Post(std::function<void()> job) {
    {
      const std::lock_guard lock(mutex_);
      jobs_.push_back(std::move(job));
    }
    if (!thread_.joinable()) thread_ = std::thread([this] { Serve(); });
    wake_.notify_one();
  }

 private:
  void Serve() {
    std::unique_lock lock(mutex_);
    while (true) {
      wake_.wait(lock, [this] { return ending_ || !jobs_.empty(); });
      if (jobs_.empty()) return;
      std::function<void()> job = std::move(jobs_.front());
      jobs_.pop_front();
      lock.unlock();
      job();
      job = nullptr;  // what it holds goes before the next job
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;  // guarded by mutex_
  bool ending_ = false;                     // guarded by mutex_
  std::thread thread_;
};

void SharedProgress::Step(std::size_t done, std::size_t total, std::u16string_view current) {
  done_.store(done, std::memory_order_relaxed);
  total_.store(total, std::memory_order_relaxed);
  if (name_wanted_.load(std::memory_order_relaxed)) {
    const std::lock_guard lock(name_mutex_);
    current_.assign(current);
    name_wanted_.store(false, std::memory_order_relaxed);
  }
}

SharedProgress::Snapshot SharedProgress::Read() {
  const std::lock_guard lock(name_mutex_);
  name_wanted_.store(true, std::memory_order_relaxed);
  return {done_.load(std::memory_order_relaxed), total_.load(std::memory_order_relaxed), current_};
}

WorkRunner::WorkRunner(QWidget* window)
    : QObject(window),
      window_(window),
      escape_(new QShortcut(Qt::Key_Escape, window)),
      worker_(std::make_unique<KeptThread>()) {
  // Only while work runs: otherwise Esc belongs to the list's cell editor.
  escape_->setContext(Qt::WindowShortcut);
  escape_->setEnabled(false);
  connect(escape_, &QShortcut::activated, this, &WorkRunner::Stop);
}

WorkRunner::~WorkRunner() { worker_.reset(); }

void WorkRunner::Stop() {
  if (progress_) progress_->Stop();
}

std::exception_ptr WorkRunner::Run(Kind kind, const QString& subject,
                                   const std::function<void(WorkProgress&)>& work) {
  SharedProgress progress;
  std::exception_ptr failure;
  QEventLoop loop;
  // The worker holds `work_ended` while it works, and this thread takes it
  // once the loop has quit: what the work wrote is read after its end, in an
  // order ThreadSanitizer sees too (the quit is posted through Qt's own
  // futexes, which it cannot see).
  std::mutex work_ended;
  const auto job = [&] {
    {
      const std::lock_guard working(work_ended);
      try {
        work(progress);
      } catch (...) {
        failure = std::current_exception();
      }
    }
    // By name: a functor's slot object would be freed on this thread behind
    // Qt's own reference count, which ThreadSanitizer cannot see.
    QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
  };

  QElapsedTimer elapsed;
  elapsed.start();
  // A child while the work runs, so that a test can tell how often it ticked.
  QTimer refresh(this);
  refresh.setObjectName(QStringLiteral("progressRefresh"));
  refresh.setInterval(kRefreshMs);
  connect(&refresh, &QTimer::timeout, this, [&] {
    // Read on every tick, so that the name the dialog shows first is fresh:
    // each read asks for the next one.
    const SharedProgress::Snapshot now = progress.Read();
    if (!dialog_ && elapsed.elapsed() >= kShowAfterMs) ShowProgress();
    // A cancelled dialog has hidden and reset itself, and a new value would
    // show it again while the work takes its stop.
    if (!dialog_ || dialog_->wasCanceled()) return;
    const QString name = QString::fromStdU16String(now.current);
    switch (kind_) {
      case Kind::Listing:
        // TRANSLATORS: the progress window of a listing: %1 is the folder, %2 how many entries
        // were read so far.
        dialog_->setLabelText(QTrN("Reading %1: %2 entries", "Reading %1: %2 entries", now.done)
                                  .arg(subject_, QString::number(now.done)));
        break;
      case Kind::Apply:
        // TRANSLATORS: the progress window of Apply: %1 is the entry being renamed.
        dialog_->setLabelText(QTr("Renaming %1").arg(name));
        break;
      case Kind::Rollback:
        // TRANSLATORS: the progress window of Rollback: %1 is the entry given its old name back.
        dialog_->setLabelText(QTr("Restoring %1").arg(name));
        break;
    }
    if (kind_ != Kind::Listing && now.total > 0) {
      const auto fit = [](std::size_t n) {
        return static_cast<int>(std::min<std::size_t>(n, std::numeric_limits<int>::max()));
      };
      dialog_->setMaximum(fit(now.total));
      dialog_->setValue(fit(now.done));
    }
  });

  kind_ = kind;
  subject_ = subject;
  dialog_had_keys_ = false;
  progress_ = &progress;
  escape_->setEnabled(true);
  struct Ended {
    WorkRunner* runner;
    ~Ended() {
      runner->escape_->setEnabled(false);
      runner->progress_ = nullptr;
      QProgressDialog* dialog = std::exchange(runner->dialog_, nullptr);
      if (!dialog) return;
      // The keys go back to the window, as they went to the dialog (which
      // hides itself on Cancel: it may no longer have them).
      const bool had_keys = dialog->isActiveWindow() || runner->dialog_had_keys_;
      delete dialog;
      if (had_keys) runner->window_->activateWindow();
    }
  } ended{this};
  refresh.start();
  worker_->Post(job);
  loop.exec();
  const std::lock_guard after(work_ended);
  return failure;
}

void WorkRunner::Start(Kind kind, std::function<void()> work,
                       std::function<void(std::exception_ptr)> done) {
  // As in Run: the worker holds `ended` while it works.
  struct Outcome {
    std::mutex ended;
    std::exception_ptr failure;
  };
  auto outcome = std::make_shared<Outcome>();
  started_progress_ = std::make_unique<SharedProgress>();
  kind_ = kind;
  progress_ = started_progress_.get();
  started_end_ = [this, outcome, done = std::move(done)] {
    progress_ = nullptr;
    started_progress_.reset();
    std::exception_ptr failure;
    {
      const std::lock_guard after(outcome->ended);
      failure = outcome->failure;
    }
    done(failure);
  };
  worker_->Post([this, work = std::move(work), outcome] {
    {
      const std::lock_guard working(outcome->ended);
      try {
        work();
      } catch (...) {
        outcome->failure = std::current_exception();
      }
    }
    // Posted to this runner, by name as in Run: gone with the runner, `done`
    // does not run.
    QMetaObject::invokeMethod(this, "EndStarted", Qt::QueuedConnection);
  });
}

void WorkRunner::EndStarted() {
  const std::function<void()> end = std::exchange(started_end_, nullptr);
  if (end) end();
}

void WorkRunner::ShowProgress() {
  dialog_ = new QProgressDialog(window_);
  dialog_->setObjectName(QStringLiteral("progress"));
  dialog_->setWindowTitle(window_->windowTitle());
  dialog_->setWindowModality(Qt::NonModal);  // the window lives on beside it
  dialog_->setAutoClose(false);
  dialog_->setAutoReset(false);
  dialog_->setMinimumDuration(0);
  dialog_->setMinimumWidth(400);
  auto* bar = new QProgressBar(dialog_);
  // TRANSLATORS: the progress bar's text: keep %v (how many are done) and %m (of how many).
  bar->setFormat(QTr("%v of %m"));
  dialog_->setBar(bar);
  // A listing cannot know its total: the bar shows that it is busy.
  dialog_->setRange(0, kind_ == Kind::Listing ? 0 : 1);
  connect(dialog_, &QProgressDialog::canceled, this, &WorkRunner::Stop);
  // Shown over the active window, the dialog takes its keys (Esc cancels).
  dialog_had_keys_ = window_->isActiveWindow();
  dialog_->show();
}

}  // namespace glyphwash
