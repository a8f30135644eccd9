#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace glyphwash {

// An entry that was not renamed: from `from` to `to`, for `reason` (the
// system's text, such as "File exists").
struct RenameProblem {
  std::u16string from;
  std::u16string to;
  std::u16string reason;

  friend bool operator==(const RenameProblem&, const RenameProblem&) = default;
};

// A message for the user. It keeps what happened, the names it concerns and
// the reason apart, so that the window shows it in a box (BoxText) and the
// command line as one line per problem (ShellLines), both in the words kept
// in user_message.cpp.
struct UserMessage {
  enum class Icon { Error, Warning };
  enum class Kind {
    Text,                  // `text` as it stands, then `advice`
    RenameFailed,          // Apply could not rename problems[0]
    NotRestored,           // Rollback left every entry of `problems` (from the new name to the old)
    LogBusy,               // the rename log `path` is held by another program
    RecordedSinceListing,  // another program recorded renames in the folder `path` meanwhile
    DataFolderFailed,      // the data folder `path` could not be created, for `reason`
    FolderUnreadable,      // the folder `path` cannot be opened, for `reason`
    Stopped,               // `text` and `advice` as Text; the window names the folder `path` too
  };

  // Every member has an initializer, so that {icon, text} makes a Text.
  Icon icon = Icon::Error;
  std::u16string text{};
  Kind kind = Kind::Text;
  std::u16string path{};
  std::u16string reason{};
  std::u16string advice{};  // what the user can do now
  std::vector<RenameProblem> problems{};

  // Equal when the window shows the same box: the same icon and text.
  friend bool operator==(const UserMessage& a, const UserMessage& b);
};

UserMessage RenameFailedMessage(std::u16string from, std::u16string to, std::u16string reason);
UserMessage NotRestoredMessage(std::vector<RenameProblem> left);
UserMessage LogBusyMessage(std::u16string log_path);
UserMessage RecordedSinceListingMessage(std::u16string folder);
UserMessage DataFolderFailedMessage(std::u16string data_folder, std::u16string reason);
UserMessage FolderUnreadableMessage(std::u16string folder, std::u16string reason);
// The user stopped Apply after `done` of `total` renames, or Rollback after
// `done` of `total` entries went back.
UserMessage ApplyStoppedMessage(std::size_t done, std::size_t total);
UserMessage RollbackStoppedMessage(std::size_t done, std::size_t total);

// The log dialog's question before it deletes the records of `folders`: a
// batch whose record is gone can never be rolled back. "\r" breaks its lines.
std::u16string DeleteRecordsQuestion(const std::vector<std::u16string>& folders);

// The log dialog's warning after a delete that kept the records of `folders`,
// in which another program recorded renames since the log was opened.
UserMessage RecordsKeptMessage(const std::vector<std::u16string>& folders);

// `Cannot open file "<path>". <reason>`: a file the program reads (the log,
// the table) that is there but cannot be read.
std::u16string CannotOpenFileText(std::u16string_view path, std::u16string_view reason);

// The text of the window's message box; "\r" breaks its lines.
std::u16string BoxText(const UserMessage& message);

// The message as the command line prints it: a line for each problem, with
// no line break inside, names quoted and escaped as `list` prints them
// (EscapeForDisplay), without the "glyphwash: FOLDER: " that goes before
// each line.
std::vector<std::u16string> ShellLines(const UserMessage& message);

}  // namespace glyphwash
