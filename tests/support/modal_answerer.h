#pragma once

// For the UI tests: answers the modal windows a test provokes, from the
// modal loop they run in.

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <functional>
#include <utility>
#include <vector>

namespace glyphwash::testing {

// While it lives, every modal message box that comes up is recorded and
// closed with OK, and the next modal dialog of another kind is handed to the
// handler set with OnDialog (which must close it). A box raised from inside
// the handler needs an answerer of its own, made in the handler.
class ModalAnswerer {
 public:
  struct Box {
    QMessageBox::Icon icon;
    // The whole message: a box that shows long names shortened has it in
    // its details.
    QString text;
    // The button that closed it; NoButton when the answerer closed it with
    // OK, which it does not have.
    QMessageBox::StandardButton answer = QMessageBox::NoButton;
  };

  ModalAnswerer() {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Answer(); });
    timer_.start();
  }

  void OnDialog(std::function<void(QDialog&)> handler) { handler_ = std::move(handler); }
  // A box that asks (Yes and No) is answered with `answer` and recorded like
  // the others; by default it gets OK, which is neither.
  void AnswerQuestionsWith(QMessageBox::StandardButton answer) { question_answer_ = answer; }
  // A box that asks gets the key, as from the user: Return takes its
  // default button, Esc its escape button. Boxes().answer tells which.
  void AnswerQuestionsWithKey(Qt::Key key) { question_key_ = key; }
  // A box that asks with buttons of its own ("Apply the other 3 renames")
  // gets a click on the one with this caption, its mnemonic left out.
  void AnswerQuestionsWithButton(const QString& caption) { question_button_ = caption; }

  const std::vector<Box>& Boxes() const { return boxes_; }
  QStringList Texts() const {
    QStringList texts;
    for (const Box& box : boxes_) texts << box.text;
    return texts;
  }
  bool DialogHandled() const { return dialog_handled_; }

 private:
  void Answer() {
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      const QString whole = box->detailedText().isEmpty() ? box->text() : box->detailedText();
      boxes_.push_back({box->icon(), whole});
      const bool asks = (box->button(QMessageBox::Yes) && box->button(QMessageBox::No)) ||
                        (box->button(QMessageBox::Cancel) && box->buttons().size() > 1);
      QAbstractButton* named = nullptr;
      for (QAbstractButton* button : box->buttons()) {
        if (!question_button_.isEmpty() && button->text().remove(u'&') == question_button_) {
          named = button;
        }
      }
      if (asks && named) {
        named->click();
      } else if (asks && question_key_ != 0) {
        QTest::keyClick(box, static_cast<Qt::Key>(question_key_));
      } else if (QAbstractButton* answer = box->button(question_answer_)) {
        answer->click();
      }
      if (box->isVisible()) {
        box->done(QMessageBox::Ok);
      } else {
        boxes_.back().answer = box->standardButton(box->clickedButton());
      }
    } else if (auto* dialog = qobject_cast<QDialog*>(modal); dialog && handler_) {
      dialog_handled_ = true;
      std::exchange(handler_, {})(*dialog);
      // A handler that stopped early (a failed check) must not leave the
      // test waiting on the dialog.
      if (dialog->isVisible()) dialog->reject();
    }
  }

  QTimer timer_;
  std::function<void(QDialog&)> handler_;
  QMessageBox::StandardButton question_answer_ = QMessageBox::NoButton;
  int question_key_ = 0;
  QString question_button_;
  std::vector<Box> boxes_;
  bool dialog_handled_ = false;
};

}  // namespace glyphwash::testing
