#include "util/UserMessageBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QString>

namespace glyphwash {

void ShowUserMessage(QWidget* parent, const UserMessage& message) {
  QString text = QString::fromStdU16String(message.text);
  text.replace(u'\r', u'\n');
  const QMessageBox::Icon icon =
      message.icon == UserMessage::Icon::Error ? QMessageBox::Critical : QMessageBox::Warning;
  QMessageBox box(icon, QApplication::applicationName(), text, QMessageBox::Ok, parent);
  box.exec();
}

void ShowUserMessages(QWidget* parent, const std::vector<UserMessage>& messages) {
  for (const UserMessage& message : messages) ShowUserMessage(parent, message);
}

void ShowError(QWidget* parent, const std::u16string& text) {
  ShowUserMessage(parent, {UserMessage::Icon::Error, text});
}

}  // namespace glyphwash
