#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>

#include "platform/path_syntax.h"
#include "platform/shell_places.h"
#include "platform/win32/win32_text.h"

namespace glyphwash {
namespace {

bool FolderExists(const std::u16string& path) {
  const DWORD attributes = GetFileAttributesW(win32::Wide(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// "C:\Users\ann": a drive, a backslash, no delimiter at the end.
void ExpectWindowsFolder(const std::u16string& path) {
  ASSERT_GT(path.size(), 3u);
  EXPECT_EQ(path.substr(1, 2), u":\\");
  EXPECT_EQ(path.find(u'/'), std::u16string::npos);
  EXPECT_NE(path.back(), u'\\');
  EXPECT_TRUE(FolderExists(path));
}

TEST(Win32ShellPlacesTest, TheDesktopAndProfileAreTheShellsFolders) {
  const std::u16string desktop = ShellDesktopFolder();
  const std::u16string profile = ShellProfileFolder();
  ExpectWindowsFolder(desktop);
  ExpectWindowsFolder(profile);
  EXPECT_TRUE(IsWithinFolder(desktop, profile));
}

TEST(Win32ShellPlacesTest, TheComputerHoldsTheKnownFoldersThenTheDrives) {
  EXPECT_EQ(ComputerLabel(), u"This PC");
  const std::vector<ShellPlace> places = ComputerPlaces();
  const auto first_drive = std::find_if(places.begin(), places.end(), [](const ShellPlace& place) {
    return place.kind == PlaceKind::Drive;
  });
  std::vector<std::u16string> known;
  for (auto place = places.begin(); place != first_drive; ++place) {
    EXPECT_EQ(place->kind, PlaceKind::KnownFolder);
    ExpectWindowsFolder(place->path);
    known.push_back(place->label);
  }
  EXPECT_EQ(known,
            (std::vector<std::u16string>{u"Documents", u"Music", u"Pictures", u"Downloads"}));

  const auto c = std::find_if(first_drive, places.end(),
                              [](const ShellPlace& place) { return place.path == u"C:\\"; });
  ASSERT_NE(c, places.end()) << "no C: drive";
  EXPECT_TRUE(c->label.ends_with(u" (C:)"));
  EXPECT_GT(c->label.size(), 5u);
  for (auto place = first_drive; place != places.end(); ++place) {
    EXPECT_EQ(place->kind, PlaceKind::Drive);
    ASSERT_EQ(place->path.size(), 3u);
    EXPECT_EQ(place->path.substr(1), u":\\");
    EXPECT_TRUE(place->label.ends_with(std::u16string(u" (") + place->path[0] + u":)"));
  }
}

TEST(Win32ShellPlacesTest, ADriveWithoutAVolumeLabelIsNamedByItsType) {
  EXPECT_EQ(DriveLabel(u"System", u'C', u"Local Disk"), u"System (C:)");
  EXPECT_EQ(DriveLabel(u"", u'E', u"Removable Disk"), u"Removable Disk (E:)");
}

}  // namespace
}  // namespace glyphwash
