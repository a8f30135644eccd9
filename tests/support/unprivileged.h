#pragma once

#include <functional>

namespace glyphwash::testing {

// Tests run as root in CI, and root may read and change anything: a test of
// a refusal runs the refused part as nobody instead.

// Exit status of a child that could not give up root.
inline constexpr int kCannotBecomeUnprivileged = 125;

// Makes the calling process nobody (user and group 65534, no supplementary
// groups) when it runs as root; false when it could not. For a child only:
// there is no way back.
bool BecomeUnprivileged();

// Runs `body` in a child process made unprivileged and returns what it
// returned (its exit status): kCannotBecomeUnprivileged when root could not
// be given up, -1 when the child did not exit normally.
int RunUnprivileged(const std::function<int()>& body);

}  // namespace glyphwash::testing
