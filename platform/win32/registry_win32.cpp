#include <windows.h>

#include <optional>
#include <vector>

#include "platform/registry.h"
#include "platform/registry_values.h"
#include "platform/win32/win32_text.h"

// On Windows the layout store is the registry itself, under
// HKEY_CURRENT_USER: the same interface as the stand-in's, without its file.
// Every call opens the key it needs and closes it again, so nothing is held
// between calls and a value written is in the registry at once.

namespace glyphwash {

namespace {

class KeyHandle {
 public:
  KeyHandle() = default;
  ~KeyHandle() {
    if (key_) RegCloseKey(key_);
  }
  KeyHandle(const KeyHandle&) = delete;
  KeyHandle& operator=(const KeyHandle&) = delete;
  HKEY* out() { return &key_; }
  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

Status StatusOf(LSTATUS error) {
  if (error == ERROR_SUCCESS) return Status();
  return error == ERROR_FILE_NOT_FOUND ? Status::Failure(StatusCode::Missing)
                                       : Status::Failure(StatusCode::Failed);
}

// The value's registry type and bytes.
Status Query(const std::u16string& key_path, std::u16string_view name, DWORD& type,
             std::string& data) {
  KeyHandle key;
  LSTATUS error = RegOpenKeyExW(HKEY_CURRENT_USER, win32::Wide(key_path).c_str(), 0,
                                KEY_QUERY_VALUE, key.out());
  // The key was there when it was opened: gone now is a failure.
  if (error != ERROR_SUCCESS) return Status::Failure(StatusCode::Failed);
  const std::wstring value_name = win32::Wide(name);
  for (int attempt = 0; attempt < 4; ++attempt) {
    DWORD size = static_cast<DWORD>(data.size());
    error = RegQueryValueExW(key.get(), value_name.c_str(), nullptr, &type,
                             reinterpret_cast<BYTE*>(data.data()), &size);
    if (error == ERROR_MORE_DATA || (error == ERROR_SUCCESS && data.empty() && size > 0)) {
      data.resize(size);  // asked for the size; another writer may grow it meanwhile
      continue;
    }
    if (error == ERROR_SUCCESS) data.resize(size);
    return StatusOf(error);
  }
  return Status::Failure(StatusCode::Failed);
}

Status Set(const std::u16string& key_path, std::u16string_view name, DWORD type, const void* data,
           std::size_t size) {
  KeyHandle key;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, win32::Wide(key_path).c_str(), 0, KEY_SET_VALUE,
                    key.out()) != ERROR_SUCCESS) {
    return Status::Failure(StatusCode::Failed);
  }
  return StatusOf(RegSetValueExW(key.get(), win32::Wide(name).c_str(), 0, type,
                                 static_cast<const BYTE*>(data), static_cast<DWORD>(size)));
}

}  // namespace

// --- RegistryKey ---

Status RegistryKey::Find(std::u16string_view name, std::uint32_t& type, std::string& data) const {
  if (!store_) return Status::Failure(StatusCode::Failed);
  DWORD stored_type = 0;
  const Status status = Query(store_->KeyAt(index_).path, name, stored_type, data);
  type = stored_type;
  return status;
}

Status RegistryKey::Store(std::u16string_view name, std::uint32_t type, std::string data) {
  return Set(store_->KeyAt(index_).path, name, type, data.data(), data.size());
}

// --- RegistryStore ---

// Nothing to read ahead: each value is read from the registry when asked for.
void RegistryStore::Load() {
  keys_.clear();
  index_.clear();
  unreadable_ = false;
  changed_ = false;
}

// Every write reached the registry already.
Status RegistryStore::Save() { return {}; }

Status RegistryStore::OpenKey(std::u16string_view path, bool create, RegistryKey& key) {
  const std::optional<std::vector<std::u16string>> parts = RegistryKeyParts(path);
  if (!parts)
    return create ? Status::Failure(StatusCode::Failed) : Status::Failure(StatusCode::Missing);
  const std::u16string clean = JoinRegistryKeyParts(*parts, parts->size());
  KeyHandle handle;
  const std::wstring wide = win32::Wide(clean);
  const LSTATUS error =
      create ? RegCreateKeyExW(HKEY_CURRENT_USER, wide.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                               KEY_READ | KEY_WRITE, nullptr, handle.out(), nullptr)
             : RegOpenKeyExW(HKEY_CURRENT_USER, wide.c_str(), 0, KEY_READ, handle.out());
  if (error != ERROR_SUCCESS) return create ? Status::Failure(StatusCode::Failed) : StatusOf(error);
  keys_.push_back({clean, {}});
  key = RegistryKey(*this, keys_.size() - 1);
  return {};
}

// The registry needs no file of ours.
std::u16string RegistryFilePath(const Environment&) { return {}; }

}  // namespace glyphwash
