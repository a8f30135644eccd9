#pragma once

#include <dirent.h>
#include <unistd.h>

#include <cerrno>

namespace glyphwash {

// Owners of the handles the POSIX platform layer opens, so that each is
// closed however a function ends.

struct DirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;

  int get() const { return fd_; }
  // Hands the descriptor to a new owner.
  void Release() { fd_ = -1; }
  // Closes now so that the caller sees the error close reports.
  int Close() {
    const int result = close(fd_);
    fd_ = -1;
    return result == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

}  // namespace glyphwash
