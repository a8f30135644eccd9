#pragma once

#ifdef _WIN32
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#else
#include <signal.h>
#include <unistd.h>
#endif

namespace glyphwash::testing {

// Ends the test process with a message when the guarded scope has not
// finished within `seconds`, so that a test of code that must never block
// fails instead of hanging the suite. On POSIX the alarm also interrupts a
// blocking open() or read(); Windows has no alarm, so a watchdog thread
// ends the process instead.
#ifdef _WIN32
class HangGuard {
 public:
  explicit HangGuard(unsigned seconds)
      : watchdog_([this, seconds] {
          std::unique_lock lock(mutex_);
          if (!done_changed_.wait_for(lock, std::chrono::seconds(seconds), [this] { return done_; })) {
            std::fputs("\nHangGuard: the guarded code blocked; the test is aborted\n", stderr);
            std::fflush(stderr);
            std::_Exit(3);
          }
        }) {}
  ~HangGuard() {
    {
      const std::lock_guard lock(mutex_);
      done_ = true;
    }
    done_changed_.notify_one();
    watchdog_.join();
  }
  HangGuard(const HangGuard&) = delete;
  HangGuard& operator=(const HangGuard&) = delete;

 private:
  std::mutex mutex_;
  std::condition_variable done_changed_;
  bool done_ = false;
  std::thread watchdog_;  // last: starts once the members it waits on exist
};
#else
class HangGuard {
 public:
  explicit HangGuard(unsigned seconds) {
    struct sigaction action {};
    action.sa_handler = &OnAlarm;
    sigaction(SIGALRM, &action, &previous_);
    alarm(seconds);
  }
  ~HangGuard() {
    alarm(0);
    sigaction(SIGALRM, &previous_, nullptr);
  }
  HangGuard(const HangGuard&) = delete;
  HangGuard& operator=(const HangGuard&) = delete;

 private:
  static void OnAlarm(int) {
    static constexpr char kText[] = "\nHangGuard: the guarded code blocked; the test is aborted\n";
    [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, kText, sizeof kText - 1);
    _exit(3);
  }

  struct sigaction previous_ {};
};
#endif

}  // namespace glyphwash::testing
