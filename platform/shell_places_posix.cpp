#include "platform/shell_places.h"
#include "util/translation.h"

namespace glyphwash {

// TRANSLATORS: a node of the folder tree: the computer's drives and file systems.
std::u16string ComputerLabel() { return Tr("Computer"); }

// One file system from the root: drives are mounted inside it.
// TRANSLATORS: a node of the folder tree, below Computer: the root folder "/".
std::vector<ShellPlace> ComputerPlaces() { return {{Tr("File System"), u"/", PlaceKind::Drive}}; }

}  // namespace glyphwash
