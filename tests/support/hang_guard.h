#pragma once

#include <signal.h>
#include <unistd.h>

namespace glyphwash::testing {

// Ends the test process with a message when the guarded scope has not
// finished within `seconds`, so that a test of code that must never block
// fails instead of hanging the suite. The alarm also interrupts a blocking
// open() or read().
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

}  // namespace glyphwash::testing
