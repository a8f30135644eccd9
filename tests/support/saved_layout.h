#pragma once

// For the tests: a test's own layout store, read and written as the text of
// a registry export, whichever system keeps it.

#include <string>

#include "tests/support/temp_folder.h"

namespace glyphwash::testing {

// The layout one test saves, as the text of a registry export of the keys
// below HKEY_CURRENT_USER\Software\Korvane\glyphwash (the stand-in's file
// syntax, platform/registry.h). On Linux it is the stand-in's file `file` in
// `folder`. On Windows it is the registry itself, below a key of this
// object's own that goes with it: the tests share one registry (one Wine
// prefix), run side by side, and a layout one test saved must never be the
// next window's in another.
class SavedLayout {
 public:
  SavedLayout(const TempFolder& folder, std::string file);
  ~SavedLayout();
  SavedLayout(const SavedLayout&) = delete;
  SavedLayout& operator=(const SavedLayout&) = delete;

  // What the layout store is given (AppPaths::layout_store, registry_base).
  std::u16string StoreFile() const;
  const std::u16string& BaseKey() const { return base_key_; }

  // The saved keys, in the order the stand-in writes them; empty when
  // nothing was ever saved.
  std::string Text() const;
  // The saved keys replaced by those of `text`. A value whose data cannot be
  // read goes into the registry as a value of a type the program never
  // writes, so that reading it fails there as it does from the file.
  void Write(const std::string& text) const;

 private:
  const TempFolder& folder_;
  std::string file_;
  std::u16string base_key_;
};

}  // namespace glyphwash::testing
