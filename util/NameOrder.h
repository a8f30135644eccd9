#pragma once

#include <QString>

namespace glyphwash {

// Folder names as the tree and the log dialog list them: alphabetical,
// letter case aside; names equal but for case in code-unit order, so that
// the order is total and does not depend on where they started.
inline bool NameLess(const QString& a, const QString& b) {
  const int order = a.compare(b, Qt::CaseInsensitive);
  return order != 0 ? order < 0 : a < b;
}

}  // namespace glyphwash
