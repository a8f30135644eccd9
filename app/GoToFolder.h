#pragma once

#include <QString>
#include <optional>
#include <string>

#include "platform/file_system.h"
#include "util/user_message.h"

class QWidget;

namespace glyphwash {

class ShellTree;

// The folder of a typed or pasted path: "~" and "~/..." from `home`, and
// ".", ".." and doubled or trailing "/" tidied away. Empty when the text is
// no absolute path.
std::u16string TypedFolderPath(const QString& typed, const std::u16string& home);

// Selects the folder `path` in the tree; when it cannot, the message that
// says why (the system's reason it cannot be opened, or that the tree does
// not show it: a hidden folder, a link).
std::optional<UserMessage> SelectFolderInTree(ShellTree& tree, FileSystem& fs,
                                              const std::u16string& path);

// "Go to folder...": asks for a folder's path and selects it in the tree,
// or says in a message box why it cannot (no such folder, a file, a hidden
// folder the tree does not show).
void GoToTypedFolder(QWidget* parent, ShellTree& tree, FileSystem& fs, const std::u16string& home);

}  // namespace glyphwash
