#include "app/WorkRunner.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QProgressBar>
#include <QProgressDialog>
#include <QShortcut>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>

namespace glyphwash {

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
    : QObject(window), window_(window), escape_(new QShortcut(Qt::Key_Escape, window)) {
  // Only while work runs: otherwise Esc belongs to the list's cell editor.
  escape_->setContext(Qt::WindowShortcut);
  escape_->setEnabled(false);
  connect(escape_, &QShortcut::activated, this, &WorkRunner::Stop);
}

WorkRunner::~WorkRunner() {
  if (started_) started_->wait();
}

void WorkRunner::Stop() {
  if (progress_) progress_->Stop();
}

std::exception_ptr WorkRunner::Run(Kind kind, const QString& subject,
                                   const std::function<void(WorkProgress&)>& work) {
  SharedProgress progress;
  std::exception_ptr failure;
  // The worker holds `work_ended` while it works, and this thread takes it once
  // wait() has returned: what the work wrote is read after its end, in an
  // order ThreadSanitizer sees too (wait() orders it through Qt's own
  // futexes, which it cannot see).
  std::mutex work_ended;
  std::unique_ptr<QThread> thread(QThread::create([&] {
    const std::lock_guard working(work_ended);
    try {
      work(progress);
    } catch (...) {
      failure = std::current_exception();
    }
  }));
  QEventLoop loop;
  connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit);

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
        dialog_->setLabelText(tr("Reading %1: %2 entries").arg(subject_).arg(now.done));
        break;
      case Kind::Apply:
        dialog_->setLabelText(tr("Renaming %1").arg(name));
        break;
      case Kind::Rollback:
        dialog_->setLabelText(tr("Restoring %1").arg(name));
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
  thread->start();
  loop.exec();
  thread->wait();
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
  started_.reset(QThread::create([work = std::move(work), outcome] {
    const std::lock_guard working(outcome->ended);
    try {
      work();
    } catch (...) {
      outcome->failure = std::current_exception();
    }
  }));
  started_progress_ = std::make_unique<SharedProgress>();
  kind_ = kind;
  progress_ = started_progress_.get();
  connect(started_.get(), &QThread::finished, this,
          [this, outcome, done = std::move(done)]() mutable {
            // This connection goes with the thread: what it holds is taken first.
            const auto finish = std::move(done);
            const auto ended = std::move(outcome);
            QThread* thread = started_.release();
            thread->wait();
            thread->deleteLater();
            progress_ = nullptr;
            started_progress_.reset();
            std::exception_ptr failure;
            {
              const std::lock_guard after(ended->ended);
              failure = ended->failure;
            }
            finish(failure);
          });
  started_->start();
  // A new thread starts on this thread's processor, and would wait there
  // while the window lays out and paints (most of a millisecond, before a
  // check of a few): this thread gives way once, and the work begins.
  QThread::yieldCurrentThread();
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
  bar->setFormat(tr("%v of %m"));
  dialog_->setBar(bar);
  // A listing cannot know its total: the bar shows that it is busy.
  dialog_->setRange(0, kind_ == Kind::Listing ? 0 : 1);
  connect(dialog_, &QProgressDialog::canceled, this, &WorkRunner::Stop);
  // Shown over the active window, the dialog takes its keys (Esc cancels).
  dialog_had_keys_ = window_->isActiveWindow();
  dialog_->show();
}

}  // namespace glyphwash
