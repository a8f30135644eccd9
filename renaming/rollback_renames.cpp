#include "renaming/rollback_renames.h"

#include <exception>
#include <map>
#include <new>
#include <string>

#include "util/encoded_name.h"

namespace glyphwash {

namespace {

std::u16string Number(std::size_t n) {
  const std::string digits = std::to_string(n);
  return std::u16string(digits.begin(), digits.end());
}

constexpr std::u16string_view kSavedSoFar = u"\rRoll back again to restore the rest.";

// Why entries stayed, with how many each.
using Reasons = std::map<std::u16string, std::size_t>;

// Renames each logged entry back, in log order, and drops the entries that
// went back. Returns how many lines are left.
std::size_t RenameBack(const std::u16string& folder, RenameLogFile& log, FileSystem& fs,
                       Reasons& reasons) {
  std::size_t left = 0;
  std::u16string renamed;  // reused for every entry: no allocation per entry
  std::u16string original;
  for (const std::u16string& line : log.ReadRecord(folder)) {
    const std::size_t equals = line.find(u'=');
    if (equals == std::u16string::npos) {  // hand-written: names nothing to rename
      ++left;
      ++reasons[u"Not a rename entry"];
      continue;
    }
    const std::u16string_view key = std::u16string_view(line).substr(0, equals);
    DecodeNameInto(key, renamed);
    DecodeNameInto(std::u16string_view(line).substr(equals + 1), original);
    const Status result = fs.RenameInFolder(folder, renamed, original);
    // An entry whose new name is gone and whose old name is there again is
    // back already: a Rollback that was killed got that far, or Apply was
    // killed between recording the entry and renaming.
    if (result.ok() ||
        (!fs.Exists(JoinPath(folder, renamed)) && fs.Exists(JoinPath(folder, original)))) {
      log.DeleteEntry(folder, key);
    } else {
      ++left;
      ++reasons[result.message()];
    }
  }
  return left;
}

std::u16string NotRestored(std::size_t left, const Reasons& reasons) {
  std::u16string text = Number(left) + u" filenames were not restored";
  for (const auto& [reason, count] : reasons) text += u"\r" + reason + u": " + Number(count);
  return text;
}

std::vector<UserMessage> RollbackHeld(const std::u16string& folder, RenameLogFile& log,
                                      FileSystem& fs) {
  std::vector<UserMessage> messages;
  try {
    Reasons reasons;
    if (const std::size_t left = RenameBack(folder, log, fs, reasons); left > 0) {
      messages.push_back({UserMessage::Icon::Warning, NotRestored(left, reasons)});
    } else {
      log.EraseRecord(folder);
    }
  } catch (const std::bad_alloc&) {
    messages.push_back(
        {UserMessage::Icon::Error,
         u"The rollback stopped: the program ran out of memory." + std::u16string(kSavedSoFar)});
  } catch (const std::exception&) {
    // The library's own text means nothing to the user.
    messages.push_back({UserMessage::Icon::Error, u"The rollback stopped on an unexpected error." +
                                                      std::u16string(kSavedSoFar)});
  }
  // Should this fail, the file still lists the entries that went back, and
  // the next Rollback finds them back already.
  if (Status saved = log.Save(); !saved.ok()) {
    messages.push_back({UserMessage::Icon::Error, std::move(saved).message()});
  }
  return messages;
}

}  // namespace

CommandResult RollbackRenames(const std::u16string& folder, RenameLogFile& log, FileSystem& fs) {
  CommandResult result;
  // An empty path would look for its entries under "/".
  if (!folder.empty()) {
    const Result<std::unique_ptr<FileLock>> hold = log.Acquire(RenameLogFile::kLockWait);
    if (hold.ok()) {
      result.messages = RollbackHeld(folder, log, fs);
    } else {
      result.messages.push_back({UserMessage::Icon::Error, hold.message()});
    }
  }
  result.availability = ComputeAvailability(folder, 0, log);
  return result;
}

}  // namespace glyphwash
