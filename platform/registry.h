#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/environment.h"
#include "platform/file_system.h"
#include "platform/status.h"

namespace glyphwash {

class RegistryStore;

// An open key of a RegistryStore, valid as long as the store. A
// default-constructed key is no key: reads fail, writes are refused.
//
// Failures carry only a code, and the layout store words them: Missing (no
// such key or value), WrongType (the value has another type, or could not be
// read from the file) or Failed (the store cannot be read, the key cannot be
// created, or the name cannot be stored).
class RegistryKey {
 public:
  RegistryKey() = default;

  Status ReadInteger(std::u16string_view name, std::int32_t& value) const;
  Status ReadString(std::u16string_view name, std::u16string& value) const;
  Status ReadBinary(std::u16string_view name, std::string& bytes) const;

  // Fail when the name cannot be stored (a line break, NUL, or too long).
  Status WriteInteger(std::u16string_view name, std::int32_t value);
  Status WriteString(std::u16string_view name, std::u16string_view value);
  Status WriteBinary(std::u16string_view name, std::string_view bytes);

 private:
  friend class RegistryStore;
  RegistryKey(RegistryStore& store, std::size_t index) : store_(&store), index_(index) {}

  // What each half does its own way (registry.cpp, win32/registry_win32.cpp):
  // a value's type and bytes as stored, and storing them. The reads and
  // writes above rest on these (registry_values.cpp).
  Status Find(std::u16string_view name, std::uint32_t& type, std::string& data) const;
  Status Store(std::u16string_view name, std::uint32_t type, std::string data);

  RegistryStore* store_ = nullptr;
  std::size_t index_ = 0;
};

// On Windows (win32/registry_win32.cpp) this is the registry itself under
// HKEY_CURRENT_USER, and the file, Parse and Serialize play no part.
// Elsewhere (registry.cpp) it is a stand-in for it, kept in one text file
// in the syntax of a registry export (UTF-8):
//
//   Windows Registry Editor Version 5.00
//
//   [HKEY_CURRENT_USER\Software\Korvane\glyphwash\foMain]
//   "Origin"=dword:00f30216
//   "ColWidths"="282;283"
//   "ObjectTypes"=hex:01
//
// Key paths and value names compare without regard to case and keep the case
// they were first written in. A line that cannot be read never stops the rest
// of the file from loading: a value whose name is readable but whose data is
// not reads as WrongType; anything else unreadable is left out.
class RegistryStore {
 public:
  RegistryStore(FileSystem& file_system, std::u16string file_path);
  RegistryStore(const RegistryStore&) = delete;
  RegistryStore& operator=(const RegistryStore&) = delete;

  // The largest file that is read; a layout takes a few kilobytes.
  static constexpr std::size_t kFileSizeLimit = std::size_t{16} << 20;

  // Reads the file. A missing file is an empty store. A file that exists but
  // cannot be read (also one that is not a regular file, or is larger than
  // kFileSizeLimit) makes every key fail to open, and is never overwritten.
  void Load();
  // Rewrites the whole file atomically when something was written since the
  // last load, creating its folder when needed.
  Status Save();

  // Opens the key at `path` ("\"-separated; empty parts are skipped).
  // Creating makes every missing key along the path. Ok, Missing (only when
  // not creating) or Failed.
  Status OpenKey(std::u16string_view path, bool create, RegistryKey& key);

  // The file's text; Load and Save use these.
  void Parse(std::string_view bytes);
  std::string Serialize() const;

 private:
  friend class RegistryKey;

  struct Value {
    std::u16string name;
    std::uint32_t type = 0;  // REG_SZ 1, REG_BINARY 3, REG_DWORD 4, others kept as they are
    std::string data;        // the registry's bytes: little-endian dword, UTF-16LE string
    bool damaged = false;    // present in the file but unreadable
  };
  struct Key {
    std::u16string path;  // as first written, without leading "\"
    std::vector<Value> values;
  };

  Key& KeyAt(std::size_t index) { return keys_[index]; }
  const Key& KeyAt(std::size_t index) const { return keys_[index]; }
  // Index of the key, creating it and its missing parents.
  std::size_t CreateKey(const std::vector<std::u16string>& parts);
  static void SetValue(Key& key, Value value);
  void MarkChanged() { changed_ = true; }

  FileSystem& file_system_;
  std::u16string file_path_;
  bool unreadable_ = false;
  bool changed_ = false;
  std::vector<Key> keys_;
  std::map<std::u16string, std::size_t> index_;  // folded path -> keys_ index
};

// The store's file: ${XDG_CONFIG_HOME:-$HOME/.config}/Korvane/hkcu.reg. A
// relative XDG_CONFIG_HOME is ignored, as the XDG rules ask.
std::u16string RegistryFilePath(const Environment& environment);

}  // namespace glyphwash
