#include "util/UserMessageBox.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QString>
#include <QStringList>
#include <algorithm>

namespace glyphwash {

namespace {

// The widest a word of the text may be. The toolkit keeps a message box to
// half the screen, at most 500 pixels, by wrapping its text at spaces; a
// longer word is broken wherever it reaches the edge, or, past the screen's
// width, pushes the box off the screen. So a word stays within that width,
// less the icon and margins, and each name keeps a row of its own.
int WordWidthLimit(const QScreen* screen) {
  const int screen_width = screen != nullptr ? screen->availableGeometry().width() : 800;
  return std::max(std::min(screen_width / 2, 500) - 100, 120);
}

// Each word too wide for the box loses its middle, so that a long name still
// shows how it begins and ends, and the lines after it stay in view. Shorter
// words are left to wrap as usual.
QString ElideLongWords(const QString& text, const QFontMetrics& metrics, int width) {
  QStringList lines = text.split(u'\n');
  for (QString& line : lines) {
    QStringList words = line.split(u' ');
    for (QString& word : words) {
      if (metrics.horizontalAdvance(word) > width) {
        word = metrics.elidedText(word, Qt::ElideMiddle, width);
      }
    }
    line = words.join(u' ');
  }
  return lines.join(u'\n');
}

// Gives the box `text` ("\r" breaking its lines), long names shortened.
void SetBoxText(QMessageBox& box, const std::u16string& box_text) {
  QString text = QString::fromStdU16String(box_text);
  text.replace(u'\r', u'\n');
  // Names are shown as they are, never read as markup.
  box.setTextFormat(Qt::PlainText);
  const auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
  const QFontMetrics metrics = label != nullptr ? label->fontMetrics() : box.fontMetrics();
  const QString shown = ElideLongWords(text, metrics, WordWidthLimit(box.screen()));
  box.setText(shown);
  // The whole text stays readable and copyable in the details.
  if (shown != text) box.setDetailedText(text);
}

}  // namespace

void ShowUserMessage(QWidget* parent, const UserMessage& message) {
  const QMessageBox::Icon icon =
      message.icon == UserMessage::Icon::Error ? QMessageBox::Critical : QMessageBox::Warning;
  QMessageBox box(icon, QApplication::applicationName(), QString(), QMessageBox::Ok, parent);
  SetBoxText(box, BoxText(message));
  box.exec();
}

bool AskUserQuestion(QWidget* parent, const std::u16string& text) {
  QMessageBox box(QMessageBox::Warning, QApplication::applicationName(), QString(),
                  QMessageBox::Yes | QMessageBox::No, parent);
  SetBoxText(box, text);
  box.setDefaultButton(QMessageBox::No);
  box.setEscapeButton(QMessageBox::No);
  return box.exec() == QMessageBox::Yes;
}

void ShowUserMessages(QWidget* parent, const std::vector<UserMessage>& messages) {
  for (const UserMessage& message : messages) ShowUserMessage(parent, message);
}

void ShowError(QWidget* parent, const std::u16string& text) {
  ShowUserMessage(parent, {UserMessage::Icon::Error, text});
}

}  // namespace glyphwash
