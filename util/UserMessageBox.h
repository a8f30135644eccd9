#pragma once

#include <string>
#include <vector>

#include "util/user_message.h"

class QWidget;

namespace glyphwash {

// Shows the message in a modal box with its icon and one OK button: its
// BoxText, each "\r" a line break.
void ShowUserMessage(QWidget* parent, const UserMessage& message);
void ShowUserMessages(QWidget* parent, const std::vector<UserMessage>& messages);

// Asks `text` in a modal box with Yes and No, shown as ShowUserMessage shows
// a text, before something that cannot be undone: No is the default button
// and Esc's answer. Whether the user said Yes.
bool AskUserQuestion(QWidget* parent, const std::u16string& text);

// The report for a failure the command did not expect: an error box.
void ShowError(QWidget* parent, const std::u16string& text);

}  // namespace glyphwash
