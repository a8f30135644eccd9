#include "platform/medium_rules.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <memory>
#include <sstream>

#include "platform/posix_handles.h"

namespace glyphwash {

namespace {

// statfs's f_type of the media that keep names as Windows does.
constexpr long kMsdosMagic = 0x4d44;
constexpr long kExfatMagic = 0x2011BAB0;
constexpr long kNtfsMagic = 0x5346544e;
constexpr long kNtfs3Magic = 0x7366746e;
constexpr long kSmbMagic = 0x517B;
constexpr long kCifsMagic = static_cast<long>(0xFF534D42);
constexpr long kSmb2Magic = static_cast<long>(0xFE534D42);
constexpr long kFuseMagic = 0x65735546;

// The block device behind a FUSE mount of the folder's device ("fuseblk":
// exFAT and NTFS drivers), from the mount table; empty for any other.
std::string FuseBlockDevice(dev_t device) {
  std::ifstream mounts("/proc/self/mountinfo");
  const std::string wanted = std::to_string(major(device)) + ":" + std::to_string(minor(device));
  std::string line;
  while (std::getline(mounts, line)) {
    std::istringstream fields(line);
    std::string id, parent, numbers;
    fields >> id >> parent >> numbers;
    if (numbers != wanted) continue;
    std::string field;
    while (fields >> field && field != "-") {
    }
    std::string type, source;
    fields >> type >> source;
    if (type == "fuseblk" && source.starts_with("/dev/")) return source;
  }
  return {};
}

MediumFamily FamilyOfFuseDevice(dev_t device) {
  const std::string source = FuseBlockDevice(device);
  if (source.empty()) return MediumFamily::Posix;
  // Readable by root or the disk group; anyone else learns the case rule
  // from the probe alone.
  const int fd = open(source.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return MediumFamily::Posix;
  char sector[512];
  const ssize_t count = pread(fd, sector, sizeof sector, 0);
  close(fd);
  if (count != static_cast<ssize_t>(sizeof sector)) return MediumFamily::Posix;
  return FamilyOfBootSector(std::string_view(sector, sizeof sector));
}

char SwapAsciiCase(char c) {
  if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
  if (c >= 'A' && c <= 'Z') return static_cast<char>(c - 'A' + 'a');
  return c;
}

// Whether the folder's medium ignores letter case, tried on its first entry
// with an ASCII letter; false where no entry can tell.
bool IgnoresCase(const std::string& folder) {
  std::unique_ptr<DIR, DirCloser> dir(opendir(folder.c_str()));
  if (!dir) return false;
  const int dir_fd = dirfd(dir.get());
  std::string other_spelling;
  while (const dirent* entry = readdir(dir.get())) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    other_spelling = name;
    for (char& c : other_spelling) {
      if (SwapAsciiCase(c) != c) {
        c = SwapAsciiCase(c);
        break;
      }
    }
    if (other_spelling != name) break;
    other_spelling.clear();
  }
  struct stat status {};
  if (other_spelling.empty() ||
      fstatat(dir_fd, other_spelling.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
    return false;
  }
  // Found: the entry itself under another spelling, unless the folder holds
  // a second entry spelled just so.
  rewinddir(dir.get());
  while (const dirent* entry = readdir(dir.get())) {
    if (other_spelling == entry->d_name) return false;
  }
  return true;
}

}  // namespace

MediumFamily FamilyOfStatfsType(long type) {
  switch (type) {
    case kMsdosMagic:
    case kExfatMagic:
    case kSmbMagic:
    case kCifsMagic:
    case kSmb2Magic:
      return MediumFamily::Windows;
    case kNtfsMagic:
    case kNtfs3Magic:
      // Linux's NTFS drivers keep letter case apart by default.
      return MediumFamily::WindowsCaseSensitive;
    default:
      return MediumFamily::Posix;
  }
}

MediumFamily FamilyOfBootSector(std::string_view sector) {
  if (sector.size() < 90) return MediumFamily::Posix;
  if (sector.substr(3, 8) == "EXFAT   ") return MediumFamily::Windows;
  if (sector.substr(3, 8) == "NTFS    ") return MediumFamily::WindowsCaseSensitive;
  if (sector.substr(54, 5) == "FAT12" || sector.substr(54, 5) == "FAT16" ||
      sector.substr(82, 5) == "FAT32") {
    return MediumFamily::Windows;
  }
  return MediumFamily::Posix;
}

NameRules MediumNameRules(const std::string& folder) {
  NameRules rules;
  struct statfs medium {};
  struct stat status {};
  MediumFamily family = MediumFamily::Posix;
  if (statfs(folder.c_str(), &medium) == 0) {
    if (medium.f_namelen > 0) rules.max_length = static_cast<std::size_t>(medium.f_namelen);
    family = FamilyOfStatfsType(static_cast<long>(medium.f_type));
    if (static_cast<long>(medium.f_type) == kFuseMagic && stat(folder.c_str(), &status) == 0) {
      family = FamilyOfFuseDevice(status.st_dev);
    }
  }
  if (family != MediumFamily::Posix) {
    rules.windows_names = true;
    rules.length_unit = NameRules::LengthUnit::Utf16Units;
    rules.max_length = 255;
  }
  if (family == MediumFamily::Windows || IgnoresCase(folder)) {
    rules.comparison = NameComparison::CaseInsensitive;
  }
  return rules;
}

}  // namespace glyphwash
