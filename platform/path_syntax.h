#pragma once

#include <string_view>

#include "platform/file_system.h"

namespace glyphwash {

// How the host writes and compares names. The one place that knows which
// system it is: constants, so that joining paths costs nothing on either.
#if defined(_WIN32)
// Windows also takes "/" where a path is read.
inline constexpr char16_t kPathDelimiter = u'\\';
inline constexpr std::u16string_view kPathDelimiters = u"\\/";
inline constexpr NameComparison kHostNameComparison = NameComparison::CaseInsensitive;
#else
inline constexpr char16_t kPathDelimiter = u'/';
inline constexpr std::u16string_view kPathDelimiters = u"/";
inline constexpr NameComparison kHostNameComparison = NameComparison::Exact;
#endif

}  // namespace glyphwash
