#include "app/GoToFolder.h"

#include <QDir>
#include <QInputDialog>
#include <QLineEdit>

#include "app/ShellTree.h"
#include "util/QtTranslation.h"
#include "util/UserMessageBox.h"
#include "util/user_message.h"

namespace glyphwash {

std::u16string TypedFolderPath(const QString& typed, const std::u16string& home) {
  QString path = typed;
  if (path == QStringLiteral("~") || path.startsWith(QStringLiteral("~/"))) {
    path = QString::fromStdU16String(home) + QLatin1Char('/') + path.mid(1);
  }
  if (!path.startsWith(QLatin1Char('/'))) return {};
  return QDir::cleanPath(path).toStdU16String();
}

std::optional<UserMessage> SelectFolderInTree(ShellTree& tree, FileSystem& fs,
                                              const std::u16string& path) {
  // The tree's own listing says nothing when a folder cannot be read: a
  // file, a missing folder, one that cannot be opened get the system's
  // reason. Opening it proves it can; the entries are the listing's to read.
  const Status readable = fs.CanList(path);
  if (!readable.ok()) return FolderUnreadableMessage(path, readable.message());
  if (!tree.SetPath(path)) {
    return FolderUnreadableMessage(
        path, Tr("The folder tree shows no hidden folders and no links to folders"));
  }
  return std::nullopt;
}

void GoToTypedFolder(QWidget* parent, ShellTree& tree, FileSystem& fs, const std::u16string& home) {
  QInputDialog dialog(parent);
  dialog.setObjectName(QStringLiteral("dlgGoTo"));
  // TRANSLATORS: the caption of the dialog that asks for a folder's path.
  dialog.setWindowTitle(QTr("Go to folder"));
  // TRANSLATORS: the label above the path's field; keep "~".
  dialog.setLabelText(QTr("Folder (~ for your home folder):"));
  // The folder shown, to edit; a path typed or pasted replaces it whole.
  const std::u16string shown = tree.Path();
  if (shown != ShellTree::kComputerPath) dialog.setTextValue(QString::fromStdU16String(shown));
  if (auto* field = dialog.findChild<QLineEdit*>()) field->selectAll();
  dialog.resize(480, dialog.sizeHint().height());
  if (dialog.exec() != QDialog::Accepted) return;

  const QString typed = dialog.textValue();
  const std::u16string path = TypedFolderPath(typed, home);
  if (path.empty()) {
    ShowUserMessage(
        parent, FolderUnreadableMessage(typed.toStdU16String(),
                                        Tr("Type a whole path, beginning with \"/\" or \"~\".")));
    return;
  }
  if (std::optional<UserMessage> refused = SelectFolderInTree(tree, fs, path)) {
    ShowUserMessage(parent, *refused);
  }
}

}  // namespace glyphwash
