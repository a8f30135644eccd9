#include "renaming/rollback_renames.h"

#include <exception>
#include <string>

#include "platform/name_codec.h"
#include "util/encoded_name.h"

namespace glyphwash {

namespace {

// Renames each logged entry back, in log order, and drops the entries that
// went back. Returns how many lines are left.
std::size_t RenameBack(const std::u16string& folder, RenameLogFile& log, FileSystem& fs) {
  std::size_t left = 0;
  for (const std::u16string& line : log.ReadRecord(folder)) {
    const std::size_t equals = line.find(u'=');
    if (equals == std::u16string::npos) {  // hand-written: names nothing to rename
      ++left;
      continue;
    }
    const std::u16string_view key = std::u16string_view(line).substr(0, equals);
    const std::u16string_view value = std::u16string_view(line).substr(equals + 1);
    if (fs.Rename(JoinPath(folder, DecodeName(key)), JoinPath(folder, DecodeName(value)))) {
      log.DeleteEntry(folder, key);
    } else {
      ++left;
    }
  }
  return left;
}

std::u16string Number(std::size_t n) {
  const std::string digits = std::to_string(n);
  return std::u16string(digits.begin(), digits.end());
}

}  // namespace

std::vector<UserMessage> RollbackRenames(const std::u16string& folder, RenameLogFile& log,
                                         FileSystem& fs) {
  std::vector<UserMessage> messages;
  if (folder.empty()) return messages;  // its entries would be looked for under "/"
  try {
    const std::size_t left = RenameBack(folder, log, fs);
    if (left > 0) {
      messages.push_back(
          {UserMessage::Icon::Warning, Number(left) + u" filenames were not restored"});
    } else {
      log.EraseRecord(folder);
    }
  } catch (const std::exception& e) {
    messages.push_back({UserMessage::Icon::Error, NameFromBytes(e.what())});
  }
  if (auto error = log.Save()) messages.push_back({UserMessage::Icon::Error, *error});
  return messages;
}

}  // namespace glyphwash
