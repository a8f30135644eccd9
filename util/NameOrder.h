#pragma once

#include <QString>
#include <QStringView>
#include <string_view>

#include "platform/name_compare.h"

namespace glyphwash {

// Folder names as the tree and the log dialog list them: in the rename
// list's order (CompareNamesIgnoringCase); names equal but for case in
// code-unit order, so that the order is total and does not depend on where
// they started.
inline bool NameLess(const QString& a, const QString& b) {
  const auto units = [](const QString& text) {
    return std::u16string_view(QStringView(text).utf16(), static_cast<std::size_t>(text.size()));
  };
  const int order = CompareNamesIgnoringCase(units(a), units(b));
  return order != 0 ? order < 0 : a < b;
}

}  // namespace glyphwash
