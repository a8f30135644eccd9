#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace glyphwash {

// What the folder tree's computer node holds, as the host's shell shows it.
// The system's half is in shell_places_posix.cpp or win32/shell_places_win32.cpp.
enum class PlaceKind { Drive, KnownFolder };

struct ShellPlace {
  std::u16string label;
  std::u16string path;  // in the tree's form: "/", "C:\", "C:\Users\ann\Music"
  PlaceKind kind = PlaceKind::Drive;

  friend bool operator==(const ShellPlace&, const ShellPlace&) = default;
};

// The computer node's label: "Computer" on Linux, "This PC" on Windows.
std::u16string ComputerLabel();

// The computer node's children, in order. Linux: "File System" (/).
// Windows: Documents, Music, Pictures and Downloads where the shell knows
// them, then each drive, labelled "LABEL (C:)" with its root as path.
std::vector<ShellPlace> ComputerPlaces();

#if defined(_WIN32)
// The shell's desktop and the user's profile folder (the tree's Home);
// empty when the shell knows none.
std::u16string ShellDesktopFolder();
std::u16string ShellProfileFolder();

// A drive's label as the shell writes it: "System (C:)", or "Local Disk
// (C:)" style text when the volume has no label.
std::u16string DriveLabel(std::u16string_view volume_label, char16_t letter,
                          std::u16string_view fallback);
#endif

}  // namespace glyphwash
