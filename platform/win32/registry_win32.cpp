#include <windows.h>

#include <optional>
#include <vector>

#include "platform/registry.h"
#include "platform/win32/win32_text.h"

// On Windows the layout store is the registry itself, under
// HKEY_CURRENT_USER: the same interface as the stand-in's, without its file.
// Every call opens the key it needs and closes it again, so nothing is held
// between calls and a value written is in the registry at once.

namespace glyphwash {

namespace {

constexpr std::size_t kMaxKeyPartLength = 255;
constexpr std::size_t kMaxValueNameLength = 16383;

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

// The path without empty parts; nullopt when a part cannot be a key name.
std::optional<std::u16string> CleanPath(std::u16string_view path) {
  std::u16string clean;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find(u'\\', start);
    if (end == std::u16string_view::npos) end = path.size();
    const std::u16string_view part = path.substr(start, end - start);
    if (!part.empty()) {
      if (part.size() > kMaxKeyPartLength) return std::nullopt;
      for (char16_t c : part) {
        if (c < 0x20) return std::nullopt;
      }
      if (!clean.empty()) clean += u'\\';
      clean += part;
    }
    start = end + 1;
  }
  return clean;
}

bool ValidValueName(std::u16string_view name) {
  return name.size() <= kMaxValueNameLength &&
         name.find_first_of(std::u16string_view(u"\r\n\0", 3)) == std::u16string_view::npos;
}

Status StatusOf(LSTATUS error) {
  if (error == ERROR_SUCCESS) return {};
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

Status RegistryKey::ReadInteger(std::u16string_view name, std::int32_t& value) const {
  if (!store_) return Status::Failure(StatusCode::Failed);
  DWORD type = 0;
  std::string data;
  if (Status status = Query(store_->KeyAt(index_).path, name, type, data); !status.ok()) {
    return status;
  }
  if (type != REG_DWORD || data.size() != 4) return Status::Failure(StatusCode::WrongType);
  std::uint32_t bits = 0;
  for (int i = 3; i >= 0; --i) bits = bits << 8 | static_cast<unsigned char>(data[i]);
  value = static_cast<std::int32_t>(bits);
  return {};
}

Status RegistryKey::ReadString(std::u16string_view name, std::u16string& value) const {
  if (!store_) return Status::Failure(StatusCode::Failed);
  DWORD type = 0;
  std::string data;
  if (Status status = Query(store_->KeyAt(index_).path, name, type, data); !status.ok()) {
    return status;
  }
  if (type != REG_SZ && type != REG_EXPAND_SZ) return Status::Failure(StatusCode::WrongType);
  value.assign(data.size() / 2, u'\0');
  for (std::size_t i = 0; i < value.size(); ++i) {
    value[i] = static_cast<char16_t>(static_cast<unsigned char>(data[2 * i]) |
                                     (static_cast<unsigned char>(data[2 * i + 1]) << 8));
  }
  // The stored text ends at its first NUL, as the registry's readers take it.
  if (const std::size_t nul = value.find(u'\0'); nul != std::u16string::npos) value.resize(nul);
  return {};
}

Status RegistryKey::ReadBinary(std::u16string_view name, std::string& bytes) const {
  if (!store_) return Status::Failure(StatusCode::Failed);
  DWORD type = 0;
  std::string data;
  if (Status status = Query(store_->KeyAt(index_).path, name, type, data); !status.ok()) {
    return status;
  }
  if (type != REG_BINARY) return Status::Failure(StatusCode::WrongType);
  bytes = std::move(data);
  return {};
}

Status RegistryKey::WriteInteger(std::u16string_view name, std::int32_t value) {
  if (!store_ || !ValidValueName(name)) return Status::Failure(StatusCode::Failed);
  const auto bits = static_cast<DWORD>(value);
  return Set(store_->KeyAt(index_).path, name, REG_DWORD, &bits, sizeof bits);
}

Status RegistryKey::WriteString(std::u16string_view name, std::u16string_view value) {
  if (!store_ || !ValidValueName(name)) return Status::Failure(StatusCode::Failed);
  std::u16string text(value);
  text.push_back(u'\0');  // REG_SZ data includes its terminating NUL
  return Set(store_->KeyAt(index_).path, name, REG_SZ, text.data(), text.size() * 2);
}

Status RegistryKey::WriteBinary(std::u16string_view name, std::string_view bytes) {
  if (!store_ || !ValidValueName(name)) return Status::Failure(StatusCode::Failed);
  return Set(store_->KeyAt(index_).path, name, REG_BINARY, bytes.data(), bytes.size());
}

// --- RegistryStore ---

RegistryStore::RegistryStore(FileSystem& file_system, std::u16string file_path)
    : file_system_(file_system), file_path_(std::move(file_path)) {}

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
  const std::optional<std::u16string> clean = CleanPath(path);
  if (!clean) {
    return create ? Status::Failure(StatusCode::Failed) : Status::Failure(StatusCode::Missing);
  }
  KeyHandle handle;
  const std::wstring wide = win32::Wide(*clean);
  const LSTATUS error =
      create ? RegCreateKeyExW(HKEY_CURRENT_USER, wide.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                               KEY_READ | KEY_WRITE, nullptr, handle.out(), nullptr)
             : RegOpenKeyExW(HKEY_CURRENT_USER, wide.c_str(), 0, KEY_READ, handle.out());
  if (error != ERROR_SUCCESS) return create ? Status::Failure(StatusCode::Failed) : StatusOf(error);
  keys_.push_back({*clean, {}});
  key = RegistryKey(*this, keys_.size() - 1);
  return {};
}

// The registry needs no file of ours.
std::u16string RegistryFilePath(const Environment&) { return {}; }

}  // namespace glyphwash
