#include "tests/support/unprivileged.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace glyphwash::testing {

namespace {
constexpr uid_t kNobody = 65534;
}

bool BecomeUnprivileged() {
  if (geteuid() != 0) return true;
  // The group first: once the user is nobody it may not change groups.
  return setgroups(0, nullptr) == 0 && setgid(kNobody) == 0 && setuid(kNobody) == 0;
}

int RunUnprivileged(const std::function<int()>& body) {
  std::fflush(nullptr);  // or the child writes the parent's buffered output again
  const pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) _exit(BecomeUnprivileged() ? body() : kCannotBecomeUnprivileged);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace glyphwash::testing
