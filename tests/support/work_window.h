#pragma once

// For the window tests: the main window on the sandbox's work folder, shown
// and active, over the real file system. A test adds what it reads of it.

#include <QtGlobal>

#include "platform/real_file_system.h"
#include "renamelist/RenameGrid.h"
#include "tests/support/sandbox.h"
#include "tests/support/started_window.h"
#include "tests/support/ui_helpers.h"

namespace glyphwash::testing {

class WorkWindow {
 public:
  explicit WorkWindow(const Sandbox& sandbox) : window(sandbox.paths, fs) {
    if (!ShowWork(window, sandbox)) qFatal("work folder not shown");
  }

  RenameGrid& Grid() { return Find<RenameGrid>(window, "vlRenameList"); }

  RealFileSystem fs;
  StartedWindow window;
};

}  // namespace glyphwash::testing
