#pragma once

// For the window tests: finding controls the way a user names them, reading
// what they show, and keys sent where the user's keys go.

#include <QObject>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>
#include <string>

class QTreeWidgetItem;
class QWidget;

namespace glyphwash {

class RenameGrid;
class MainWindow;

namespace testing {

class Sandbox;

// The most a window test waits for a state: it only bounds a hang. A
// passing wait ends as soon as its state holds, however loaded the machine.
constexpr int kSafetyNetMs = 60000;

// The control named `name` below `parent`. A missing one ends the run: every
// check after it would fail for the wrong reason.
template <class T>
T& Find(QObject& parent, const char* name) {
  T* found = parent.findChild<T*>(QString::fromLatin1(name));
  if (!found) qFatal("no %s", name);
  return *found;
}

QString Q(const std::string& utf8);
QString Q(const std::u16string& text);

// The grid's rows as "old|new".
QStringList GridRows(const RenameGrid& grid);

// The texts of a tree item's children, in order.
QStringList ChildTexts(const QTreeWidgetItem* item);
// The item's child that shows `text`; null for none.
QTreeWidgetItem* Child(const QTreeWidgetItem* item, const QString& text);

// Keys go to the control that has the focus at each key (else to the active
// window), as the user's do: the first key may open an editor that takes the
// rest.
void Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
void Type(const QString& text);

// Runs `act` once from the event loop, as soon as `ready` holds: the test's
// hand while a command runs.
void When(QObject& owner, std::function<bool()> ready, std::function<void()> act);

// How the tree names the desktop's Home and Computer nodes: Windows shows
// the profile folder by its name (the sandbox's "home") and "This PC".
#if defined(Q_OS_WIN)
inline const QString kHome = QStringLiteral("home");
inline const QString kComputer = QStringLiteral("This PC");
#else
inline const QString kHome = QStringLiteral("Home");
inline const QString kComputer = QStringLiteral("Computer");
#endif

// What a window's frame adds to its size where its fit on the screen keeps
// the frame on the screen too: Windows' native frame; nothing elsewhere,
// where the window manager places the frame.
QSize FrameExtent(const QWidget& window);

// Shows the window and waits until it is active.
[[nodiscard]] bool ShowActive(QWidget& window);

// Shows the main window active and selects the sandbox's work folder in its
// folder tree.
[[nodiscard]] bool ShowWork(MainWindow& window, const Sandbox& sandbox);

}  // namespace testing
}  // namespace glyphwash
