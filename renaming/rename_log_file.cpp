#include "renaming/rename_log_file.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <stdexcept>
#include <utility>

#include "platform/name_codec.h"
#include "platform/name_compare.h"
#include "platform/number_text.h"
#include "util/encoded_name.h"
#include "util/position_index.h"
#include "util/translation.h"
#include "util/user_message.h"

namespace glyphwash {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::size_t KeyHash(std::string_view name_key) { return std::hash<std::string_view>{}(name_key); }
constexpr std::uint32_t kNoKey = std::numeric_limits<std::uint32_t>::max();
// A larger file is refused rather than read: 60 times the log of 100,000
// renames (4.4 MB), so no real log comes near it, while a hostile file (a
// link to /dev/zero) cannot take more memory than that.
constexpr std::size_t kLogSizeLimit = std::size_t{256} << 20;
// What 32-bit line offsets can address.
constexpr std::size_t kLineBytesLimit = std::numeric_limits<std::uint32_t>::max();

// Lines are trimmed of codes up to the space. In UTF-8 those are single
// bytes, and no byte of a longer sequence (nor a byte the name codec keeps
// as it is) falls in that range, so trimming bytes trims the text.
bool IsBlank(char16_t c) { return c <= u' '; }
bool IsBlankByte(char c) { return static_cast<unsigned char>(c) <= ' '; }

std::string_view TrimBytes(std::string_view text) {
  while (!text.empty() && IsBlankByte(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlankByte(text.back())) text.remove_suffix(1);
  return text;
}

// Folder names go into headings, which the reader trims and splits at line
// breaks. A name it could not bring back is written escaped instead: a
// leading "\" marks the escaped form, in which "\" is "\\" and a control
// character or an edge blank is "\x" + two hex digits. Every other name,
// which is almost every path, is written as it is.
bool NeedsHexEscape(char16_t c, bool at_edge) { return c < u' ' || (at_edge && IsBlank(c)); }

bool HeadingNeedsEscape(std::u16string_view name) {
  if (name.empty()) return false;
  if (name.front() == u'\\') return true;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (NeedsHexEscape(name[i], i == 0 || i + 1 == name.size())) return true;
  }
  return false;
}

std::u16string HeadingText(std::u16string_view name) {
  if (!HeadingNeedsEscape(name)) return std::u16string(name);
  std::u16string text = u"\\";
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char16_t c = name[i];
    if (c == u'\\') {
      text += u"\\\\";
    } else if (NeedsHexEscape(c, i == 0 || i + 1 == name.size())) {
      AppendHexEscape(c, text);
    } else {
      text += c;
    }
  }
  return text;
}

// The inverse of HeadingText; a malformed escape is kept as it stands.
std::u16string HeadingName(std::u16string_view text) {
  if (text.empty() || text.front() != u'\\') return std::u16string(text);
  std::u16string name;
  for (std::size_t i = 1; i < text.size(); ++i) {
    if (text[i] == u'\\' && i + 1 < text.size() && text[i + 1] == u'\\') {
      name += u'\\';
      ++i;
    } else if (const std::optional<char16_t> unit = HexEscapeAt(text, i)) {
      name += *unit;
      i += 3;
    } else {
      name += text[i];
    }
  }
  return name;
}

// The position of the first `c` in data[from, to), else `to`.
std::size_t FindByte(const char* data, std::size_t from, std::size_t to, char c) {
  const void* found = std::memchr(data + from, c, to - from);
  return found == nullptr ? to : static_cast<std::size_t>(static_cast<const char*>(found) - data);
}

// A name as a line spells it, decoded into `out`; `scratch` serves name
// after name.
void DecodeLineName(std::string_view bytes, std::u16string& scratch, std::u16string& out) {
  if (DecodesAsItIs(bytes)) {
    NameFromBytesInto(bytes, out);
    return;
  }
  NameFromBytesInto(bytes, scratch);
  DecodeNameInto(scratch, out);
}

// A line as the log itself writes it: "key=value" with nothing to trim at its
// ends or around the first "=", and neither a comment nor a heading. Almost
// every line is one, and reads as it stands.
bool IsPlainEntry(std::string_view line, std::size_t equals) {
  if (equals == std::string_view::npos) return false;
  const char first = line.front();
  return !IsBlankByte(first) && first != ';' && first != '[' && !IsBlankByte(line.back()) &&
         (equals == 0 || !IsBlankByte(line[equals - 1])) &&
         (equals + 1 == line.size() || !IsBlankByte(line[equals + 1]));
}

}  // namespace

// A line is "key=value", or text without "=" as a hand edit left it. Deleted
// lines stay as tombstones until enough of them pile up, so a delete costs
// O(1) and the order survives. The key index is built on the first entry
// operation, so loading a large log costs no hashing.
struct RenameLogFile::Section {
  // 32-bit, as bytes_ is kept below 4 GiB: a line costs 16 bytes, and a large
  // log loads with half the memory traffic.
  struct Line {
    Line() = default;
    Line(std::size_t at, std::size_t size, std::size_t key, bool is_live)
        : offset(static_cast<std::uint32_t>(at)),
          length(static_cast<std::uint32_t>(size)),
          key_length(static_cast<std::uint32_t>(key)),
          live(is_live) {}
    std::uint32_t offset = 0;  // in bytes_
    std::uint32_t length = 0;
    std::uint32_t key_length = kNoKey;  // kNoKey: the line has no "="
    bool live = true;
  };

  std::u16string name;
  std::vector<Line> lines;
  std::size_t live_count = 0;
  // Erased, but kept so that pointers to it stay good: a tree's rollback
  // erases thousands of records, each in constant time.
  bool erased = false;
  bool indexed = false;
  // The first live line with each key, by the IndexKey of its key.
  PositionIndex keys;
  // Only a hand-edited file can repeat a key; deleting one then has to find
  // the next.
  bool repeats_keys = false;

  // Renumbers the index rather than rebuilding it: no hashing, no allocation
  // per key.
  void DropTombstones() {
    std::vector<std::size_t> moved_to(lines.size());
    std::size_t kept = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      moved_to[i] = kept;
      if (lines[i].live) lines[kept++] = lines[i];
    }
    lines.resize(kept);
    keys.RenumberAll([&](PositionIndex::Position line) { return moved_to[line]; });
  }
};

RenameLogFile::RenameLogFile(FileSystem& fs, std::u16string path)
    : fs_(fs), path_(std::move(path)) {}

RenameLogFile::~RenameLogFile() = default;

std::u16string RenameLogFile::KeyOf(std::u16string_view name) const {
  return NameKey(name, fs_.Comparison());
}

// Entries are matched by their new names, however a line spells them. With
// exact comparison the key is the name's bytes, which almost every line's key
// is as it stands; otherwise it is the UTF-16 of the name's fold, kept as
// bytes.
std::string_view RenameLogFile::NameIndexKey(std::u16string_view name, std::string& out) const {
  out.clear();
  if (fs_.Comparison() == NameComparison::Exact) {
    AppendNameBytes(name, out);
  } else {
    const std::u16string key = KeyOf(name);
    out.assign(reinterpret_cast<const char*>(key.data()), key.size() * sizeof(char16_t));
  }
  return out;
}

std::string_view RenameLogFile::LineIndexKey(std::string_view key_bytes, std::string& out) const {
  if (fs_.Comparison() == NameComparison::Exact && DecodesAsItIs(key_bytes)) return key_bytes;
  std::u16string scratch;
  std::u16string name;
  DecodeLineName(key_bytes, scratch, name);
  return NameIndexKey(name, out);
}

bool RenameLogFile::AppendEncoded(std::u16string_view name, std::string& bytes) const {
  if (EncodesAsItIs(name)) {
    AppendNameBytes(name, bytes);
    return true;
  }
  EncodeNameInto(name, escaped_);
  AppendNameBytes(escaped_, bytes);
  return false;
}

RenameLogFile::Section* RenameLogFile::Find(std::u16string_view folder) const {
  if (found_section_ != nullptr && folder == found_folder_) return found_section_;
  auto it = folders_.find(KeyOf(folder));
  if (it == folders_.end()) return nullptr;
  found_folder_ = folder;
  found_section_ = it->second;
  return found_section_;
}

RenameLogFile::Section& RenameLogFile::AddSection(std::u16string name) {
  auto section = std::make_unique<Section>();
  section->name = std::move(name);
  section->indexed = true;  // nothing to index yet
  Section& added = *section;
  sections_.push_back(std::move(section));
  if (!folders_.try_emplace(KeyOf(added.name), &added).second) repeats_folders_ = true;
  return added;
}

RenameLogFile::Section& RenameLogFile::FindOrAdd(std::u16string_view folder) {
  if (Section* section = Find(folder)) return *section;
  return AddSection(std::u16string(folder));
}

void RenameLogFile::IndexFolders() {
  folders_.clear();
  found_section_ = nullptr;
  repeats_folders_ = false;
  for (const auto& section : sections_) {
    if (section->erased) continue;
    if (!folders_.try_emplace(KeyOf(section->name), section.get()).second) repeats_folders_ = true;
  }
}

void RenameLogFile::IndexKeys(Section& section) const {
  if (section.indexed) return;
  section.keys.Clear();
  section.keys.Reserve(section.live_count);
  section.repeats_keys = false;
  for (std::size_t i = 0; i < section.lines.size(); ++i) {
    const Section::Line& line = section.lines[i];
    if (!line.live || line.key_length == kNoKey) continue;
    const std::string_view key = LineIndexKey(LineKey(section, i), folded_);
    if (section.keys.Insert(KeyHash(key), static_cast<PositionIndex::Position>(i),
                            HasKey(section, key)) != PositionIndex::kNone) {
      section.repeats_keys = true;
    }
  }
  section.indexed = true;
}

std::string_view RenameLogFile::LineKey(const Section& section, std::size_t line) const {
  const Section::Line& at = section.lines[line];
  return std::string_view(bytes_).substr(at.offset, at.key_length);
}

// With exact comparison the line's key is compared where it lies; a fold is
// made only for a line whose hash matched.
bool RenameLogFile::LineHasKey(const Section& section, std::size_t line,
                               std::string_view name_key) const {
  std::string folded;
  return LineIndexKey(LineKey(section, line), folded) == name_key;
}

std::size_t RenameLogFile::AppendBytes(std::string_view bytes) {
  // Lines refer to bytes_ by 32-bit offsets. No log comes near that: a loaded
  // file is at most kLogSizeLimit, and garbage never outweighs the rest.
  if (bytes.size() > kLineBytesLimit - bytes_.size()) {
    throw std::length_error("rename log too large");
  }
  const std::size_t offset = bytes_.size();
  bytes_ += bytes;
  return offset;
}

void RenameLogFile::CollectGarbage() {
  if (garbage_ < 4096 || garbage_ * 2 < bytes_.size()) return;
  // Sized exactly, so nothing below can fail halfway.
  std::size_t live_bytes = 0;
  for (const auto& section : sections_) {
    for (const Section::Line& line : section->lines) live_bytes += line.live ? line.length : 0;
  }
  std::string kept;
  kept.reserve(live_bytes);
  for (const auto& section : sections_) {
    for (Section::Line& line : section->lines) {
      if (!line.live) continue;
      const std::size_t offset = kept.size();
      kept.append(bytes_, line.offset, line.length);
      line.offset = offset;
    }
  }
  bytes_ = std::move(kept);
  garbage_ = 0;
}

bool RenameLogFile::HasRecord(std::u16string_view folder) const {
  const Section* section = Find(folder);
  return section != nullptr && section->live_count > 0;
}

std::size_t RenameLogFile::RecordSize(std::u16string_view folder) const {
  const Section* section = Find(folder);
  return section == nullptr ? 0 : section->live_count;
}

std::vector<std::u16string> RenameLogFile::ListFolders() const {
  std::vector<std::u16string> folders;
  folders.reserve(sections_.size());
  for (const auto& section : sections_) {
    if (!section->erased) folders.push_back(section->name);
  }
  return folders;
}

std::vector<LogEntry> RenameLogFile::ReadRecord(std::u16string_view folder) const {
  std::vector<LogEntry> entries;
  const Section* section = Find(folder);
  if (section == nullptr) return entries;
  entries.reserve(section->live_count);
  std::u16string scratch;
  for (const auto& line : section->lines) {
    if (!line.live) continue;
    const std::string_view text(bytes_.data() + line.offset, line.length);
    LogEntry& entry = entries.emplace_back();
    if (line.key_length == kNoKey) {
      NameFromBytesInto(text, entry.new_name);
      entry.is_rename = false;
      continue;
    }
    DecodeLineName(text.substr(0, line.key_length), scratch, entry.new_name);
    DecodeLineName(text.substr(line.key_length + 1), scratch, entry.old_name);
  }
  return entries;
}

std::string_view RenameLogFile::WriteEntry(std::u16string_view folder, LogEntryView entry) {
  return *PutEntry(folder, entry, /*replace=*/true);
}

std::optional<std::string_view> RenameLogFile::AddEntry(std::u16string_view folder,
                                                        LogEntryView entry) {
  return PutEntry(folder, entry, /*replace=*/false);
}

std::optional<std::string_view> RenameLogFile::PutEntry(std::u16string_view folder,
                                                        LogEntryView entry, bool replace) {
  file_state_ = FileState::Unknown;
  Section& section = FindOrAdd(folder);
  IndexKeys(section);
  line_.clear();
  const bool key_as_it_is = AppendEncoded(entry.new_name, line_);
  const std::size_t key_length = line_.size();
  line_ += '=';
  AppendEncoded(entry.old_name, line_);
  const std::string_view text = line_;
  // A key spelled as it is is its name's bytes already.
  const std::string_view name_key = key_as_it_is && fs_.Comparison() == NameComparison::Exact
                                        ? text.substr(0, key_length)
                                        : NameIndexKey(entry.new_name, folded_);

  // Filed under the line it will be, which is also the check for the key:
  // one probe of the index.
  const std::size_t hash = KeyHash(name_key);
  const auto added = static_cast<PositionIndex::Position>(section.lines.size());
  const PositionIndex::Position had = section.keys.Insert(hash, added, HasKey(section, name_key));
  if (had != PositionIndex::kNone) {
    if (!replace) return std::nullopt;
    Section::Line& line = section.lines[had];
    const std::size_t replaced = line.length;
    line = {AppendBytes(text), text.size(), key_length, true};
    garbage_ += replaced;
    CollectGarbage();
    return std::string_view(bytes_.data() + line.offset, line.length);
  }
  try {
    section.lines.push_back({AppendBytes(text), text.size(), key_length, true});
  } catch (...) {
    section.keys.Erase(hash, added);
    throw;
  }
  ++section.live_count;
  return std::string_view(bytes_.data() + section.lines.back().offset, text.size());
}

bool RenameLogFile::HasEntry(std::u16string_view folder, std::u16string_view new_name) const {
  Section* section = Find(folder);
  if (section == nullptr) return false;
  IndexKeys(*section);
  const std::string_view name_key = NameIndexKey(new_name, line_);
  return section->keys.Find(KeyHash(name_key), HasKey(*section, name_key)) != PositionIndex::kNone;
}

void RenameLogFile::DeleteEntry(std::u16string_view folder, std::u16string_view new_name) {
  Section* section = Find(folder);
  if (section == nullptr) return;
  file_state_ = FileState::Unknown;
  IndexKeys(*section);
  const std::string_view name_key = NameIndexKey(new_name, line_);
  const std::size_t hash = KeyHash(name_key);
  const PositionIndex::Position index = section->keys.Find(hash, HasKey(*section, name_key));
  if (index == PositionIndex::kNone) return;
  section->keys.Erase(hash, index);
  Section::Line& line = section->lines[index];
  line.live = false;
  garbage_ += line.length;
  --section->live_count;

  if (section->repeats_keys) {
    for (std::size_t i = index + 1; i < section->lines.size(); ++i) {
      if (section->lines[i].live && section->lines[i].key_length != kNoKey &&
          LineHasKey(*section, i, name_key)) {
        section->keys.Insert(hash, static_cast<PositionIndex::Position>(i),
                             HasKey(*section, name_key));
        break;
      }
    }
  }
  const std::size_t dead = section->lines.size() - section->live_count;
  if (dead > 64 && dead > section->live_count) section->DropTombstones();
  CollectGarbage();
}

void RenameLogFile::EraseRecord(std::u16string_view folder) {
  Section* section = Find(folder);
  if (section == nullptr) return;
  file_state_ = FileState::Unknown;
  for (const auto& line : section->lines) {
    if (line.live) garbage_ += line.length;
  }
  section->erased = true;
  section->lines.clear();
  section->live_count = 0;
  section->keys.Clear();
  found_section_ = nullptr;
  if (repeats_folders_) {
    IndexFolders();  // a later section of the same name (a hand-edited file) takes its place
  } else {
    folders_.erase(KeyOf(section->name));
  }
  CollectGarbage();
}

void RenameLogFile::RenameRecord(std::u16string_view folder, std::u16string_view to) {
  Section* section = Find(folder);
  if (section == nullptr) return;
  file_state_ = FileState::Unknown;
  // Sections of the new name can only be empty ones; the moved one would hide
  // behind the first of them.
  std::erase_if(sections_, [&](const auto& s) {
    return s.get() != section && s->live_count == 0 && KeyOf(s->name) == KeyOf(to);
  });
  section->name = std::u16string(to);
  IndexFolders();
}

std::uint64_t RenameLogFile::RecordFingerprint(std::u16string_view folder) const {
  // FNV-1a over the live lines, each closed by a byte no line holds.
  std::uint64_t hash = 14695981039346656037ull;
  auto add = [&hash](char c) { hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull; };
  const Section* section = Find(folder);
  if (section == nullptr) return hash;
  for (const auto& line : section->lines) {
    if (!line.live) continue;
    for (std::size_t i = 0; i < line.length; ++i) add(bytes_[line.offset + i]);
    add('\n');
  }
  return hash;
}

std::string RenameLogFile::HeadingLine(std::u16string_view folder) {
  std::string line(1, '[');
  AppendNameBytes(HeadingText(folder), line);
  line += "]\r\n";
  return line;
}

std::string RenameLogFile::Serialize() const {
  std::vector<std::string> headings;
  headings.reserve(sections_.size());
  std::size_t size = kByteOrderMark.size();
  for (const auto& section : sections_) {
    if (section->erased) {
      headings.emplace_back();
      continue;
    }
    headings.push_back(HeadingLine(section->name));
    size += headings.back().size() + 2;
    for (const auto& line : section->lines) size += line.live ? line.length + 2 : 0;
  }
  std::string text;
  text.reserve(size);
  text += kByteOrderMark;
  for (std::size_t s = 0; s < sections_.size(); ++s) {
    if (sections_[s]->erased) continue;
    text += headings[s];
    for (const auto& line : sections_[s]->lines) {
      if (!line.live) continue;
      text.append(bytes_, line.offset, line.length);
      text += "\r\n";
    }
    text += "\r\n";
  }
  return text;
}

void RenameLogFile::Parse(std::string_view bytes) {
  bytes_.assign(bytes);
  ParseBytes();
  file_state_ = FileState::Unknown;
}

// Reads the lines of bytes_ in place: lines end at CR LF, a lone CR or a
// lone LF, and a NUL ends the text. A line padded around "=" is squeezed
// where it lies, so nothing is copied and bytes_ never moves meanwhile.
void RenameLogFile::ParseBytes() {
  sections_.clear();
  IndexFolders();
  if (bytes_.size() > kLineBytesLimit) throw std::length_error("rename log too large");
  char* const data = bytes_.data();
  const std::size_t end = FindByte(data, 0, bytes_.size(), '\0');
  std::size_t pos =
      std::string_view(bytes_).starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0;
  std::size_t live_bytes = 0;
  std::size_t next_lf = FindByte(data, pos, end, '\n');
  Section* current = nullptr;

  while (pos < end) {
    // Up to the next CR or LF. Searching for each separately lets memchr do
    // the scanning, faster than any loop over the bytes of lines this short;
    // the LF found is kept, so lines ended by lone CRs still cost linear time.
    if (next_lf < pos) next_lf = FindByte(data, pos, end, '\n');
    const std::size_t stop = FindByte(data, pos, next_lf, '\r');
    const std::string_view line(data + pos, stop - pos);
    pos = stop;
    if (pos < end) pos += data[pos] == '\r' && pos + 1 < end && data[pos + 1] == '\n' ? 2 : 1;

    std::size_t equals = line.find('=');
    if (current != nullptr && IsPlainEntry(line, equals)) {
      current->lines.emplace_back(line.data() - data, line.size(), equals, true);
      ++current->live_count;
      live_bytes += line.size();
      continue;
    }

    const std::string_view trimmed = TrimBytes(line);
    if (trimmed.empty() || trimmed.front() == ';') continue;
    if (trimmed.size() >= 2 && trimmed.front() == '[' && trimmed.back() == ']') {
      current =
          &AddSection(HeadingName(NameFromBytes(TrimBytes(trimmed.substr(1, trimmed.size() - 2)))));
      current->indexed = false;
      continue;
    }
    if (current == nullptr) continue;
    Section::Line entry(trimmed.data() - data, trimmed.size(), kNoKey, true);
    if (equals != std::string_view::npos) {
      // "=" is no blank, so trimming kept it.
      equals -= static_cast<std::size_t>(trimmed.data() - line.data());
      const std::string_view key = TrimBytes(trimmed.substr(0, equals));
      const std::string_view value = TrimBytes(trimmed.substr(equals + 1));
      // "key = value" becomes "key=value" over its own bytes.
      char* const key_end = data + (key.data() - data) + key.size();
      *key_end = '=';
      std::memmove(key_end + 1, value.data(), value.size());
      entry = Section::Line(key.data() - data, key.size() + 1 + value.size(), key.size(), true);
    }
    current->lines.push_back(entry);
    ++current->live_count;
    live_bytes += entry.length;
  }
  garbage_ = bytes_.size() - live_bytes;
  CollectGarbage();
}

Status RenameLogFile::Load() {
  Result<std::string> read = fs_.ReadFile(path_, kLogSizeLimit);
  if (!read.ok()) {
    if (read.code() == StatusCode::Missing) {
      Parse({});
      return {};
    }
    return Status::Failure(CannotOpenFileText(path_, read.message()));
  }
  bytes_ = std::move(read).value();
  ParseBytes();
  file_state_ = FileState::Loaded;
  return {};
}

Status RenameLogFile::Save() {
  const Status written = fs_.WriteFileAtomic(path_, Serialize());
  if (written.ok()) {
    file_state_ = FileState::Saved;
    return {};
  }
  file_state_ = FileState::Unknown;  // a failed save may have left anything
  return Status::Failure(CannotCreate(written.message()));
}

bool RenameLogFile::FileMatchesMemory() const {
  switch (file_state_) {
    case FileState::Saved:
      return true;
    case FileState::Loaded:
      // The file as read, unless it was laid out otherwise (by hand).
      return Serialize() == bytes_;
    case FileState::Unknown:
      break;
  }
  return false;
}

std::u16string RenameLogFile::CannotCreate(const std::u16string& error) const {
  // TRANSLATORS: %1 is the rename log's path, %2 the system's reason, a sentence of its own.
  return Filled(Tr("Cannot create file \"%1\". %2"), {path_, error});
}

Result<std::unique_ptr<FileLock>> RenameLogFile::Acquire(std::chrono::milliseconds wait) {
  // A file of its own: the log itself is replaced on every save, and a lock
  // on the replaced file would guard nothing.
  Result<std::unique_ptr<FileLock>> locked = fs_.LockExclusive(path_ + u".lock", wait);
  if (locked.code() == StatusCode::Busy) {
    return Status::Failure(BoxText(LogBusyMessage(path_)), StatusCode::Busy);
  }
  // Nothing can be recorded where the lock cannot even be created.
  if (!locked.ok()) return Status::Failure(CannotCreate(locked.message()));
  if (Status loaded = Load(); !loaded.ok()) return loaded;
  return locked;
}

}  // namespace glyphwash
