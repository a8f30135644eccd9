#include "platform/user_media.h"

namespace glyphwash {

// Windows shows its drives itself; the mount table is Linux's.
MountUser CurrentMountUser(const std::u16string&) { return {}; }

}  // namespace glyphwash
