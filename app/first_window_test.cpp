// The first start, with no stored layout, on screens of several sizes: the
// designed window is moved onto a screen too small for its designed place,
// and keeps that place and its size where they fit. CTest runs this once per
// screen size (app/CMakeLists.txt).

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <algorithm>

#include "app/MainWindow.h"
#include "platform/real_file_system.h"
#include "tests/support/modal_answerer.h"
#include "tests/support/sandbox.h"
#include "tests/support/started_window.h"
#include "tests/support/ui_helpers.h"

namespace glyphwash {

using testing::StartedWindow;

class FirstWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void theDesignedWindowLiesWhollyOnTheScreen() {
    struct Case {
      QSize screen;
      QPoint place;  // where the window opens
    };
    // 534, 243 and 825 x 491 (plus the menu bar) as designed; moved left
    // just as far as the screen needs.
    const Case cases[] = {
        {{1600, 1000}, {534, 243}},
        {{1280, 800}, {1280 - 825, 243}},
        {{1024, 768}, {1024 - 825, 243}},
    };
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const Case* expected = nullptr;
    for (const Case& c : cases) {
      if (c.screen == screen.size()) expected = &c;
    }
    if (!expected) QFAIL("no expectation for a screen of this size");

    testing::Sandbox sandbox;
    RealFileSystem fs;
    testing::ModalAnswerer answerer;
    StartedWindow window(sandbox.paths, fs);
    QVERIFY(testing::ShowActive(window));
    QPoint place = expected->place;
#ifdef Q_OS_WIN
    // Windows places the frame, which must lie on the screen too: the window
    // moves left by the frame's width more.
    place.setX(std::min(place.x(), screen.width() - window.frameGeometry().width()));
    QVERIFY(screen.contains(window.frameGeometry()));
#endif
    QCOMPARE(window.pos(), place);
    QCOMPARE(window.centralWidget()->size(), QSize(825, 491));
    QVERIFY(screen.contains(QRect(window.pos(), window.size())));
    window.close();
    QCOMPARE(answerer.Texts(), QStringList());
  }
};

}  // namespace glyphwash

QTEST_MAIN(glyphwash::FirstWindowTest)
#include "first_window_test.moc"
