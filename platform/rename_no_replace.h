#pragma once

#include <sys/stat.h>

#include <string>

namespace glyphwash {

// The system calls behind a rename that never replaces an existing entry. A
// seam, so that the refusals of file systems a test machine does not have
// (no RENAME_NOREPLACE, no hard links, case-insensitive names) can be tested.
// Each call returns 0 or the errno value: the system's own code, which the
// fallbacks below branch on finely. RealFileSystem turns it into a Status.
class RenameCalls {
 public:
  virtual ~RenameCalls() = default;
  virtual int RenameNoReplace(const std::string& from, const std::string& to) = 0;
  virtual int RenameReplacing(const std::string& from, const std::string& to) = 0;
  virtual int Link(const std::string& from, const std::string& to) = 0;
  virtual int Unlink(const std::string& path) = 0;
  virtual int Lstat(const std::string& path, struct stat& status) = 0;
};

class SystemRenameCalls : public RenameCalls {
 public:
  int RenameNoReplace(const std::string& from, const std::string& to) override;
  int RenameReplacing(const std::string& from, const std::string& to) override;
  int Link(const std::string& from, const std::string& to) override;
  int Unlink(const std::string& path) override;
  int Lstat(const std::string& path, struct stat& status) override;
};

// Renames `from` to `to` (paths as bytes) unless `to` exists; 0 or the errno
// value, as the calls give it. Where `to` is only another spelling of `from` on a case-insensitive
// file system, the rename goes through.
int RenameWithoutReplacing(RenameCalls& calls, const std::string& from, const std::string& to);

}  // namespace glyphwash
