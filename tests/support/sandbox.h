#pragma once

// For the UI tests: everything one run of the program touches, in a
// temporary folder -- the executable's folder with the substitution table,
// the user's own table's place (config/glyphwash), the data folder, the
// layout store, the desktop (with the folder "work") and the home folder.

#include <cstdio>
#include <string>
#include <string_view>

#include "app/AppPaths.h"
#include "platform/name_codec.h"
#include "platform/real_file_system.h"
#include "platform/registry.h"
#include "tests/support/saved_layout.h"
#include "tests/support/temp_folder.h"

namespace glyphwash::testing {

#if defined(_WIN32)
// Removes the key at `path` below HKEY_CURRENT_USER with everything in it;
// a missing key is no error (sandbox_win32.cpp).
void DeleteRegistryKey(std::u16string_view path);
#endif

class Sandbox {
 public:
  static constexpr std::string_view kBom = "\xEF\xBB\xBF";
  static constexpr std::string_view kLayoutFile = "config/Korvane/hkcu.reg";
  // The user's own table, relative to the root.
  static constexpr std::string_view kOwnTable = "config/glyphwash/glyphwash.ini";

  Sandbox() {
    for (const char* folder : {"bin", "desktop", "desktop/work", "home"}) root.MakeFolder(folder);
    paths.executable = Path("bin/glyphwash");
    paths.subst_table = Path("bin/glyphwash.ini");
    // Only where a test writes it (WriteOwnTable) does it exist.
    paths.user_table = Path(kOwnTable);
    paths.data_folder = Path("data/glyphwash/");
    paths.log_file = Path("data/glyphwash/glyphwash.log");
    paths.desktop = Path("desktop");
    paths.home = Path("home");
    paths.layout_store = layout.StoreFile();
    paths.registry_base = layout.BaseKey();
  }
  Sandbox(const Sandbox&) = delete;
  Sandbox& operator=(const Sandbox&) = delete;

  std::u16string Path(std::string_view name) const { return NameFromBytes(HostPath(name)); }
  std::string Work() const { return HostPath("desktop/work"); }
  // An entry of the work folder, relative to the root (for root.WriteFile).
  static std::string InWork(std::string_view name) { return "desktop/work/" + std::string(name); }

  void WriteTable(const std::string& lines) const {
    root.WriteFile("bin/glyphwash.ini", std::string(kBom) + lines);
  }
  // The user's own table, which takes the installation's place.
  void WriteOwnTable(const std::string& lines) const {
    if (!root.Exists("config")) root.MakeFolder("config");
    if (!root.Exists("config/glyphwash")) root.MakeFolder("config/glyphwash");
    root.WriteFile(kOwnTable, std::string(kBom) + lines);
  }
  void WriteLog(const std::string& content) const {
    root.MakeFolder("data");
    root.MakeFolder("data/glyphwash");
    root.WriteFile("data/glyphwash/glyphwash.log", content);
  }
  std::string Log() const { return root.ReadFile("data/glyphwash/glyphwash.log"); }

  // The layout store's keys as the text of a registry export (SavedLayout).
  void WriteLayout(const std::string& content) const { layout.Write(content); }
  std::string Layout() const { return layout.Text(); }
  // Whether a layout was saved under `key` (a window's or a control's path
  // below the base, "foMain"), read back as the window reads it: from the
  // stand-in's file, or from the registry on Windows.
  bool HasLayoutKey(std::u16string_view key) const {
    RealFileSystem fs;
    RegistryStore store(fs, paths.layout_store);
    store.Load();
    RegistryKey found;
    return store.OpenKey(paths.registry_base + std::u16string(key), false, found).ok();
  }
  // Forgets every saved layout, as a first start finds it.
  void RemoveLayout() const {
#if defined(_WIN32)
    DeleteRegistryKey(paths.registry_base);
#else
    if (root.Exists(kLayoutFile)) std::remove(root.PathOf(kLayoutFile).c_str());
#endif
  }

  TempFolder root;
  SavedLayout layout{root, std::string(kLayoutFile)};
  AppPaths paths;

 private:
  // The entry's path with the host's delimiters, as the window's folder tree
  // joins them: the temporary folder's names are joined with "/".
  std::string HostPath(std::string_view name) const {
    std::string path = root.PathOf(name);
#if defined(_WIN32)
    for (char& c : path) {
      if (c == '/') c = '\\';
    }
#endif
    return path;
  }
};

}  // namespace glyphwash::testing
