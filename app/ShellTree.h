#pragma once

#include <QFile>
#include <QIcon>
#include <QSocketNotifier>
#include <QTimer>
#include <QTreeWidget>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/user_media.h"
#include "util/LayoutStore.h"

namespace glyphwash {

// The folder tree `tvShell`: folders only, read from the file system when a
// node is first expanded and never watched afterwards. The root is the
// desktop node; under it come the desktop's sub-folders, "Home", the
// virtual "Computer" node with its child "File System" (/), and a node for
// each stick and share the user has mounted.
class ShellTree : public QTreeWidget, public FolderTreeState {
  Q_OBJECT

 public:
  // The identifier the virtual computer node reports as its path.
  static const std::u16string kComputerPath;

  // Where the desktop node's sub-folders come from: the tree reads them at
  // once, or the window's first listing of the desktop brings them
  // (TakeListedFolders), so that a start on the desktop reads it once. Home
  // and Computer are there at once either way.
  enum class DesktopFolders { Read, FromListing };

  // Where the user's sticks and shares come from: `read` gives them as they
  // are mounted now, and a priority event on the file `changes`
  // (/proc/self/mountinfo) says that the mounts changed. Either may be left
  // empty: no media nodes, or no watch (F5 reads them again).
  struct MediaSource {
    std::function<std::vector<MediumFolder>()> read;
    std::u16string changes;
  };

  ShellTree(FileSystem& fs, std::u16string desktop, std::u16string home, QWidget* parent = nullptr,
            DesktopFolders desktop_folders = DesktopFolders::Read, MediaSource media = {});

  // The selected node's path; empty when nothing is selected.
  std::u16string Path() const;

  // Selects the node of the folder, expanding the way to it. False, and the
  // selection unchanged, when the folder is not in the tree (missing, or
  // under a hidden folder).
  bool SetPath(const std::u16string& path);

  // Reads the selected node's sub-folders from the file system again.
  void RefreshSelected();
  // Reads the mounted media again: a new stick gets its node, a gone one's
  // node goes, and a selection inside it moves to the desktop node. Nodes
  // that stay keep what was read and opened below them.
  void RefreshMedia();
  // The sub-folders of the folder `path` as its listing read them; null when
  // the listing ended before it read them all. The node of that folder takes
  // them, as RefreshSelected reads them, when it was read before or is the
  // desktop waiting for its first ones; a desktop still waiting after a
  // listing that ended early reads them itself.
  void TakeListedFolders(const std::u16string& path, const std::vector<std::u16string>* names);
  // The desktop's sub-folders, read now unless a listing brought them.
  void EnsureDesktopRead() { EnsurePopulated(desktop_); }
  // Forgets a selection change not yet reported: its folder was listed
  // already.
  void DropPendingChange() { change_delay_.stop(); }

  std::u16string FolderPath() const override { return Path(); }
  void SetFolderPath(const std::u16string& path) override { SetPath(path); }

 signals:
  // Raised 7 ms after the last selection change.
  void Changed();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  // The selection looks the same with and without the focus, so the current
  // row gets a frame while the tree has it.
  void drawRow(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

 private:
  // FileSystem is Linux's "/" or a Windows drive; KnownFolder one of the
  // folders Windows shows beside its drives.
  enum class NodeKind { Desktop, Home, Computer, FileSystem, Folder, Medium, Share, KnownFolder };

  QTreeWidgetItem* AddNode(QTreeWidgetItem* parent, const QString& label,
                           const std::u16string& path, NodeKind kind);
  QTreeWidgetItem* NewNode(const QString& label, const std::u16string& path, NodeKind kind);
  const QIcon& IconOf(NodeKind kind);
  void Populate(QTreeWidgetItem* item);
  // The names of the folder's sub-folders, unsorted; none when it cannot be
  // read whole.
  std::vector<QString> SubFolderNames(const std::u16string& path);
  // Puts `names` in place of the node's sub-folder nodes; the desktop keeps
  // its Home and Computer nodes after them, as they are.
  void SetFolders(QTreeWidgetItem* item, std::vector<QString> names);
  // The same for a node that was read before: sub-folders that were open
  // stay open, read afresh.
  void Refill(QTreeWidgetItem* item, std::vector<QString> names);
  QTreeWidgetItem* NodeOf(const std::u16string& path);
  void EnsurePopulated(QTreeWidgetItem* item);
  QTreeWidgetItem* ChildOfKind(QTreeWidgetItem* parent, NodeKind kind);
  QTreeWidgetItem* StartOfWay(const std::u16string& path);
  std::vector<QTreeWidgetItem*> MediaNodes() const;
  // Opens the watch on the mount table, when there is one to watch.
  void WatchMounts(const std::u16string& changes);

  FileSystem& fs_;
  std::u16string home_;
  QTreeWidgetItem* desktop_ = nullptr;
  QTimer change_delay_;
  // By NodeKind, each made once: the style makes a new icon at every call,
  // decoding its images, which a folder of a thousand sub-folders felt.
  std::array<QIcon, 8> icons_;
  std::function<std::vector<MediumFolder>()> read_media_;
  QFile mount_table_;
  std::unique_ptr<QSocketNotifier> mounts_changed_;
};

}  // namespace glyphwash
