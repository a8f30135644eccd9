#include "util/user_message.h"

#include <map>
#include <utility>

#include "platform/number_text.h"
#include "util/encoded_name.h"

namespace glyphwash {

namespace {

UserMessage Message(UserMessage::Icon icon, UserMessage::Kind kind, std::u16string path = {},
                    std::u16string reason = {}) {
  UserMessage message;
  message.icon = icon;
  message.kind = kind;
  message.path = std::move(path);
  message.reason = std::move(reason);
  return message;
}

// A name or path in a shell line: between single quotes, escaped as `list`
// prints names.
std::u16string Quoted(std::u16string_view name) { return u"'" + EscapeForDisplay(name) + u"'"; }

std::u16string WithReason(std::u16string line, const std::u16string& reason) {
  if (!reason.empty()) line += u": " + EscapeForDisplay(reason);
  return line;
}

}  // namespace

bool operator==(const UserMessage& a, const UserMessage& b) {
  return a.icon == b.icon && BoxText(a) == BoxText(b);
}

UserMessage RenameFailedMessage(std::u16string from, std::u16string to, std::u16string reason) {
  UserMessage message = Message(UserMessage::Icon::Error, UserMessage::Kind::RenameFailed);
  message.problems.push_back({std::move(from), std::move(to), std::move(reason)});
  return message;
}

UserMessage NotRestoredMessage(std::vector<RenameProblem> left) {
  UserMessage message = Message(UserMessage::Icon::Warning, UserMessage::Kind::NotRestored);
  message.problems = std::move(left);
  return message;
}

UserMessage LogBusyMessage(std::u16string log_path) {
  return Message(UserMessage::Icon::Error, UserMessage::Kind::LogBusy, std::move(log_path));
}

UserMessage RecordedSinceListingMessage(std::u16string folder) {
  return Message(UserMessage::Icon::Warning, UserMessage::Kind::RecordedSinceListing,
                 std::move(folder));
}

UserMessage ApplyStoppedMessage(std::size_t done, std::size_t total) {
  if (done == 0) {
    return {UserMessage::Icon::Warning, u"The renaming was stopped before any entry was renamed."};
  }
  return {.icon = UserMessage::Icon::Warning,
          .text = u"The renaming was stopped: " + DecimalText(done) + u" of " + DecimalText(total) +
                  u" entries were renamed.",
          .advice = u"They are recorded and can be rolled back."};
}

UserMessage RollbackStoppedMessage(std::size_t done, std::size_t total) {
  return {.icon = UserMessage::Icon::Warning,
          .text = u"The rollback was stopped: " + DecimalText(done) + u" of " + DecimalText(total) +
                  u" entries were restored.",
          .advice = u"The rest stay recorded; roll back again to restore them."};
}

UserMessage DataFolderFailedMessage(std::u16string data_folder, std::u16string reason) {
  return Message(UserMessage::Icon::Error, UserMessage::Kind::DataFolderFailed,
                 std::move(data_folder), std::move(reason));
}

UserMessage FolderUnreadableMessage(std::u16string folder, std::u16string reason) {
  return Message(UserMessage::Icon::Error, UserMessage::Kind::FolderUnreadable, std::move(folder),
                 std::move(reason));
}

std::u16string DeleteRecordsQuestion(const std::vector<std::u16string>& folders) {
  if (folders.size() == 1) {
    return u"Delete the record of \"" + folders.front() +
           u"\"?\rIts renames can then no longer be rolled back.";
  }
  return u"Delete the records of " + DecimalText(folders.size()) +
         u" folders?\rTheir renames can then no longer be rolled back.";
}

std::u16string CannotOpenFileText(std::u16string_view path, std::u16string_view reason) {
  std::u16string text = u"Cannot open file \"";
  text += path;
  text += u"\". ";
  text += reason;
  return text;
}

std::u16string BoxText(const UserMessage& message) {
  using Kind = UserMessage::Kind;
  switch (message.kind) {
    case Kind::Text:
      return message.advice.empty() ? message.text : message.text + u"\r" + message.advice;
    case Kind::RenameFailed: {
      const RenameProblem& problem = message.problems.front();
      std::u16string text =
          u"Error renaming\r" + problem.from + u"\rto\r" + problem.to + u"\r" + problem.reason;
      if (!message.advice.empty()) text += u"\r" + message.advice;
      return text;
    }
    case Kind::NotRestored: {
      // Each reason once, with how many entries it kept.
      std::map<std::u16string, std::size_t> reasons;
      for (const RenameProblem& problem : message.problems) ++reasons[problem.reason];
      std::u16string text = DecimalText(message.problems.size()) + u" filenames were not restored";
      for (const auto& [reason, count] : reasons) {
        text += u"\r" + reason + u": " + DecimalText(count);
      }
      return text;
    }
    case Kind::LogBusy:
      return u"The rename log is in use by another Glyphwash window or command\r" + message.path +
             u"\rTry again when it has finished.";
    case Kind::RecordedSinceListing:
      return u"Renames have been recorded for this folder since it was listed\r" + message.path +
             u"\rRefresh the list (F5) and roll them back first.";
    case Kind::DataFolderFailed:
      return u"Error accessing the application data directory\r" + message.path;
    case Kind::FolderUnreadable:
      return u"Cannot open folder \"" + message.path + u"\". " + message.reason;
    case Kind::Stopped: {
      std::u16string text = message.text;
      for (const std::u16string* line : {&message.path, &message.advice}) {
        if (!line->empty()) text += u"\r" + *line;
      }
      return text;
    }
  }
  return message.text;
}

std::vector<std::u16string> ShellLines(const UserMessage& message) {
  using Kind = UserMessage::Kind;
  switch (message.kind) {
    case Kind::Text:
    case Kind::Stopped:  // the line is already after the folder's path
      return {EscapeForDisplay(message.advice.empty() ? message.text
                                                      : message.text + u" " + message.advice)};
    case Kind::RenameFailed: {
      const RenameProblem& problem = message.problems.front();
      std::u16string line = WithReason(
          u"cannot rename " + Quoted(problem.from) + u" to " + Quoted(problem.to), problem.reason);
      if (!message.advice.empty()) line += u"; " + EscapeForDisplay(message.advice);
      return {line};
    }
    case Kind::NotRestored: {
      std::vector<std::u16string> lines;
      lines.reserve(message.problems.size());
      for (const RenameProblem& problem : message.problems) {
        // A line of the record that names no rename has no new name.
        lines.push_back(WithReason(
            problem.to.empty()
                ? u"cannot restore the record line " + Quoted(problem.from)
                : u"cannot rename " + Quoted(problem.from) + u" back to " + Quoted(problem.to),
            problem.reason));
      }
      return lines;
    }
    case Kind::LogBusy:
      return {u"the rename log " + Quoted(message.path) +
              u" is in use by another Glyphwash window or command; try again when it has "
              u"finished"};
    case Kind::RecordedSinceListing:
      // The folder goes before the line.
      return {
          u"renames have been recorded for this folder since it was listed; roll them back "
          u"first"};
    case Kind::DataFolderFailed:
      return {WithReason(u"cannot create the application data directory " + Quoted(message.path),
                         message.reason)};
    case Kind::FolderUnreadable:
      return {WithReason(u"cannot open the folder", message.reason)};
  }
  return {EscapeForDisplay(message.text)};
}

}  // namespace glyphwash
