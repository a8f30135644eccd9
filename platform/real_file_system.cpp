#include "platform/real_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "platform/medium_rules.h"
#include "platform/name_codec.h"
#include "platform/posix_handles.h"
#include "platform/rename_no_replace.h"
#include "util/translation.h"

namespace glyphwash {

namespace {

// A path with a NUL would reach the system cut short and name another entry,
// so it names nothing.
bool NamesAnEntry(std::string_view bytes) {
  return !bytes.empty() && bytes.find('\0') == std::string_view::npos;
}

bool ToSystemPath(const std::u16string& path, std::string& bytes) {
  bytes = NameToBytes(path);
  return NamesAnEntry(bytes);
}

std::u16string ErrorText(int error) { return NameFromBytes(std::strerror(error)); }

Status RenameSystemPaths(NoReplaceRenamer& renamer, const std::string& from,
                         const std::string& to) {
  if (!NamesAnEntry(from) || !NamesAnEntry(to)) return Status::Failure(ErrorText(EINVAL));
  const RenameOutcome outcome = renamer.Rename(from, to);
  if (outcome.error == 0) return {};
  const StatusCode code = outcome.uncertain         ? StatusCode::Uncertain
                          : outcome.error == EEXIST ? StatusCode::Exists
                                                    : StatusCode::Failed;
  return Status::Failure(ErrorText(outcome.error), code);
}

// The system has no error number for it; worded as its texts are.
std::u16string NotRegularFileText() {
  // TRANSLATORS: worded as the system's own error texts are.
  return Tr("Not a regular file");
}

template <typename Entry>  // dirent or dirent64
bool KindOf(int dir_fd, const Entry& entry, EntryKind& kind) {
  unsigned char type = entry.d_type;
  if (type == DT_UNKNOWN) {
    struct stat status {};
    // The entry may have gone since readdir; then it is not listed.
    if (fstatat(dir_fd, entry.d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) return false;
    if (S_ISDIR(status.st_mode)) type = DT_DIR;
    if (S_ISREG(status.st_mode)) type = DT_REG;
    if (S_ISLNK(status.st_mode)) type = DT_LNK;
  }
  switch (type) {
    case DT_DIR:
      kind = EntryKind::Folder;
      return true;
    case DT_REG:
    case DT_LNK:
      kind = EntryKind::File;
      return true;
    default:
      return false;
  }
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

int WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

// A link is followed, so the file it points at gets the new content and the
// link stays a link.
std::string ResolveLink(const std::string& path) {
  struct stat status {};
  if (lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return path;
  std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path.c_str(), nullptr), &std::free);
  return resolved ? std::string(resolved.get()) : path;
}

// Writes, syncs and renames the temporary file over the target; 0 or errno.
int ReplaceWith(FileDescriptor& temp, const std::string& temp_path, const std::string& target,
                std::string_view bytes) {
  struct stat existing {};
  const mode_t mode = stat(target.c_str(), &existing) == 0 ? existing.st_mode & 07777 : 0600;
  if (fchmod(temp.get(), mode) != 0) return errno;
  if (const int error = WriteAll(temp.get(), bytes); error != 0) return error;
  if (fsync(temp.get()) != 0) return errno;
  if (const int error = temp.Close(); error != 0) return error;
  // Replacing the target is the point here, unlike every other rename.
  if (::rename(temp_path.c_str(), target.c_str()) != 0) return errno;
  return 0;
}

// A temporary file is locked from its creation until it replaced the target,
// so that a later save can tell a file a killed save left behind (unlocked)
// from one another save is writing. -1 and errno on failure.
int CreateLockedTemp(const std::string& pattern, std::string& path) {
  // Between its creation and its lock a new file looks like a leftover to
  // another save clearing them. Each try loses only to a save that ran in
  // that instant, and a busy machine can make that happen a few times over
  // (two programs saving 300 times each lost three tries in a row about once
  // in 20 runs at 15 parallel jobs); a failed save would stop the command.
  constexpr int kTries = 100;
  for (int attempt = 0; attempt < kTries; ++attempt) {
    path = pattern;
    // mkostemp creates the file with O_EXCL and mode 0600.
    const int fd = mkostemp(path.data(), O_CLOEXEC);
    if (fd < 0) return -1;
    // Where locks are not supported no leftover is ever removed either.
    flock(fd, LOCK_EX);
    struct stat status {};
    if (fstat(fd, &status) == 0 && status.st_nlink > 0) return fd;
    close(fd);  // taken for a leftover and removed before we locked it
  }
  errno = EBUSY;
  return -1;
}

// The random part mkostemp puts in place of "XXXXXX".
constexpr std::size_t kRandomLength = 6;

bool IsTempName(std::string_view name, std::string_view prefix) {
  if (name.size() != prefix.size() + kRandomLength || !name.starts_with(prefix)) return false;
  for (const char c : name.substr(prefix.size())) {
    const bool letter_or_digit =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!letter_or_digit) return false;
  }
  return true;
}

// Removes the temporary files of earlier saves of the same target that were
// killed before their rename. Only what a save of ours can have left: a name
// of exactly the temporary shape, a regular file of this user, and not
// locked by a save that is still running. Anything else beside the target
// is the user's.
void RemoveLeftovers(const std::string& folder, const std::string& prefix) {
  std::unique_ptr<DIR, DirCloser> dir(opendir(folder.c_str()));
  if (!dir) return;
  const int dir_fd = dirfd(dir.get());
  const uid_t user = geteuid();
  auto ours = [user](const struct stat& status) {
    return S_ISREG(status.st_mode) && status.st_uid == user;
  };
  while (const dirent* entry = readdir(dir.get())) {
    if (!IsTempName(entry->d_name, prefix)) continue;
    struct stat named {};
    if (fstatat(dir_fd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) != 0 || !ours(named)) continue;
    FileDescriptor file(
        openat(dir_fd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (file.get() < 0 || flock(file.get(), LOCK_EX | LOCK_NB) != 0) continue;
    // Still the file we checked and locked: its save may have renamed it
    // away meanwhile, and another file taken the name.
    struct stat locked {};
    if (fstat(file.get(), &locked) == 0 && ours(locked) &&
        fstatat(dir_fd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        named.st_dev == locked.st_dev && named.st_ino == locked.st_ino) {
      unlinkat(dir_fd, entry->d_name, 0);
    }
  }
}

class PosixAppendFile : public AppendFile {
 public:
  PosixAppendFile(int fd, std::uint64_t size) : fd_(fd), size_(size) {}

  Status Append(std::string_view bytes) override {
    if (const int error = WriteAll(fd_.get(), bytes); error != 0) {
      // A short write (a full disk) may have left part of a line: cut it off,
      // so the file ends with whole records.
      [[maybe_unused]] const int cut = ftruncate(fd_.get(), static_cast<off_t>(size_));
      return Status::Failure(ErrorText(error));
    }
    size_ += bytes.size();
    return {};
  }

  Status Truncate(std::uint64_t size) override {
    if (ftruncate(fd_.get(), static_cast<off_t>(size)) != 0)
      return Status::Failure(ErrorText(errno));
    size_ = size;
    return {};
  }

  Status Sync() override {
    return fdatasync(fd_.get()) == 0 ? Status() : Status::Failure(ErrorText(errno));
  }

  std::uint64_t Size() const override { return size_; }

 private:
  FileDescriptor fd_;
  std::uint64_t size_;
};

class PosixFileLock : public FileLock {
 public:
  explicit PosixFileLock(int fd) : fd_(fd) {}  // closing the file releases the lock

 private:
  FileDescriptor fd_;
};

// Makes the folder's entries durable. Some file systems cannot sync a
// folder; what was done is in place either way, so that is no failure.
void SyncFolder(const std::string& folder) {
  const FileDescriptor folder_fd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder_fd.get() >= 0) fsync(folder_fd.get());
}

// The folder that holds `path`.
std::string ParentOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

// Renames of one folder's entries go through a descriptor of the folder: the
// system then finds each name in it directly, where a path would be looked
// up component by component on every call -- a round trip each on a
// network or FUSE medium that does not cache lookups.
struct RealFileSystem::FolderRenames {
  explicit FolderRenames(const std::u16string& path) : folder(path) {
    std::string bytes;
    if (ToSystemPath(path, bytes)) {
      folder_fd = open(bytes.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }
    if (folder_fd < 0) {
      // Paths from the working folder then; the calls report what is wrong.
      prefix = bytes.ends_with('/') ? bytes : bytes + '/';
    } else {
      calls.SetFolder(folder_fd);
    }
  }
  ~FolderRenames() {
    if (folder_fd >= 0) close(folder_fd);
  }
  FolderRenames(const FolderRenames&) = delete;
  FolderRenames& operator=(const FolderRenames&) = delete;

  // Puts the paths of the folder's entries `a` and `b` in from_bytes and
  // to_bytes; false when one cannot name an entry.
  bool SetPaths(std::u16string_view a, std::u16string_view b) {
    for (auto [name, path] : {std::pair{a, &from_bytes}, std::pair{b, &to_bytes}}) {
      path->assign(prefix);
      // A name that begins with "/" still names something below the folder.
      if (folder_fd >= 0 && name.starts_with(u'/')) path->assign("./");
      AppendNameBytes(name, *path);
    }
    return NamesAnEntry(from_bytes) && NamesAnEntry(to_bytes);
  }

  std::u16string folder;
  int folder_fd = -1;
  std::string prefix;  // before each name where there is no descriptor
  std::string from_bytes;
  std::string to_bytes;
  SystemRenameCalls calls;
  NoReplaceRenamer renamer{calls};
};

RealFileSystem::RealFileSystem() = default;
RealFileSystem::~RealFileSystem() = default;

std::unique_ptr<FileSystem> RealFileSystem::ForCommand() {
  return std::make_unique<RealFileSystem>();
}

RealFileSystem::FolderRenames& RealFileSystem::RenamesIn(const std::u16string& folder) {
  // Another folder may be on another medium, with other refusals to learn.
  if (!renames_ || renames_->folder != folder) renames_ = std::make_unique<FolderRenames>(folder);
  return *renames_;
}

namespace {

// A descriptor of `folder` to read its entries from, opened as opendir opens
// one; -1 with errno set when it cannot be. The listing and the check before
// a command both open a folder so, and the check refuses what the listing
// would.
int OpenFolderToList(const std::u16string& folder) {
  std::string path;
  if (!ToSystemPath(folder, path)) {
    errno = EINVAL;
    return -1;
  }
  return open(path.c_str(), O_RDONLY | O_NONBLOCK | O_DIRECTORY | O_CLOEXEC);
}

}  // namespace

// Read with getdents64 on a descriptor of the folder, as readdir does, but
// without opendir's fstat: one system call less for every folder of a tree.
Status RealFileSystem::VisitFolder(const std::u16string& folder, const EntryVisitor& take) {
  const FileDescriptor dir(OpenFolderToList(folder));
  if (dir.get() < 0) return Status::Failure(ErrorText(errno));
  std::vector<char> buffer(32 * 1024);  // as much as readdir asks for at a time
  std::u16string name;                  // reused for every entry
  while (true) {
    const ssize_t got = getdents64(dir.get(), buffer.data(), buffer.size());
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      return Status::Failure(ErrorText(errno));
    }
    for (ssize_t at = 0; at < got;) {
      const auto* entry = reinterpret_cast<const dirent64*>(buffer.data() + at);
      at += entry->d_reclen;
      if (entry->d_name[0] == '.') continue;
      EntryKind kind = EntryKind::File;
      if (!KindOf(dir.get(), *entry, kind)) continue;
      NameFromBytesInto(entry->d_name, name);
      take(name, kind);
    }
  }
  return {};
}

Status RealFileSystem::CanList(const std::u16string& folder) {
  const FileDescriptor dir(OpenFolderToList(folder));
  return dir.get() >= 0 ? Status() : Status::Failure(ErrorText(errno));
}

Status RealFileSystem::Rename(const std::u16string& from, const std::u16string& to) {
  SystemRenameCalls calls;
  NoReplaceRenamer renamer(calls);
  return RenameSystemPaths(renamer, NameToBytes(from), NameToBytes(to));
}

Status RealFileSystem::RenameInFolder(const std::u16string& folder, std::u16string_view from,
                                      std::u16string_view to) {
  FolderRenames& renames = RenamesIn(folder);
  if (!renames.SetPaths(from, to)) return Status::Failure(ErrorText(EINVAL));
  return RenameSystemPaths(renames.renamer, renames.from_bytes, renames.to_bytes);
}

Status RealFileSystem::DropExtraName(const std::u16string& folder, std::u16string_view extra,
                                     std::u16string_view kept) {
  FolderRenames& renames = RenamesIn(folder);
  if (!renames.SetPaths(extra, kept)) return Status::Failure(ErrorText(EINVAL));
  const int error = renames.renamer.DropExtraName(renames.from_bytes, renames.to_bytes);
  if (error == 0) return {};
  return Status::Failure(ErrorText(error),
                         error == EEXIST ? StatusCode::Exists : StatusCode::Failed);
}

NameRules RealFileSystem::FolderNameRules(const std::u16string& folder) {
  std::string path;
  if (!ToSystemPath(folder, path)) return {};
  return MediumNameRules(path);
}

bool RealFileSystem::Exists(const std::u16string& path) {
  std::string bytes;
  struct stat status {};
  return ToSystemPath(path, bytes) && lstat(bytes.c_str(), &status) == 0;
}

Status RealFileSystem::CreateFolderPath(const std::u16string& path) {
  std::string bytes;
  if (!ToSystemPath(path, bytes)) return Status::Failure(ErrorText(EINVAL));
  // Each parent in turn; one that exists already is fine, and whether the
  // whole path ends up a folder is checked at the end. A folder made here is
  // synced into its parent: a file synced in it is lost with it otherwise
  // when the power goes.
  auto make = [](const std::string& folder) {
    if (mkdir(folder.c_str(), 0700) == 0) SyncFolder(ParentOf(folder));
  };
  for (std::size_t slash = bytes.find('/', 1); slash != std::string::npos;
       slash = bytes.find('/', slash + 1)) {
    if (bytes[slash - 1] != '/') make(bytes.substr(0, slash));
  }
  make(bytes);
  struct stat status {};
  if (stat(bytes.c_str(), &status) != 0) return Status::Failure(ErrorText(errno));
  return S_ISDIR(status.st_mode) ? Status() : Status::Failure(ErrorText(ENOTDIR));
}

Result<std::string> RealFileSystem::ReadFile(const std::u16string& path, std::size_t max_bytes) {
  auto fail = [](int error) {
    return error == ENOENT ? Status::Failure({}, StatusCode::Missing)
                           : Status::Failure(ErrorText(error));
  };
  // Checked before the open, so that a device is never even opened, and
  // again on what was opened, in case the entry was swapped in between.
  auto refusal = [&](const struct stat& status) -> std::optional<Status> {
    if (S_ISDIR(status.st_mode)) return fail(EISDIR);
    if (!S_ISREG(status.st_mode)) return Status::Failure(NotRegularFileText());
    if (static_cast<std::uintmax_t>(status.st_size) > max_bytes) return fail(EFBIG);
    return std::nullopt;
  };
  std::string bytes;
  if (!ToSystemPath(path, bytes)) return fail(EINVAL);
  struct stat status {};
  if (stat(bytes.c_str(), &status) != 0) return fail(errno);
  if (auto refused = refusal(status)) return *refused;
  // Without O_NONBLOCK, opening a FIFO swapped in after the check would wait
  // for a writer forever.
  FileDescriptor fd(open(bytes.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (fd.get() < 0) return fail(errno);
  if (fstat(fd.get(), &status) != 0) return fail(errno);
  if (auto refused = refusal(status)) return *refused;
  if (const int flags = fcntl(fd.get(), F_GETFL); flags >= 0) {
    fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);
  }
  // Read straight into the result, sized by what fstat said and one byte
  // more, so that a file that kept its size ends after one read. The size may
  // have grown since, or be reported as 0 (/proc): the limit holds for what
  // is read, not for what fstat said, and one byte beyond it tells a file
  // that is too large.
  const std::size_t most = max_bytes < SIZE_MAX ? max_bytes + 1 : max_bytes;
  std::string content(std::min(static_cast<std::size_t>(status.st_size) + 1, most), '\0');
  std::size_t used = 0;
  while (true) {
    if (used == content.size()) {
      if (used == most) return fail(EFBIG);
      content.resize(std::min(most, used + std::max<std::size_t>(used, 65536)));
    }
    const ssize_t count = read(fd.get(), content.data() + used, content.size() - used);
    if (count == 0) break;
    if (count < 0) {
      if (errno == EINTR) continue;
      return fail(errno);
    }
    used += static_cast<std::size_t>(count);
  }
  if (used > max_bytes) return fail(EFBIG);
  content.resize(used);
  return content;
}

Status RealFileSystem::WriteFileAtomic(const std::u16string& path, std::string_view bytes) {
  std::string target;
  if (!ToSystemPath(path, target)) return Status::Failure(ErrorText(EINVAL));
  target = ResolveLink(target);
  const std::string folder = FolderOf(target);
  // Hidden, so a listing of the folder never shows it; the name is cut so
  // that it stays within the system's limit however long the target's is.
  const std::string name = target.substr(target.rfind('/') + 1);
  std::string temp_prefix = ".";
  temp_prefix.append(name, 0, 200).append(".").append(kTempMarker);
  std::string temp_path;
  FileDescriptor temp(CreateLockedTemp(folder + "/" + temp_prefix + "XXXXXX", temp_path));
  if (temp.get() < 0) return Status::Failure(ErrorText(errno));
  // Holds the lock past the close that ReplaceWith checks, up to the rename.
  const FileDescriptor lock(dup(temp.get()));
  if (const int error = ReplaceWith(temp, temp_path, target, bytes); error != 0) {
    unlink(temp_path.c_str());
    return Status::Failure(ErrorText(error));
  }
  // Makes the rename itself durable.
  SyncFolder(folder);
  RemoveLeftovers(folder, temp_prefix);
  return {};
}

Result<std::unique_ptr<AppendFile>> RealFileSystem::OpenForAppend(const std::u16string& path) {
  std::string bytes;
  if (!ToSystemPath(path, bytes)) return Status::Failure(ErrorText(EINVAL));
  // O_NONBLOCK: a FIFO put in the file's place must not hang the program.
  FileDescriptor fd(open(bytes.c_str(), O_WRONLY | O_APPEND | O_NONBLOCK | O_CLOEXEC));
  struct stat status {};
  if (fd.get() < 0 || fstat(fd.get(), &status) != 0) return Status::Failure(ErrorText(errno));
  if (!S_ISREG(status.st_mode)) return Status::Failure(NotRegularFileText());
  auto file =
      std::make_unique<PosixAppendFile>(fd.get(), static_cast<std::uint64_t>(status.st_size));
  fd.Release();
  return file;
}

Result<std::unique_ptr<FileLock>> RealFileSystem::LockExclusive(const std::u16string& path,
                                                                std::chrono::milliseconds wait) {
  std::string bytes;
  if (!ToSystemPath(path, bytes)) return Status::Failure(ErrorText(EINVAL));
  FileDescriptor fd(
      open(bytes.c_str(), O_RDWR | O_CREAT | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (fd.get() < 0) return Status::Failure(ErrorText(errno));
  // Polled rather than blocking, so that a holder that never lets go costs the
  // caller `wait` and a message, not a hung window.
  const auto deadline = std::chrono::steady_clock::now() + wait;
  while (flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return Status::Failure(ErrorText(errno));
    if (std::chrono::steady_clock::now() >= deadline) return Status::Failure({}, StatusCode::Busy);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  auto lock = std::make_unique<PosixFileLock>(fd.get());
  fd.Release();
  return lock;
}

}  // namespace glyphwash
