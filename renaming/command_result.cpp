#include "renaming/command_result.h"

#include <new>
#include <string>
#include <utility>

#include "util/translation.h"

namespace glyphwash {

namespace {

std::u16string StoppedText(StoppedWork work, bool out_of_memory) {
  switch (work) {
    case StoppedWork::Listing:
      return out_of_memory ? Tr("The listing stopped: the program ran out of memory.")
                           : Tr("The listing stopped on an unexpected error.");
    case StoppedWork::Check:
      return out_of_memory
                 ? Tr("The check of the new names stopped: the program ran out of memory.")
                 : Tr("The check of the new names stopped on an unexpected error.");
    case StoppedWork::Renaming:
      return out_of_memory ? Tr("The renaming stopped: the program ran out of memory.")
                           : Tr("The renaming stopped on an unexpected error.");
    case StoppedWork::Rollback:
      break;
  }
  return out_of_memory ? Tr("The rollback stopped: the program ran out of memory.")
                       : Tr("The rollback stopped on an unexpected error.");
}

}  // namespace

std::u16string RecordedSoFarText() {
  return Tr("The renames done before are recorded and can be rolled back.");
}

std::u16string SavedSoFarText() { return Tr("Roll back again to restore the rest."); }

UserMessage StoppedMessage(const std::exception& stopped, StoppedWork work,
                           std::u16string_view then) {
  std::u16string text = StoppedText(work, dynamic_cast<const std::bad_alloc*>(&stopped) != nullptr);
  return {.icon = UserMessage::Icon::Error,
          .text = std::move(text),
          .kind = UserMessage::Kind::Stopped,
          .advice = std::u16string(then)};
}

UserMessage StoppedMessage(const std::exception_ptr& stopped, StoppedWork work,
                           std::u16string_view then, std::u16string folder) {
  UserMessage message;
  try {
    std::rethrow_exception(stopped);
  } catch (const std::exception& e) {
    message = StoppedMessage(e, work, then);
  } catch (...) {
    message = StoppedMessage(std::exception(), work, then);
  }
  message.path = std::move(folder);
  return message;
}

UserMessage LockFailedMessage(const Status& failure, const std::u16string& log_path) {
  if (failure.code() == StatusCode::Busy) return LogBusyMessage(log_path);
  return {UserMessage::Icon::Error, failure.message()};
}

}  // namespace glyphwash
