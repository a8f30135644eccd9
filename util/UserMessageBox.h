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

// The report for a failure the command did not expect: an error box.
void ShowError(QWidget* parent, const std::u16string& text);

}  // namespace glyphwash
