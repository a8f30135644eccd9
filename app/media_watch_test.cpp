#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QTest>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/ShellTree.h"
#include "platform/name_codec.h"
#include "platform/real_file_system.h"
#include "platform/user_media.h"
#include "tests/support/temp_folder.h"
#include "tests/support/ui_helpers.h"

// The tree's watch on the mount table, on real mounts: in a mount namespace
// of the test's own, a tmpfs over /media stands for udisks' folder, and a
// stick is a tmpfs mounted in it. Nothing outside the test sees them, and
// they go with the process.

namespace glyphwash {

namespace {

using testing::ChildTexts;
using testing::kSafetyNetMs;

constexpr char kUser[] = "tester";
constexpr char kStick[] = "/media/tester/MY STICK";

// Before the program has threads: the namespace is the calling thread's.
bool PrivateMedia(std::string& why) {
  if (unshare(CLONE_NEWNS) != 0) {
    why = std::string("no mount namespace of its own (unshare: ") + std::strerror(errno) + ")";
    return false;
  }
  struct stat media {};
  if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
      stat("/media", &media) != 0 || !S_ISDIR(media.st_mode) ||
      mount("tmpfs", "/media", "tmpfs", 0, "size=1m,mode=755") != 0) {
    why = std::string("no tmpfs over /media: ") + std::strerror(errno);
    return false;
  }
  return mkdir("/media/tester", 0755) == 0 && mkdir(kStick, 0755) == 0;
}

}  // namespace

class MediaWatchTest : public QObject {
  Q_OBJECT

 private slots:
  void aStickPluggedInAndPulledOutShowsAtOnce() {
    testing::TempFolder root;
    root.MakeFolder("desktop");
    root.MakeFolder("home");
    RealFileSystem fs;
    const MountUser user{kUser, static_cast<unsigned>(getuid()), root.PathOf("home")};
    int reads = 0;
    ShellTree tree(fs, NameFromBytes(root.PathOf("desktop")), NameFromBytes(root.PathOf("home")),
                   nullptr, ShellTree::DesktopFolders::Read,
                   {[&] {
                      ++reads;
                      return ReadUserMedia(fs, user, std::u16string(kMountTable));
                    },
                    std::u16string(kMountTable)});
    QTreeWidgetItem* desktop = tree.topLevelItem(0);
    QCOMPARE(ChildTexts(desktop), QStringList({"Home", "Computer"}));
    QCOMPARE(reads, 1);

    QVERIFY2(mount("tmpfs", kStick, "tmpfs", 0, "size=1m") == 0, std::strerror(errno));
    QTRY_COMPARE_WITH_TIMEOUT(ChildTexts(desktop), QStringList({"Home", "Computer", "MY STICK"}),
                              kSafetyNetMs);
    QVERIFY(tree.SetPath(u"/media/tester/MY STICK"));
    QCOMPARE(tree.currentItem()->parent(), desktop);

    QVERIFY2(umount(kStick) == 0, std::strerror(errno));
    QTRY_COMPARE_WITH_TIMEOUT(ChildTexts(desktop), QStringList({"Home", "Computer"}), kSafetyNetMs);
    QCOMPARE(tree.currentItem(), desktop);
  }
};

}  // namespace glyphwash

int main(int argc, char** argv) {
  std::string why;
  if (!glyphwash::PrivateMedia(why)) {
    std::printf("skipped: %s\n", why.c_str());
    return 77;  // ctest's skip (SKIP_RETURN_CODE)
  }
  QApplication app(argc, argv);
  glyphwash::MediaWatchTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "media_watch_test.moc"
