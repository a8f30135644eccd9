#include "platform/user_media.h"

namespace glyphwash {

const std::u16string_view kMountTable;

// Windows shows its drives itself; the mount table is Linux's.
MountUser CurrentMountUser(const std::u16string&) { return {}; }

}  // namespace glyphwash
