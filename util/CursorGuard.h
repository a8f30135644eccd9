#pragma once

#include <QApplication>
#include <QCursor>

namespace glyphwash {

// Shows the hourglass for as long as the guard lives, so that every way out
// of a command -- return or exception -- gives the user the cursor back.
// Guards nest: each restores exactly what it set.
class CursorGuard {
 public:
  CursorGuard() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
  ~CursorGuard() { QApplication::restoreOverrideCursor(); }
  CursorGuard(const CursorGuard&) = delete;
  CursorGuard& operator=(const CursorGuard&) = delete;
};

}  // namespace glyphwash
