#include "platform/rename_no_replace.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

#if !defined(RENAME_NOREPLACE)
#include <linux/fs.h>
#endif

namespace glyphwash {

namespace {

int ErrnoOf(int result) { return result == 0 ? 0 : errno; }

// Two names of one entry with a single link: the file system itself maps
// both names to the entry (a case-insensitive mount). Hard links to one file
// also share the inode but are distinct names, so they do not count.
bool IsSameEntry(RenameCalls& calls, const std::string& from, const std::string& to) {
  struct stat from_status {};
  struct stat to_status {};
  if (calls.Lstat(from, from_status) != 0 || calls.Lstat(to, to_status) != 0) return false;
  return from_status.st_dev == to_status.st_dev && from_status.st_ino == to_status.st_ino &&
         (S_ISDIR(from_status.st_mode) || from_status.st_nlink == 1);
}

bool HardLinksRefused(int error) {
  return error == EPERM || error == EOPNOTSUPP || error == ENOSYS;
}

// For file systems that refuse RENAME_NOREPLACE. A file gets its new name as a
// hard link first, which the system refuses when the name is taken; a folder
// (or a file where hard links are not supported) can only be checked right
// before a plain rename.
int RenameByFallback(RenameCalls& calls, const std::string& from, const std::string& to) {
  struct stat status {};
  if (const int error = calls.Lstat(from, status); error != 0) return error;
  if (!S_ISDIR(status.st_mode)) {
    const int error = calls.Link(from, to);
    if (error == 0) {
      const int unlink_error = calls.Unlink(from);
      if (unlink_error != 0) calls.Unlink(to);
      return unlink_error;
    }
    if (!HardLinksRefused(error)) return error;
  }
  struct stat target {};
  const int error = calls.Lstat(to, target);
  if (error == 0) return EEXIST;
  if (error != ENOENT) return error;
  return calls.RenameReplacing(from, to);
}

}  // namespace

int SystemRenameCalls::RenameNoReplace(const std::string& from, const std::string& to) {
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 28))
  return ErrnoOf(renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE));
#else
  return ErrnoOf(static_cast<int>(
      syscall(SYS_renameat2, AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE)));
#endif
}

int SystemRenameCalls::RenameReplacing(const std::string& from, const std::string& to) {
  return ErrnoOf(::rename(from.c_str(), to.c_str()));
}

int SystemRenameCalls::Link(const std::string& from, const std::string& to) {
  return ErrnoOf(linkat(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), 0));
}

int SystemRenameCalls::Unlink(const std::string& path) { return ErrnoOf(unlink(path.c_str())); }

int SystemRenameCalls::Lstat(const std::string& path, struct stat& status) {
  return ErrnoOf(lstat(path.c_str(), &status));
}

int RenameWithoutReplacing(RenameCalls& calls, const std::string& from, const std::string& to) {
  int error = calls.RenameNoReplace(from, to);
  if (error == EINVAL || error == ENOSYS) error = RenameByFallback(calls, from, to);
  if (error == EEXIST && IsSameEntry(calls, from, to)) error = calls.RenameReplacing(from, to);
  return error;
}

}  // namespace glyphwash
