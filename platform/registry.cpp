#include "platform/registry.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "platform/name_codec.h"
#include "platform/name_compare.h"
#include "platform/number_text.h"
#include "platform/path_syntax.h"
#include "platform/registry_values.h"
#include "util/translation.h"

namespace glyphwash {

namespace {

constexpr std::u16string_view kHeader = u"Windows Registry Editor Version 5.00";
constexpr std::u16string_view kRoot = u"HKEY_CURRENT_USER";

// The registry compares key and value names as Windows compares file names.
std::u16string Fold(std::u16string_view text) {
  return NameKey(text, NameComparison::CaseInsensitive);
}

// Lines of the file, each without its line break and trailing blanks; a
// binary value continued with "\" at the end of a line is joined to the next.
std::vector<std::u16string> ReadLines(std::u16string_view text) {
  std::vector<std::u16string> lines;
  std::size_t start = 0;
  bool continued = false;
  while (start < text.size()) {
    std::size_t end = text.find_first_of(u"\r\n", start);
    if (end == std::u16string_view::npos) end = text.size();
    std::u16string_view line = text.substr(start, end - start);
    while (!line.empty() && (line.back() == u' ' || line.back() == u'\t')) line.remove_suffix(1);
    if (continued) {
      while (!line.empty() && (line.front() == u' ' || line.front() == u'\t')) {
        line.remove_prefix(1);
      }
      lines.back() += line;
    } else {
      lines.emplace_back(line);
    }
    continued = !lines.back().empty() && lines.back().back() == u'\\' &&
                lines.back().find(u"=hex") != std::u16string::npos;
    if (continued) lines.back().pop_back();
    start = end;
    if (start < text.size() && text[start] == u'\r') ++start;
    if (start < text.size() && text[start] == u'\n') ++start;
  }
  return lines;
}

// The key path of a section line "[HKEY_CURRENT_USER\...]"; nullopt for a
// damaged line or another root, whose values are then left out.
std::optional<std::vector<std::u16string>> SectionParts(std::u16string_view line) {
  if (line.size() < 2 || line.back() != u']') return std::nullopt;
  const std::u16string_view path = line.substr(1, line.size() - 2);
  if (Fold(path.substr(0, kRoot.size())) != kRoot) return std::nullopt;
  if (path.size() > kRoot.size() && path[kRoot.size()] != u'\\') return std::nullopt;
  return RegistryKeyParts(path.substr(kRoot.size()));
}

// Folded parts of a key path, the order sections are written in: a parent
// before its children, siblings by name.
std::vector<std::u16string> SortKey(std::u16string_view path) {
  std::optional<std::vector<std::u16string>> parts = RegistryKeyParts(Fold(path));
  return parts ? *parts : std::vector<std::u16string>{};
}

}  // namespace

// --- RegistryKey ---

Status RegistryKey::Find(std::u16string_view name, std::uint32_t& type, std::string& data) const {
  if (!store_) return Status::Failure(StatusCode::Failed);
  const std::u16string folded = Fold(name);
  for (const RegistryStore::Value& v : store_->KeyAt(index_).values) {
    if (Fold(v.name) != folded) continue;
    if (v.damaged) return Status::Failure(StatusCode::WrongType);
    type = v.type;
    data = v.data;
    return Status();
  }
  return Status::Failure(StatusCode::Missing);
}

Status RegistryKey::Store(std::u16string_view name, std::uint32_t type, std::string data) {
  RegistryStore::SetValue(store_->KeyAt(index_),
                          {std::u16string(name), type, std::move(data), false});
  store_->MarkChanged();
  return {};
}

// --- RegistryStore ---

void RegistryStore::Load() {
  keys_.clear();
  index_.clear();
  unreadable_ = false;
  const Result<std::string> read = file_system_.ReadFile(file_path_, kFileSizeLimit);
  if (read.ok()) {
    Parse(*read);
  } else if (read.code() != StatusCode::Missing) {
    unreadable_ = true;
  }
  changed_ = false;
}

Status RegistryStore::Save() {
  if (!changed_) return {};
  if (unreadable_) return Status::Failure(Tr("The registry file could not be read."));
  const std::u16string folder(FolderPartOf(file_path_));
  if (!folder.empty() && !file_system_.CreateFolderPath(folder).ok()) {
    return Status::Failure(Tr("The registry folder could not be created."));
  }
  Status result = file_system_.WriteFileAtomic(file_path_, Serialize());
  if (result.ok()) changed_ = false;
  return result;
}

Status RegistryStore::OpenKey(std::u16string_view path, bool create, RegistryKey& key) {
  if (unreadable_) return Status::Failure(StatusCode::Failed);
  const std::optional<std::vector<std::u16string>> parts = RegistryKeyParts(path);
  if (!parts)
    return create ? Status::Failure(StatusCode::Failed) : Status::Failure(StatusCode::Missing);
  if (!create) {
    const auto found = index_.find(Fold(JoinRegistryKeyParts(*parts, parts->size())));
    if (found == index_.end()) return Status::Failure(StatusCode::Missing);
    key = RegistryKey(*this, found->second);
    return {};
  }
  key = RegistryKey(*this, CreateKey(*parts));
  return {};
}

std::size_t RegistryStore::CreateKey(const std::vector<std::u16string>& parts) {
  std::size_t index = 0;
  for (std::size_t count = 0; count <= parts.size(); ++count) {
    const std::u16string path = JoinRegistryKeyParts(parts, count);
    const auto [found, inserted] = index_.emplace(Fold(path), keys_.size());
    if (inserted) {
      keys_.push_back({path, {}});
      MarkChanged();
    }
    index = found->second;
  }
  return index;
}

void RegistryStore::SetValue(Key& key, Value value) {
  const std::u16string folded = Fold(value.name);
  for (Value& existing : key.values) {
    if (Fold(existing.name) == folded) {
      value.name = std::move(existing.name);  // keeps the case it was first written in
      existing = std::move(value);
      return;
    }
  }
  key.values.push_back(std::move(value));
}

void RegistryStore::Parse(std::string_view bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  const std::vector<std::u16string> lines = ReadLines(NameFromBytes(bytes));
  std::optional<std::size_t> current;  // key of the section being read
  for (const std::u16string& line : lines) {
    if (line.empty() || line[0] == u';' || line == kHeader) continue;
    if (line[0] == u'[') {
      const std::optional<std::vector<std::u16string>> parts = SectionParts(line);
      current = parts ? std::optional(CreateKey(*parts)) : std::nullopt;
      continue;
    }
    if (!current) continue;
    std::optional<RegistryValueLine> value_line = ReadRegistryValueLine(line);
    if (!value_line) continue;
    if (value_line->data == u"-") continue;  // a deletion: nothing to keep
    std::optional<RegistryData> parsed = ParseRegistryData(value_line->data);
    Value value{std::move(value_line->name), 0, {}, !parsed};
    if (parsed) {
      value.type = parsed->type;
      value.data = std::move(parsed->data);
    }
    SetValue(keys_[*current], std::move(value));
  }
  changed_ = false;
}

std::string RegistryStore::Serialize() const {
  std::vector<std::pair<std::vector<std::u16string>, std::size_t>> order;
  order.reserve(keys_.size());
  for (std::size_t i = 0; i < keys_.size(); ++i) order.emplace_back(SortKey(keys_[i].path), i);
  std::sort(order.begin(), order.end());

  std::u16string text(kHeader);
  text += u"\n";
  for (std::size_t n = 0; n < order.size(); ++n) {
    const Key& key = keys_[order[n].second];
    const bool has_values = std::any_of(key.values.begin(), key.values.end(),
                                        [](const Value& v) { return !v.damaged; });
    // A parent is implied by its children's sections.
    const bool has_children =
        n + 1 < order.size() && order[n + 1].first.size() > order[n].first.size() &&
        std::equal(order[n].first.begin(), order[n].first.end(), order[n + 1].first.begin());
    if (!has_values && has_children) continue;
    text += u"\n[";
    text += kRoot;
    if (!key.path.empty()) text += u'\\' + key.path;
    text += u"]\n";
    for (const Value& value : key.values) {
      if (value.damaged) continue;
      AppendRegistryValueLine(value.name, value.type, value.data, text);
    }
  }
  return NameToBytes(text);
}

std::u16string RegistryFilePath(const Environment& environment) {
  return JoinPath(ConfigFolder(environment), u"Korvane/hkcu.reg");
}

}  // namespace glyphwash
