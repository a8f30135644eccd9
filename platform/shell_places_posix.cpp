#include "platform/shell_places.h"

namespace glyphwash {

std::u16string ComputerLabel() { return u"Computer"; }

// One file system from the root: drives are mounted inside it.
std::vector<ShellPlace> ComputerPlaces() { return {{u"File System", u"/", PlaceKind::Drive}}; }

}  // namespace glyphwash
