#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include "util/UserMessageBox.h"

namespace glyphwash {
namespace {

// What the user sees of a message box, taken while it is up.
struct SeenBox {
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QStringList lines;
  QString details;
  QMessageBox::StandardButtons buttons;
  bool fits_screen = false;
  bool lines_fit_label = false;
  bool words_fit_label = false;
  bool one_row_per_line = false;
};

SeenBox ShowAndLook(const UserMessage& message) {
  SeenBox seen;
  QTimer answer;
  answer.setInterval(5);
  QObject::connect(&answer, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) return;
    answer.stop();
    seen.icon = box->icon();
    seen.lines = box->text().split(u'\n');
    seen.details = box->detailedText();
    seen.buttons = box->standardButtons();
    seen.fits_screen = box->frameGeometry().width() <= box->screen()->availableGeometry().width();
    const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    seen.lines_fit_label = label != nullptr && label->geometry().right() < box->width();
    seen.words_fit_label = label != nullptr;
    for (const QString& word : seen.lines.join(u' ').split(u' ')) {
      if (label == nullptr ||
          label->fontMetrics().horizontalAdvance(word) > label->contentsRect().width()) {
        seen.words_fit_label = false;
      }
    }
    for (const QString& line : seen.lines) {
      if (label == nullptr ||
          label->fontMetrics().horizontalAdvance(line) > label->contentsRect().width()) {
        seen.lines_fit_label = false;
      }
    }
    seen.one_row_per_line =
        label != nullptr &&
        label->height() >= static_cast<int>(seen.lines.size()) * label->fontMetrics().height();
    box->done(QMessageBox::Ok);
  });
  answer.start();
  ShowUserMessage(nullptr, message);
  return seen;
}

}  // namespace

class UserMessageBoxTest : public QObject {
  Q_OBJECT

 private slots:
  // A name of 254 bytes, the most a Linux file system takes, renamed to one
  // almost as long: both stay in view, each shortened in its middle, and the
  // whole text is in the details.
  void longNamesAreElidedAndTheBoxFitsTheScreen() {
    const QString old_name = "Begin_" + QString(120, u'\u00e9') + "_end.txt";  // 254 bytes
    const QString new_name = "Begin_" + QString(120, u'e') + "_new.txt";
    QCOMPARE(old_name.toUtf8().size(), 254);
    const QString text = "Error renaming\r" + old_name + "\rto\r" + new_name;
    const SeenBox seen = ShowAndLook({UserMessage::Icon::Error, text.toStdU16String()});

    QCOMPARE(seen.icon, QMessageBox::Critical);
    QCOMPARE(seen.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QVERIFY(seen.fits_screen);
    QVERIFY(seen.lines_fit_label);
    QCOMPARE(seen.lines.size(), 4);
    QCOMPARE(seen.lines[0], QStringLiteral("Error renaming"));
    QCOMPARE(seen.lines[2], QStringLiteral("to"));
    for (const auto& [line, name] :
         {std::pair{seen.lines[1], old_name}, {seen.lines[3], new_name}}) {
      QVERIFY2(line.startsWith(name.left(8)) && line.endsWith(name.right(8)), qPrintable(line));
      QVERIFY2(line.contains(u'\u2026') && line.size() < name.size(), qPrintable(line));
    }
    QCOMPARE(seen.details, QString(text).replace(u'\r', u'\n'));
  }

  // A long name with spaces wraps at them, whole, as any long text does.
  void aLongNameWithSpacesWrapsWhole() {
    QString name;
    for (int i = 0; i < 25; ++i) name += QStringLiteral("part%1 ").arg(i);
    const QString text = "Error renaming\r" + name + "\rto\r" + name.toUpper();
    const SeenBox seen = ShowAndLook({UserMessage::Icon::Error, text.toStdU16String()});
    QVERIFY(seen.fits_screen);
    QVERIFY(seen.words_fit_label);
    QCOMPARE(seen.lines.join(u'\r'), text);
    QCOMPARE(seen.details, QString());
  }

  void shortTextIsShownAsItIs_data() {
    QTest::addColumn<int>("icon");
    QTest::addColumn<QString>("text");
    QTest::newRow("error") << static_cast<int>(UserMessage::Icon::Error)
                           << "Error renaming\ncaf\u00e9.txt\nto\ncafe.txt";
    QTest::newRow("warning") << static_cast<int>(UserMessage::Icon::Warning)
                             << "2 filenames were not restored";
    // Shown as typed, never as markup (which would hide the tags).
    QTest::newRow("name that looks like markup")
        << static_cast<int>(UserMessage::Icon::Error) << "\"<b>x</b>.txt\" already exists";
  }

  void shortTextIsShownAsItIs() {
    QFETCH(int, icon);
    QFETCH(QString, text);
    const auto kind = static_cast<UserMessage::Icon>(icon);
    const SeenBox seen = ShowAndLook({kind, QString(text).replace(u'\n', u'\r').toStdU16String()});
    QCOMPARE(seen.icon,
             kind == UserMessage::Icon::Error ? QMessageBox::Critical : QMessageBox::Warning);
    QCOMPARE(seen.lines.join(u'\n'), text);
    QCOMPARE(seen.details, QString());
    QCOMPARE(seen.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QVERIFY(seen.lines_fit_label);
    QVERIFY(seen.one_row_per_line);  // text, not markup that joins the lines
  }
};

}  // namespace glyphwash

QTEST_MAIN(glyphwash::UserMessageBoxTest)
#include "user_message_box_test.moc"
