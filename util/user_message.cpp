#include "util/user_message.h"

#include <map>
#include <utility>

#include "platform/number_text.h"
#include "util/encoded_name.h"
#include "util/translation.h"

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

// A translated text's line breaks as the box's ("\r"). Before it is filled:
// a name keeps whatever it holds.
std::u16string BoxBreaks(std::u16string text) {
  for (char16_t& unit : text) {
    if (unit == u'\n') unit = u'\r';
  }
  return text;
}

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
    return {UserMessage::Icon::Warning,
            Tr("The renaming was stopped before any entry was renamed.")};
  }
  return {.icon = UserMessage::Icon::Warning,
          // TRANSLATORS: %1 entries renamed before the user stopped, of %2 in all (the plural
          // form follows %2).
          .text = Filled(TrN("The renaming was stopped: %1 of %2 entries were renamed.",
                             "The renaming was stopped: %1 of %2 entries were renamed.", total),
                         {DecimalText(done), DecimalText(total)}),
          .advice = Tr("They are recorded and can be rolled back.")};
}

UserMessage RollbackStoppedMessage(std::size_t done, std::size_t total) {
  return {.icon = UserMessage::Icon::Warning,
          // TRANSLATORS: %1 entries given their old names back before the user stopped, of %2
          // in all (the plural form follows %2).
          .text = Filled(TrN("The rollback was stopped: %1 of %2 entries were restored.",
                             "The rollback was stopped: %1 of %2 entries were restored.", total),
                         {DecimalText(done), DecimalText(total)}),
          .advice = Tr("The rest stay recorded; roll back again to restore them.")};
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
    return Filled(
        BoxBreaks(
            // TRANSLATORS: a question, with Yes and No; %1 is a folder's path. "\n" breaks the
            // line.
            Tr("Delete the record of \"%1\"?\nIts renames can then no longer be rolled back.")),
        {folders.front()});
  }
  return Filled(
      // TRANSLATORS: a question, with Yes and No; %1 is a number of folders, 2 or more (one
      // folder has the message before). "\n" breaks the line.
      BoxBreaks(TrN("Delete the records of %1 folder?\nTheir renames can then no longer be "
                    "rolled back.",
                    "Delete the records of %1 folders?\nTheir renames can then no longer "
                    "be rolled back.",
                    folders.size())),
      {DecimalText(folders.size())});
}

UserMessage RecordsKeptMessage(const std::vector<std::u16string>& folders) {
  std::u16string lines;
  for (const std::u16string& folder : folders) lines += u"\r" + folder;
  return {UserMessage::Icon::Warning,
          Filled(BoxBreaks(
                     // TRANSLATORS: %1 is the folders' paths, each on a line of its own.
                     Tr("Renames have been recorded since the log was opened; these records were "
                        "kept:%1\nOpen the log again to see them.")),
                 {lines})};
}

std::u16string CannotOpenFileText(std::u16string_view path, std::u16string_view reason) {
  // TRANSLATORS: %1 is a file's path, %2 the system's reason, a sentence of its own.
  return Filled(Tr("Cannot open file \"%1\". %2"), {path, reason});
}

std::u16string BoxText(const UserMessage& message) {
  using Kind = UserMessage::Kind;
  switch (message.kind) {
    case Kind::Text:
      return message.advice.empty() ? message.text : message.text + u"\r" + message.advice;
    case Kind::RenameFailed: {
      const RenameProblem& problem = message.problems.front();
      // TRANSLATORS: %1 is the old name, %2 the new one and %3 the system's reason; "\n"
      // breaks the lines, so that each name has a line of its own.
      std::u16string text = Filled(BoxBreaks(Tr("Error renaming\n%1\nto\n%2\n%3")),
                                   {problem.from, problem.to, problem.reason});
      if (!message.advice.empty()) text += u"\r" + message.advice;
      return text;
    }
    case Kind::NotRestored: {
      // Each reason once, with how many entries it kept.
      std::map<std::u16string, std::size_t> reasons;
      for (const RenameProblem& problem : message.problems) ++reasons[problem.reason];
      // TRANSLATORS: the first line of a box whose next lines name each reason and how many
      // entries it kept back.
      std::u16string text = Filled(TrN("%1 filenames were not restored",
                                       "%1 filenames were not restored", message.problems.size()),
                                   {DecimalText(message.problems.size())});
      for (const auto& [reason, count] : reasons) {
        // TRANSLATORS: a line of the box: the system's reason, and how many entries it kept.
        text += u"\r" + Filled(Tr("%1: %2"), {reason, DecimalText(count)});
      }
      return text;
    }
    case Kind::LogBusy:
      // TRANSLATORS: %1 is the rename log's path, on a line of its own.
      return Filled(BoxBreaks(Tr("The rename log is in use by another Glyphwash window or "
                                 "command\n%1\nTry again when it has finished.")),
                    {message.path});
    case Kind::RecordedSinceListing:
      // TRANSLATORS: %1 is the folder's path, on a line of its own.
      return Filled(BoxBreaks(Tr("Renames have been recorded for this folder since it was "
                                 "listed\n%1\nRefresh the list (F5) and roll them back first.")),
                    {message.path});
    case Kind::DataFolderFailed:
      // TRANSLATORS: %1 is the folder's path, on a line of its own.
      return Filled(BoxBreaks(Tr("Error accessing the application data directory\n%1")),
                    {message.path});
    case Kind::FolderUnreadable:
      // TRANSLATORS: %1 is a folder's path, %2 the reason, a sentence of its own.
      return Filled(Tr("Cannot open folder \"%1\". %2"), {message.path, message.reason});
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
          // TRANSLATORS: a line the command line prints: %1 and %2 are the old and the new name in
          // quotes.
          Filled(Tr("cannot rename %1 to %2"), {Quoted(problem.from), Quoted(problem.to)}),
          problem.reason);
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
                // TRANSLATORS: %1 is a line of the rename log, in quotes.
                ? Filled(Tr("cannot restore the record line %1"), {Quoted(problem.from)})
                // TRANSLATORS: %1 is the name now, %2 the old name it should get back, in quotes.
                : Filled(Tr("cannot rename %1 back to %2"),
                         {Quoted(problem.from), Quoted(problem.to)}),
            problem.reason));
      }
      return lines;
    }
    case Kind::LogBusy:
      // TRANSLATORS: %1 is the rename log's path, in quotes.
      return {Filled(Tr("the rename log %1 is in use by another Glyphwash window or command; try "
                        "again when it has finished"),
                     {Quoted(message.path)})};
    case Kind::RecordedSinceListing:
      // The folder goes before the line.
      return {
          Tr("renames have been recorded for this folder since it was listed; roll them back "
             "first")};
    case Kind::DataFolderFailed:
      return {WithReason(
          // TRANSLATORS: %1 is the folder's path, in quotes.
          Filled(Tr("cannot create the application data directory %1"), {Quoted(message.path)}),
          message.reason)};
    case Kind::FolderUnreadable:
      return {WithReason(Tr("cannot open the folder"), message.reason)};
  }
  return {EscapeForDisplay(message.text)};
}

}  // namespace glyphwash
