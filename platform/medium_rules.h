#pragma once

#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace glyphwash {

// The file system types that hold names as Windows does (FAT, exFAT, NTFS,
// SMB and CIFS shares), by statfs's f_type, and by the boot sector of a
// block device a FUSE driver serves (exFAT, NTFS and FAT through FUSE).
enum class MediumFamily { Posix, Windows, WindowsCaseSensitive };
MediumFamily FamilyOfStatfsType(long type);
MediumFamily FamilyOfBootSector(std::string_view sector);

// The rules of the medium that holds the folder (a path as bytes): its
// family by the hints above, and whether it ignores letter case found out on
// the folder itself -- an entry's name with one letter's case changed finds
// the entry, and no entry is spelled that way.
NameRules MediumNameRules(const std::string& folder);

}  // namespace glyphwash
