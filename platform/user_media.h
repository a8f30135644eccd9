#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"

namespace glyphwash {

// Whose media the folder tree shows: mount points are matched against the
// user's name (/media/NAME/...), id (FUSE's user_id=, /run/user/ID) and home.
struct MountUser {
  std::string name;
  unsigned uid = 0;
  std::string home;  // bytes, without a trailing "/"
};

// A mount of the user's removable medium or network share.
struct MediumMount {
  std::string mount_point;  // bytes, mountinfo's escapes decoded
  bool network = false;
  // The gvfs folder: not a medium itself, its entries are the user's shares.
  bool holds_shares = false;

  friend bool operator==(const MediumMount&, const MediumMount&) = default;
};

// The user's media in the text of /proc/self/mountinfo, in the table's order:
// mount points below /media/NAME/ and /run/media/NAME/, the user's gvfs
// folder, and FUSE mounts of the user's below the home folder or
// /run/user/ID. A mount point mounted over is taken once, as its last mount;
// one inside another shown is reached through that one and left out.
std::vector<MediumMount> UserMediaInMountInfo(std::string_view mountinfo, const MountUser& user);

// A medium as the folder tree shows it.
struct MediumFolder {
  std::u16string path;
  bool network = false;

  friend bool operator==(const MediumFolder&, const MediumFolder&) = default;
};

// The process's mount table (/proc/self/mountinfo); empty where the system
// has none.
extern const std::u16string_view kMountTable;

// The running process's user, for UserMediaInMountInfo.
MountUser CurrentMountUser(const std::u16string& home);

// The user's media now: the mount table read through `fs` from `mountinfo`
// (kMountTable), and the gvfs folder's shares listed. None when the
// table cannot be read.
std::vector<MediumFolder> ReadUserMedia(FileSystem& fs, const MountUser& user,
                                        const std::u16string& mountinfo);

}  // namespace glyphwash
