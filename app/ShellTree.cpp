#include "app/ShellTree.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QTreeWidgetItemIterator>
#include <algorithm>
#include <set>
#include <vector>

#include "platform/folder_path.h"
#include "platform/name_compare.h"
#include "platform/path_syntax.h"
#include "platform/shell_places.h"
#include "util/InterfaceFont.h"
#include "util/NameOrder.h"
#include "util/QtTranslation.h"
#include "util/encoded_name.h"

namespace glyphwash {

namespace {

constexpr int kPathRole = Qt::UserRole;
constexpr int kKindRole = Qt::UserRole + 1;
constexpr int kPopulatedRole = Qt::UserRole + 2;

std::u16string PathOf(const QTreeWidgetItem* item) {
  return item->data(0, kPathRole).toString().toStdU16String();
}

// The label of the Home node: Windows shows the profile folder by its name.
QString HomeLabel([[maybe_unused]] const std::u16string& home) {
#if defined(_WIN32)
  if (const std::u16string name = FileNameOf(home); !name.empty()) {
    return QString::fromStdU16String(name);
  }
#endif
  // TRANSLATORS: a node of the folder tree: the user's home folder.
  return QTr("Home");
}

}  // namespace

const std::u16string ShellTree::kComputerPath = u"computer:///";

ShellTree::ShellTree(FileSystem& fs, std::u16string desktop, std::u16string home, QWidget* parent,
                     DesktopFolders desktop_folders, MediaSource media)
    : QTreeWidget(parent),
      fs_(fs),
      home_(WithoutTrailingDelimiter(std::move(home))),
      read_media_(std::move(media.read)) {
  UseInterfaceFont(this, "Microsoft Sans Serif");
  setHeaderHidden(true);
  setColumnCount(1);
  // What a screen reader says of the tree and of its hidden header.
  // TRANSLATORS: the folder tree's hidden column title, for screen readers.
  setHeaderLabel(QTr("Folder"));
  // TRANSLATORS: the folder tree's name for screen readers.
  setAccessibleName(QTr("Folders"));
  // TRANSLATORS: the folder tree's description for screen readers.
  setAccessibleDescription(QTr("The folder selected here is listed in the renames on the right"));
  setIndentation(19);
  setRootIsDecorated(false);  // no expand button beside the desktop node
  setUniformRowHeights(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setIconSize(QSize(16, 16));
  header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  header()->setStretchLastSection(false);

  // The selection stays as visible when the tree loses the focus.
  QPalette colours = palette();
  for (QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText}) {
    colours.setColor(QPalette::Inactive, role, colours.color(QPalette::Active, role));
  }
  setPalette(colours);

  // TRANSLATORS: the folder tree's root node: the desktop folder.
  desktop_ = AddNode(nullptr, QTr("Desktop"), WithoutTrailingDelimiter(desktop), NodeKind::Desktop);
  AddNode(desktop_, HomeLabel(home_), home_, NodeKind::Home);
  AddNode(desktop_, QString::fromStdU16String(ComputerLabel()), kComputerPath, NodeKind::Computer);
  if (desktop_folders == DesktopFolders::Read) Populate(desktop_);
  RefreshMedia();
  desktop_->setExpanded(true);
  setCurrentItem(desktop_);
  WatchMounts(media.changes);

  connect(this, &QTreeWidget::itemExpanded, this, &ShellTree::EnsurePopulated);
  change_delay_.setSingleShot(true);
  change_delay_.setInterval(7);
  connect(&change_delay_, &QTimer::timeout, this, &ShellTree::Changed);
  // Connected after the desktop node is selected: creating the tree is not a change.
  connect(this, &QTreeWidget::itemSelectionChanged, &change_delay_, qOverload<>(&QTimer::start));
}

QTreeWidgetItem* ShellTree::AddNode(QTreeWidgetItem* parent, const QString& label,
                                    const std::u16string& path, NodeKind kind) {
  QTreeWidgetItem* item = NewNode(label, path, kind);
  if (parent) {
    parent->addChild(item);
  } else {
    addTopLevelItem(item);
  }
  return item;
}

QTreeWidgetItem* ShellTree::NewNode(const QString& label, const std::u16string& path,
                                    NodeKind kind) {
  auto* item = new QTreeWidgetItem;
  item->setText(0, label);
  item->setData(0, kPathRole, QString::fromStdU16String(path));
  item->setData(0, kKindRole, static_cast<int>(kind));
  item->setData(0, kPopulatedRole, false);
  // Until it is read, a node offers to expand; it drops the offer when it
  // turns out to have no sub-folders.
  item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
  item->setIcon(0, IconOf(kind));
  return item;
}

const QIcon& ShellTree::IconOf(NodeKind kind) {
  QIcon& made = icons_[static_cast<std::size_t>(kind)];
  if (!made.isNull()) return made;
  QStyle::StandardPixmap icon = QStyle::SP_DirIcon;
  switch (kind) {
    case NodeKind::Desktop:
      icon = QStyle::SP_DesktopIcon;
      break;
    case NodeKind::Home:
      icon = QStyle::SP_DirHomeIcon;
      break;
    case NodeKind::Computer:
      icon = QStyle::SP_ComputerIcon;
      break;
    case NodeKind::FileSystem:
    case NodeKind::Medium:
      icon = QStyle::SP_DriveHDIcon;
      break;
    case NodeKind::Share:
      icon = QStyle::SP_DriveNetIcon;
      break;
    case NodeKind::Folder:
    case NodeKind::KnownFolder:
      break;
  }
  made = style()->standardIcon(icon);
  return made;
}

void ShellTree::Populate(QTreeWidgetItem* item) {
  if (static_cast<NodeKind>(item->data(0, kKindRole).toInt()) == NodeKind::Computer) {
    qDeleteAll(item->takeChildren());
    for (const ShellPlace& place : ComputerPlaces()) {
      AddNode(item, QString::fromStdU16String(place.label), place.path,
              place.kind == PlaceKind::Drive ? NodeKind::FileSystem : NodeKind::KnownFolder);
    }
    item->setData(0, kPopulatedRole, true);
    item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
    return;
  }
  SetFolders(item, SubFolderNames(PathOf(item)));
}

std::vector<QString> ShellTree::SubFolderNames(const std::u16string& path) {
  // Only the sub-folders are kept: a folder of a million files costs no
  // list of its entries.
  std::vector<QString> names;
  const Status listed = fs_.VisitFolder(path, [&names](std::u16string_view name, EntryKind kind) {
    if (kind == EntryKind::Folder) names.push_back(QStringView(name).toString());
  });
  if (!listed.ok()) names.clear();  // half a folder's sub-folders would mislead
  return names;
}

void ShellTree::SetFolders(QTreeWidgetItem* item, std::vector<QString> names) {
  const auto is_folder = [](const QTreeWidgetItem* child) {
    return child->data(0, kKindRole).toInt() == static_cast<int>(NodeKind::Folder);
  };
  // Sub-folder nodes come first; only the desktop has others after them.
  if (item == desktop_) {
    while (item->childCount() > 0 && is_folder(item->child(0))) delete item->takeChild(0);
  } else {
    qDeleteAll(item->takeChildren());
  }
  std::sort(names.begin(), names.end(), NameLess);
  const std::u16string path = PathOf(item);
  QList<QTreeWidgetItem*> nodes;
  nodes.reserve(static_cast<qsizetype>(names.size()));
  for (const QString& name : names) {
    nodes.push_back(NewNode(name, JoinPath(path, name.toStdU16String()), NodeKind::Folder));
  }
  item->insertChildren(0, nodes);
  item->setData(0, kPopulatedRole, true);
  item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

void ShellTree::EnsurePopulated(QTreeWidgetItem* item) {
  if (!item->data(0, kPopulatedRole).toBool()) Populate(item);
}

std::u16string ShellTree::Path() const {
  const QList<QTreeWidgetItem*> selected = selectedItems();
  return selected.isEmpty() ? std::u16string() : PathOf(selected.first());
}

QTreeWidgetItem* ShellTree::ChildOfKind(QTreeWidgetItem* parent, NodeKind kind) {
  // The desktop's Home and Computer are there before its folders are read.
  if (parent != desktop_) EnsurePopulated(parent);
  for (int i = 0; i < parent->childCount(); ++i) {
    QTreeWidgetItem* child = parent->child(i);
    if (child->data(0, kKindRole).toInt() == static_cast<int>(kind)) return child;
  }
  return nullptr;
}

// The node a folder's path is found from: whichever of the desktop, Home,
// the computer's drives and folders, and the media holds it most closely.
QTreeWidgetItem* ShellTree::StartOfWay(const std::u16string& path) {
  QTreeWidgetItem* computer = ChildOfKind(desktop_, NodeKind::Computer);
  QTreeWidgetItem* best = nullptr;
  std::vector<QTreeWidgetItem*> roots = MediaNodes();
  roots.insert(roots.begin(), {desktop_, ChildOfKind(desktop_, NodeKind::Home)});
  if (computer) {
    EnsurePopulated(computer);
    for (int i = 0; i < computer->childCount(); ++i) roots.push_back(computer->child(i));
  }
  for (QTreeWidgetItem* root : roots) {
    if (root && IsWithinFolder(path, PathOf(root), kHostNameComparison) &&
        (!best || PathOf(root).size() > PathOf(best).size())) {
      best = root;
    }
  }
  return best;
}

bool ShellTree::SetPath(const std::u16string& path) {
  QTreeWidgetItem* node = nullptr;
  if (path == kComputerPath) {
    node = ChildOfKind(desktop_, NodeKind::Computer);
  } else {
    const std::u16string target = WithoutTrailingDelimiter(path);
    node = StartOfWay(target);
    if (!node) return false;
    for (const std::u16string_view part :
         PathNames(std::u16string_view(target).substr(PathOf(node).size()))) {
      EnsurePopulated(node);
      QTreeWidgetItem* next = nullptr;
      for (int i = 0; i < node->childCount() && !next; ++i) {
        QTreeWidgetItem* child = node->child(i);
        if (child->data(0, kKindRole).toInt() == static_cast<int>(NodeKind::Folder) &&
            NamesEqual(child->text(0).toStdU16String(), part, kHostNameComparison)) {
          next = child;
        }
      }
      if (!next) return false;
      node = next;
    }
  }
  if (!node) return false;
  for (QTreeWidgetItem* above = node->parent(); above; above = above->parent()) {
    above->setExpanded(true);
  }
  setCurrentItem(node);
  scrollToItem(node);
  return true;
}

void ShellTree::RefreshSelected() {
  const QList<QTreeWidgetItem*> selected = selectedItems();
  if (selected.isEmpty()) return;
  QTreeWidgetItem* item = selected.first();
  if (!item->data(0, kPopulatedRole).toBool()) return;  // read when first expanded
  if (static_cast<NodeKind>(item->data(0, kKindRole).toInt()) == NodeKind::Computer) return;
  Refill(item, SubFolderNames(PathOf(item)));
}

std::vector<QTreeWidgetItem*> ShellTree::MediaNodes() const {
  std::vector<QTreeWidgetItem*> nodes;
  for (int i = 0; i < desktop_->childCount(); ++i) {
    const auto kind = static_cast<NodeKind>(desktop_->child(i)->data(0, kKindRole).toInt());
    if (kind == NodeKind::Medium || kind == NodeKind::Share) nodes.push_back(desktop_->child(i));
  }
  return nodes;
}

void ShellTree::RefreshMedia() {
  if (!read_media_) return;
  std::vector<MediumFolder> media = read_media_();
  std::sort(media.begin(), media.end(), [](const MediumFolder& a, const MediumFolder& b) {
    return NameLess(QString::fromStdU16String(FileNameOf(a.path)),
                    QString::fromStdU16String(FileNameOf(b.path)));
  });
  const auto kind_of = [](const MediumFolder& medium) {
    return medium.network ? NodeKind::Share : NodeKind::Medium;
  };
  QTreeWidgetItem* selected = currentItem();
  // A node whose medium is still mounted stays as it is, opened or not.
  std::set<QString> shown;
  for (QTreeWidgetItem* node : MediaNodes()) {
    const QString path = node->data(0, kPathRole).toString();
    const bool still = std::any_of(media.begin(), media.end(), [&](const MediumFolder& medium) {
      return QString::fromStdU16String(medium.path) == path &&
             static_cast<int>(kind_of(medium)) == node->data(0, kKindRole).toInt();
    });
    if (still) {
      shown.insert(path);
      continue;
    }
    bool holds_selection = false;
    for (QTreeWidgetItem* above = selected; above; above = above->parent()) {
      holds_selection = holds_selection || above == node;
    }
    // Moved before the node goes: a selection that falls away would land on
    // a neighbour.
    if (holds_selection) {
      setCurrentItem(desktop_);
      selected = desktop_;
    }
    delete node;
  }
  // New ones in order among those kept, after Computer.
  for (const MediumFolder& medium : media) {
    const QString path = QString::fromStdU16String(medium.path);
    if (!shown.insert(path).second) continue;
    const QString label = QString::fromStdU16String(FileNameOf(medium.path));
    int at = desktop_->childCount();
    for (QTreeWidgetItem* node : MediaNodes()) {
      if (NameLess(label, node->text(0))) {
        at = desktop_->indexOfChild(node);
        break;
      }
    }
    desktop_->insertChild(at, NewNode(label, medium.path, kind_of(medium)));
  }
}

void ShellTree::WatchMounts(const std::u16string& changes) {
  if (changes.empty() || !read_media_) return;
  mount_table_.setFileName(QString::fromStdU16String(changes));
  if (!mount_table_.open(QIODevice::ReadOnly)) return;  // F5 still reads them
  // The kernel marks the mount table with a priority event when a mount
  // comes or goes; the poll that reports it clears it.
  mounts_changed_ = std::make_unique<QSocketNotifier>(static_cast<qintptr>(mount_table_.handle()),
                                                      QSocketNotifier::Exception);
  connect(mounts_changed_.get(), &QSocketNotifier::activated, this, &ShellTree::RefreshMedia);
}

void ShellTree::Refill(QTreeWidgetItem* item, std::vector<QString> names) {
  // Sub-folders that were open stay open, read afresh.
  std::set<QString> open;
  for (int i = 0; i < item->childCount(); ++i) {
    if (item->child(i)->isExpanded()) open.insert(item->child(i)->data(0, kPathRole).toString());
  }
  SetFolders(item, std::move(names));
  for (int i = 0; i < item->childCount(); ++i) {
    if (open.contains(item->child(i)->data(0, kPathRole).toString())) {
      item->child(i)->setExpanded(true);
    }
  }
}

QTreeWidgetItem* ShellTree::NodeOf(const std::u16string& path) {
  const QString wanted = QString::fromStdU16String(path);
  const QList<QTreeWidgetItem*> selected = selectedItems();
  if (!selected.isEmpty() && selected.first()->data(0, kPathRole).toString() == wanted) {
    return selected.first();
  }
  for (QTreeWidgetItemIterator it(this); *it; ++it) {
    if ((*it)->data(0, kPathRole).toString() == wanted) return *it;
  }
  return nullptr;
}

void ShellTree::TakeListedFolders(const std::u16string& path,
                                  const std::vector<std::u16string>* names) {
  QTreeWidgetItem* item = NodeOf(path);
  if (!item) return;
  const auto kind = static_cast<NodeKind>(item->data(0, kKindRole).toInt());
  if (kind == NodeKind::Computer) return;  // its one child is no folder's
  const bool waiting = item == desktop_ && !item->data(0, kPopulatedRole).toBool();
  if (!waiting && !item->data(0, kPopulatedRole).toBool()) return;  // read when first expanded
  if (!names) {
    if (waiting) Populate(item);
    return;
  }
  std::vector<QString> folders;
  folders.reserve(names->size());
  for (const std::u16string& name : *names) folders.push_back(QString::fromStdU16String(name));
  if (waiting) {
    SetFolders(item, std::move(folders));
    return;
  }
  // The same sub-folders as shown: nothing to redo, and nothing closes.
  std::sort(folders.begin(), folders.end(), NameLess);
  int shown = 0;
  while (shown < item->childCount() &&
         item->child(shown)->data(0, kKindRole).toInt() == static_cast<int>(NodeKind::Folder)) {
    ++shown;
  }
  bool same = static_cast<std::size_t>(shown) == folders.size();
  for (int i = 0; same && i < shown; ++i) same = item->child(i)->text(0) == folders[i];
  if (!same) Refill(item, std::move(folders));
}

void ShellTree::drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const {
  QTreeWidget::drawRow(painter, option, index);
  if (!hasFocus() || index != currentIndex()) return;
  const QRect item = visualRect(index).adjusted(0, 0, -1, -1);
  const bool selected = selectionModel()->isSelected(index);
  painter->save();
  painter->setPen(QPen(palette().color(selected ? QPalette::HighlightedText : QPalette::Text), 1,
                       Qt::DashLine));
  painter->setBrush(Qt::NoBrush);
  painter->drawRect(item.adjusted(1, 1, -1, -1));
  painter->restore();
}

void ShellTree::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::RightButton) {
    if (QTreeWidgetItem* item = itemAt(event->position().toPoint())) setCurrentItem(item);
    event->accept();
    return;
  }
  QTreeWidget::mousePressEvent(event);
}

}  // namespace glyphwash
