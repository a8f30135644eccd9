#include "renamelist/subst_table.h"

#include <algorithm>
#include <utility>

#include "platform/path_syntax.h"
#include "platform/text_decoding.h"
#include "util/user_message.h"

namespace glyphwash {

namespace {

constexpr std::size_t kUnitCount = 0x10000;
const std::u16string kDeletionMarker = u"<";

}  // namespace

// The table is small, but every listing filters every name: one lookup per
// character instead of a scan of every line keeps a large folder quick.
SubstTable::SubstTable(std::vector<std::u16string> lines)
    : lines_(std::move(lines)), unit_action_(kUnitCount), spans_(lines_.size()) {
  for (std::size_t unit = 0; unit < kUnitCount; ++unit) {
    unit_action_[unit] = static_cast<std::int32_t>(unit);
  }
  std::vector<bool> taken(kUnitCount, false);
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const std::u16string& line = lines_[i];
    const std::size_t separator = line.find(u'=');
    if (separator == std::u16string::npos) continue;  // no character set: never matches
    const std::u16string_view replacement = std::u16string_view(line).substr(0, separator);
    const bool deletes = replacement == kDeletionMarker;
    if (!deletes) {
      spans_[i] = {static_cast<std::uint32_t>(pool_.size()),
                   static_cast<std::uint32_t>(replacement.size())};
      pool_ += replacement;
      widest_ = std::max(widest_, replacement.size());
    }
    const bool single_unit = !deletes && replacement.size() == 1;
    const std::int32_t action =
        single_unit ? static_cast<std::int32_t>(replacement[0]) : -static_cast<std::int32_t>(i) - 1;
    for (std::size_t k = separator + 1; k < line.size(); ++k) {
      const char16_t unit = line[k];
      if (taken[unit]) continue;  // an earlier line has it
      taken[unit] = true;
      unit_action_[unit] = action;
    }
  }
}

// Inserted text is never examined again and a deletion lets the next
// character of the name slide in, so every character of the name is looked
// at exactly once, in order.
char16_t* SubstTable::Substitute(std::u16string_view name, char16_t* out) const {
  const std::int32_t* actions = unit_action_.data();
  for (const char16_t c : name) {
    const std::int32_t action = actions[c];
    if (action >= 0) {
      *out++ = static_cast<char16_t>(action);
    } else {
      // Replacements are a unit or two: a loop beats a call to memmove.
      const Span span = spans_[-(action + 1)];
      const char16_t* from = pool_.data() + span.offset;
      for (std::uint32_t k = 0; k < span.length; ++k) *out++ = from[k];
    }
  }
  return out;
}

// One pass into a buffer with room for the longest possible result: on the
// stack for any usual name, so that the result is allocated once, at its size.
std::u16string SubstTable::FilterName(std::u16string_view name) const {
  if (unit_action_.empty()) return std::u16string(name);
  constexpr std::size_t kStackUnits = 1024;
  const std::size_t most = name.size() * widest_;
  if (most <= kStackUnits) {
    char16_t buffer[kStackUnits];
    return std::u16string(buffer, Substitute(name, buffer));
  }
  std::u16string result(most, u'\0');
  result.resize(static_cast<std::size_t>(Substitute(name, result.data()) - result.data()));
  return result;
}

void SubstTable::FilterNameInto(std::u16string_view name, std::u16string& out) const {
  if (unit_action_.empty()) {
    out.assign(name);
    return;
  }
  out.resize(name.size() * widest_);
  out.resize(static_cast<std::size_t>(Substitute(name, out.data()) - out.data()));
}

std::u16string FilterNameByScan(const std::vector<std::u16string>& lines,
                                std::u16string_view name) {
  std::u16string text(name);
  std::size_t position = 0;
  while (position < text.size()) {
    const char16_t c = text[position];
    const std::u16string* match = nullptr;
    std::size_t separator = 0;
    for (const std::u16string& line : lines) {
      separator = line.find(u'=');
      if (separator != std::u16string::npos &&
          line.find(c, separator + 1) != std::u16string::npos) {
        match = &line;
        break;
      }
    }
    if (match == nullptr) {
      ++position;
      continue;
    }
    const std::u16string replacement = match->substr(0, separator);
    if (replacement == kDeletionMarker) {
      text.erase(position, 1);
    } else {
      text.replace(position, 1, replacement);
      position += replacement.size();
    }
  }
  return text;
}

std::u16string SubstTablePath(std::u16string_view executable_path) {
  return WithoutExtension(executable_path) + u".ini";
}

Status ReadSubstTable(FileSystem& fs, const std::u16string& path, SubstTable& table) {
  const Result<std::string> read = fs.ReadFile(path, kSubstTableSizeLimit);
  if (read.code() == StatusCode::Missing) return Status::Failure(StatusCode::Missing);
  if (!read.ok()) return Status::Failure(CannotOpenFileText(path, read.message()));
  table = SubstTable(SplitLines(DecodeText(*read)));
  return {};
}

Status LoadSubstTable(FileSystem& fs, const std::u16string& path, SubstTable& table) {
  table = SubstTable();
  Status read = ReadSubstTable(fs, path, table);
  if (read.code() == StatusCode::Missing) return {};
  return read;
}

}  // namespace glyphwash
