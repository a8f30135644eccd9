#include "tests/support/temp_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "platform/name_codec.h"

namespace glyphwash::testing {

namespace {

[[noreturn]] void ThrowSystemError(const std::string& what, const std::string& path) {
  throw std::runtime_error(what + " \"" + path + "\": " + std::strerror(errno));
}

// nftw passes no user data; each walk only touches these while it runs.
bool unreadable_folder_met = false;

// Gives the owner full access to every folder, so that a test which took it
// away still lets us read and empty the folder.
int OpenUp(const char* path, const struct stat*, int type, struct FTW*) {
  if (type == FTW_D || type == FTW_DNR) chmod(path, 0700);
  if (type == FTW_DNR) unreadable_folder_met = true;
  return 0;
}

int RemoveEntry(const char* path, const struct stat*, int type, struct FTW*) {
  if (type == FTW_DP) {
    rmdir(path);
  } else {
    unlink(path);
  }
  return 0;
}

void RemoveTree(const std::string& path) {
  // A folder that could not be read is opened up in one walk and entered in
  // the next.
  for (int walk = 0; walk < 64; ++walk) {
    unreadable_folder_met = false;
    nftw(path.c_str(), OpenUp, 16, FTW_PHYS);
    if (!unreadable_folder_met) break;
  }
  nftw(path.c_str(), RemoveEntry, 16, FTW_PHYS | FTW_DEPTH);
}

}  // namespace

TempFolder::TempFolder() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/glyphwash-test-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) ThrowSystemError("Cannot create folder", pattern);
  path_ = pattern;
}

TempFolder::~TempFolder() { RemoveTree(path_); }

std::u16string TempFolder::Path16() const { return NameFromBytes(path_); }

void TempFolder::WriteFile(std::string_view name, std::string_view content) const {
  const std::string path = PathOf(name);
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (!file) ThrowSystemError("Cannot create file", path);
  file.write(content.data(), static_cast<std::streamsize>(content.size()));
  if (!file.flush()) ThrowSystemError("Cannot write file", path);
}

void TempFolder::MakeFolder(std::string_view name) const {
  const std::string path = PathOf(name);
  if (mkdir(path.c_str(), 0755) != 0) ThrowSystemError("Cannot create folder", path);
}

void TempFolder::MakeFifo(std::string_view name) const {
  const std::string path = PathOf(name);
  if (mkfifo(path.c_str(), 0600) != 0) ThrowSystemError("Cannot create FIFO", path);
}

void TempFolder::MakeLink(std::string_view name, std::string_view target) const {
  const std::string path = PathOf(name);
  if (symlink(std::string(target).c_str(), path.c_str()) != 0) {
    ThrowSystemError("Cannot create link", path);
  }
}

void TempFolder::MakeSparseFile(std::string_view name, std::size_t size) const {
  const std::string path = PathOf(name);
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) ThrowSystemError("Cannot create file", path);
  const bool sized = ftruncate(fd, static_cast<off_t>(size)) == 0;
  close(fd);
  if (!sized) ThrowSystemError("Cannot size file", path);
}

bool TempFolder::Exists(std::string_view name) const {
  struct stat status {};
  return lstat(PathOf(name).c_str(), &status) == 0;
}

std::string TempFolder::ReadFile(std::string_view name) const {
  const std::string path = PathOf(name);
  std::ifstream file(path, std::ios::binary);
  if (!file) ThrowSystemError("Cannot open file", path);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::vector<std::string> TempFolder::Names() const {
  std::vector<std::string> names;
  DIR* dir = opendir(path_.c_str());
  if (dir == nullptr) ThrowSystemError("Cannot list folder", path_);
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

std::map<std::string, std::string> TreeSnapshot(const std::string& root) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> entries;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
    const std::string path = entry.path().native().substr(root.size());
    if (entry.is_symlink()) {
      entries[path] = "link " + fs::read_symlink(entry.path()).native();
    } else if (entry.is_directory()) {
      entries[path] = "folder";
    } else {
      std::ifstream in(entry.path(), std::ios::binary);
      entries[path] = "file " + std::string(std::istreambuf_iterator<char>(in), {});
    }
  }
  return entries;
}

}  // namespace glyphwash::testing
