/*
 * Forks a child that stops itself under ptrace, then moves it from one system call stop to the
 * next, recording the number of each call it enters, until it exits, dies or reaches the call at
 * which it is to be killed.
 */
#include "tests/support/traced_child.h"

#include <signal.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

namespace glyphwash::testing {

TracedRun RunTraced(const std::function<bool()>& body, int kill_before) {
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(100);
    raise(SIGSTOP);
    _exit(body() ? 0 : 1);
  }
  TracedRun run;
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFSTOPPED(status)) {
    run.traced = false;
    return run;
  }
  // With TRACESYSGOOD a system call stop reports SIGTRAP | 0x80, which tells it from a real
  // SIGTRAP.
  ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
  int signal = 0;  // the SIGSTOP above is not passed on
  while (true) {
    ptrace(PTRACE_SYSCALL, child, nullptr, signal);
    waitpid(child, &status, 0);
    signal = 0;
    if (WIFEXITED(status)) {
      run.exit_status = WEXITSTATUS(status);
      return run;
    }
    if (WIFSIGNALED(status)) {
      run.killed = true;
      return run;
    }
    if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
      signal = WSTOPSIG(status);
      continue;
    }
    __ptrace_syscall_info info{};
    ptrace(PTRACE_GET_SYSCALL_INFO, child, sizeof info, &info);
    if (info.op != PTRACE_SYSCALL_INFO_ENTRY) continue;
    // `calls` is the index of the call being entered, so 0 kills before the first one and -1 never
    // matches.
    if (run.calls == kill_before) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      run.killed = true;
      return run;
    }
    run.numbers.push_back(static_cast<long>(info.entry.nr));
    ++run.calls;
  }
}

}  // namespace glyphwash::testing
