#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMap>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QSplitter>
#include <QTest>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>
#include <optional>

#include "platform/name_codec.h"
#include "platform/real_file_system.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/modal_answerer.h"
#include "tests/support/saved_layout.h"
#include "tests/support/temp_folder.h"
#include "tests/support/ui_helpers.h"
#include "util/LayoutStore.h"

namespace glyphwash {
namespace {

class FakeGrid : public QWidget, public ValueListGridState {
 public:
  FakeGrid() { setFocusPolicy(Qt::StrongFocus); }

  int ColumnCount() const override { return static_cast<int>(widths.size()); }
  int RowCount() const override { return rows; }
  int ColumnWidth(int column) const override { return widths[column]; }
  void SetColumnWidth(int column, int width) override { widths[column] = width; }
  int Col() const override { return col; }
  int Row() const override { return row; }
  int LeftCol() const override { return left_col; }
  int TopRow() const override { return top_row; }
  bool SetCol(int value) override { return (col = value), true; }
  bool SetRow(int value) override { return (row = value), true; }
  bool SetLeftCol(int value) override { return (left_col = value), true; }
  bool SetTopRow(int value) override { return (top_row = value), true; }

  std::vector<int> widths{100, 100};
  int rows = 10;
  int col = 0, row = 1, left_col = 0, top_row = 1;
  int enters = 0;  // runs of the enter handling

 protected:
  void focusInEvent(QFocusEvent* event) override {
    ++enters;
    QWidget::focusInEvent(event);
  }
};

class FakeTree : public QWidget, public FolderTreeState {
 public:
  std::u16string FolderPath() const override { return path; }
  void SetFolderPath(const std::u16string& value) override {
    path = value;
    ++set_calls;
  }

  std::u16string path;
  int set_calls = 0;
};

// A list view's values held in plain fields; `State` is the interface it
// stands in for (a list view or a shell list view).
template <class State>
class FakeListViewOf : public QWidget, public State {
 public:
  FakeListViewOf(std::vector<int> column_widths, int items)
      : widths(std::move(column_widths)), count(items) {}

  int ColumnCount() const override { return static_cast<int>(widths.size()); }
  int ColumnWidth(int column) const override { return widths[column]; }
  void SetColumnWidth(int column, int width) override { widths[column] = width; }
  int ItemCount() const override { return count; }
  int ItemIndex() const override { return index; }
  void SetItemIndex(int value) override { index = value; }
  int VisibleRowCount() const override { return 6; }
  void ScrollIntoView(int item) override { scrolled_to = item; }

  std::vector<int> widths;
  int count;
  int index = -1;
  int scrolled_to = -1;
};

class FakeListView : public FakeListViewOf<ListViewState> {
 public:
  FakeListView() : FakeListViewOf({50, 60, 70}, 20) {}
};

class FakeShellListView : public FakeListViewOf<ShellListViewState> {
 public:
  FakeShellListView() : FakeListViewOf({80, 90}, 5) {}

  std::uint8_t ObjectTypes() const override { return types; }
  void SetObjectTypes(std::uint8_t value) override { types = value; }
  int SortColumn() const override { return sort_column; }
  bool SetSortColumn(int column) override {
    if (column < 0 || column >= ColumnCount()) return false;
    sort_column = column;
    return true;
  }
  bool SortAscending() const override { return ascending; }
  void SetSortAscending(bool value) override { ascending = value; }

  std::uint8_t types = 0x20;
  int sort_column = 0;
  bool ascending = true;
};

// foTest
//   (unnamed QSplitter)
//     pnlA (QFrame)
//       (unnamed QWidget) > cbX
//       edText_2, lbItems, vlGrid, tvFolders, btGo, lblNote (a QLabel), (unnamed QFrame)
//     pnlB (QFrame, tag -1)
//       lvFiles (shell list view), lvPlain (list view)
//   acGo (QAction)
struct TestWindow {
  TestWindow() {
    window.setObjectName("foTest");
    window.move(100, 50);
    window.resize(500, 300);
    auto* layout = new QVBoxLayout(&window);
    splitter = new QSplitter(&window);
    layout->addWidget(splitter);

    pnlA = new QFrame;
    pnlA->setObjectName("pnlA");
    auto* a = new QVBoxLayout(pnlA);
    auto* row = new QWidget;
    cbX = new QCheckBox("x", row);
    cbX->setObjectName("cbX");
    edText = new QLineEdit;
    edText->setObjectName("edText_2");
    lbItems = new QListWidget;
    lbItems->setObjectName("lbItems");
    for (int i = 0; i < 40; ++i) lbItems->addItem(QString::number(i));
    vlGrid = new FakeGrid;
    vlGrid->setObjectName("vlGrid");
    tvFolders = new FakeTree;
    tvFolders->setObjectName("tvFolders");
    btGo = new QPushButton("Go");
    btGo->setObjectName("btGo");
    auto* note = new QLabel("note");
    note->setObjectName("lblNote");
    for (QWidget* w : {row, static_cast<QWidget*>(edText), static_cast<QWidget*>(lbItems),
                       static_cast<QWidget*>(vlGrid), static_cast<QWidget*>(tvFolders),
                       static_cast<QWidget*>(btGo), static_cast<QWidget*>(note),
                       static_cast<QWidget*>(new QFrame)}) {
      a->addWidget(w);
    }

    pnlB = new QFrame;
    pnlB->setObjectName("pnlB");
    pnlB->setProperty("tag", -1);
    lvFiles = new FakeShellListView;
    lvFiles->setParent(pnlB);
    lvFiles->setObjectName("lvFiles");
    lvPlain = new FakeListView;
    lvPlain->setParent(pnlB);
    lvPlain->setObjectName("lvPlain");

    splitter->addWidget(pnlA);
    splitter->addWidget(pnlB);
    // The panel keeps its width when the window grows, as a docked panel does.
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);

    acGo = new QAction("Go", &window);
    acGo->setObjectName("acGo");
  }

  QWidget window;
  QSplitter* splitter;
  QFrame* pnlA;
  QCheckBox* cbX;
  QLineEdit* edText;
  QListWidget* lbItems;
  FakeGrid* vlGrid;
  FakeTree* tvFolders;
  QPushButton* btGo;
  QFrame* pnlB;
  FakeShellListView* lvFiles;
  FakeListView* lvPlain;
  QAction* acGo;
};

constexpr char kBase[] = "HKEY_CURRENT_USER\\Software\\Korvane\\glyphwash\\";

std::string Dword(std::uint32_t value) {
  char digits[9];
  std::snprintf(digits, sizeof digits, "%08x", value);
  return std::string("dword:") + digits;
}

std::string Origin(int left, int top) {
  return "\"Origin\"=" +
         Dword(static_cast<std::uint32_t>(left) | static_cast<std::uint32_t>(top) << 16);
}

using Sections = std::vector<std::pair<std::string, std::vector<std::string>>>;

// Keys and the names of their values in the order the store gives them back:
// the registry keeps no order of values (Wine lists them by name), the
// stand-in's file the order they were written in.
QMap<QString, QStringList> InStoredOrder(QMap<QString, QStringList> keys) {
#if defined(Q_OS_WIN)
  for (QStringList& names : keys) names.sort();
#endif
  return keys;
}

// A store file with the sections given as key below the base -> lines. The
// window and pnlA get sections of their own unless given: a key that exists
// only as the parent of others has no values, which fails their restore.
std::string StoreFile(Sections keys) {
  for (const char* parent : {"foTest\\pnlA", "foTest"}) {
    if (std::none_of(keys.begin(), keys.end(),
                     [&](const auto& key) { return key.first == parent; })) {
      keys.insert(keys.begin(), {parent, {Origin(10, 10), "\"Size\"=dword:00c800c8"}});
    }
  }
  std::string text = "Windows Registry Editor Version 5.00\n";
  for (const auto& [key, lines] : keys) {
    text += "\n[" + std::string(kBase) + key + "]\n";
    for (const std::string& line : lines) text += line + "\n";
  }
  return text;
}

}  // namespace

class ControlTreeTest : public QObject {
  Q_OBJECT

 private:
  // A window that fits on any screen, for the screen check.
  static constexpr int kWidth = 300;
  static constexpr int kHeight = 200;

  std::unique_ptr<testing::TempFolder> folder_;
  // The stand-in's file in folder_, or on Windows a registry key of the test's.
  std::unique_ptr<testing::SavedLayout> layout_;
  RealFileSystem file_system_;
  std::unique_ptr<LayoutStore> store_;
  QStringList reports_;

  void WriteStore(const std::string& text) { layout_->Write(text); }
  // Keys below the base and the names of their values, as saved.
  QMap<QString, QStringList> SavedKeys() const {
    QMap<QString, QStringList> keys;
    QString current;
    const QString text = QString::fromStdString(layout_->Text());
    for (const QString& line : text.split('\n')) {
      if (line.startsWith('[')) {
        current = line.mid(1, line.size() - 2).remove(QLatin1String(kBase));
        keys[current];
      } else if (line.startsWith('"')) {
        keys[current] << line.section('"', 1, 1);
      }
    }
    return keys;
  }

 private slots:
  void init() {
    store_.reset();
    layout_.reset();
    folder_ = std::make_unique<testing::TempFolder>();
    layout_ = std::make_unique<testing::SavedLayout>(*folder_, "Korvane/hkcu.reg");
    store_ = std::make_unique<LayoutStore>(file_system_, layout_->StoreFile(), layout_->BaseKey());
    reports_.clear();
    store_->SetReport([this](QWidget* control) { reports_ << control->objectName(); });
  }

  void firstStartRestoresNothingSilently() {
    TestWindow t;
    LoadControlTree(*store_, &t.window, QString());
    QVERIFY(reports_.isEmpty());
    QCOMPARE(t.window.pos(), QPoint(100, 50));
    QCOMPARE(t.vlGrid->widths, (std::vector<int>{100, 100}));
    QCOMPARE(t.tvFolders->set_calls, 0);
    QCOMPARE(layout_->Text(), std::string());
  }

  void saveWritesOneKeyPerControlOfAKind() {
    TestWindow t;
    t.edText->setFocus();
    SaveControlTree(*store_, &t.window, QString());
    QVERIFY(reports_.isEmpty());
    const QMap<QString, QStringList> expected{
        {"foTest", {"Origin", "Size", "ActiveControl"}},
        {"foTest\\pnlA", {"Origin", "Size"}},
        {"foTest\\pnlA\\cbX", {"State"}},
        {"foTest\\pnlA\\edText", {"Text"}},
        {"foTest\\pnlA\\lbItems", {"ItemIndex", "TopIndex"}},
        {"foTest\\pnlA\\vlGrid", {"ColWidths", "Col", "Row", "LeftCol", "TopRow"}},
        {"foTest\\pnlA\\tvFolders", {"Path"}},
        // pnlB itself is skipped by its tag, its children are not.
        {"foTest\\pnlB\\lvFiles",
         {"ObjectTypes", "SortColumn", "SortAscending", "ColWidths", "ItemIndex"}},
        {"foTest\\pnlB\\lvPlain", {"ColWidths", "ItemIndex"}},
    };
    QCOMPARE(SavedKeys(), InStoredOrder(expected));

    // Nothing has the focus: no ActiveControl.
    init();
    TestWindow unfocused;
    SaveControlTree(*store_, &unfocused.window, QString());
    QCOMPARE(SavedKeys().value("foTest"), QStringList({"Origin", "Size"}));
  }

  void roundTrip() {
    folder_->MakeFolder("photos");
    const std::u16string photos = folder_->Path16() + u"/photos";
    {
      TestWindow t;
      t.window.move(120, 70);
      t.window.resize(640, 400);
      t.window.show();
      t.splitter->setSizes({200, 300});
      t.cbX->setCheckState(Qt::PartiallyChecked);
      t.edText->setText("caf\u00e9 \"quoted\" \\ back");
      t.lbItems->setCurrentRow(17);
      t.lbItems->scrollToItem(t.lbItems->item(12), QAbstractItemView::PositionAtTop);
      t.vlGrid->widths = {282, 283};
      t.vlGrid->col = 1, t.vlGrid->row = 7, t.vlGrid->left_col = 1, t.vlGrid->top_row = 4;
      t.tvFolders->path = photos;
      t.lvFiles->types = 0x60, t.lvFiles->sort_column = 1, t.lvFiles->ascending = false;
      t.lvFiles->widths = {11, 22}, t.lvFiles->index = 2;
      t.lvPlain->widths = {1, 2, 3}, t.lvPlain->index = 19;
      t.vlGrid->setFocus();
      SaveControlTree(*store_, &t.window, QString());
    }
    QVERIFY(reports_.isEmpty());

    TestWindow t;
    LoadControlTree(*store_, &t.window, QString());
    QVERIFY2(reports_.isEmpty(), qPrintable(reports_.join(',')));
    QCOMPARE(t.window.pos(), QPoint(120, 70));
    QCOMPARE(t.window.size(), QSize(640, 400));
    QCOMPARE(t.cbX->checkState(), Qt::PartiallyChecked);
    QCOMPARE(t.edText->text(), QString("caf\u00e9 \"quoted\" \\ back"));
    QCOMPARE(t.vlGrid->widths, (std::vector<int>{282, 283}));
    QCOMPARE(t.vlGrid->col, 1);
    QCOMPARE(t.vlGrid->row, 7);
    QCOMPARE(t.vlGrid->left_col, 1);
    QCOMPARE(t.vlGrid->top_row, 4);
    QVERIFY(t.tvFolders->path == photos);
    QCOMPARE(int{t.lvFiles->types}, 0x60);
    QCOMPARE(t.lvFiles->sort_column, 1);
    QCOMPARE(t.lvFiles->ascending, false);
    QCOMPARE(t.lvFiles->widths, (std::vector<int>{11, 22}));
    QCOMPARE(t.lvFiles->index, 2);
    QCOMPARE(t.lvFiles->scrolled_to, 4);  // min(2 + 6 / 2, 5 - 1)
    QCOMPARE(t.lvPlain->widths, (std::vector<int>{1, 2, 3}));
    QCOMPARE(t.lvPlain->index, 19);
    QCOMPARE(t.lvPlain->scrolled_to, 19);
    // The window is hidden, so the grid is sent its focus-in itself.
    QCOMPARE(t.window.focusWidget(), t.vlGrid);
    QCOMPARE(t.vlGrid->enters, 1);
    QCOMPARE(t.lbItems->currentRow(), 17);

    // The panel's width comes back through the splitter; the list's scroll
    // position needs the laid-out window.
    t.window.show();
    LoadControlTree(*store_, &t.window, QString());
    QCOMPARE(t.pnlA->width(), 200);
    QCOMPARE(t.lbItems->indexAt(QPoint(0, 0)).row(), 12);
  }

  void oneControlsState() {
    TestWindow t;
    t.cbX->setCheckState(Qt::Checked);
    SaveControlState(*store_, t.cbX, "\\foTest\\pnlA\\");
    QCOMPARE(SavedKeys(), (QMap<QString, QStringList>{{"foTest\\pnlA\\cbX", {"State"}}}));
    TestWindow other;
    LoadControlState(*store_, other.cbX, "\\foTest\\pnlA\\");
    QCOMPARE(other.cbX->checkState(), Qt::Checked);
  }

  void taggedControlIsNotRestored() {
    WriteStore(StoreFile(
        {{"foTest\\pnlB", {Origin(7, 7), "\"Size\"=dword:00070007"}},
         {"foTest\\pnlB\\lvPlain", {"\"ColWidths\"=\"9\"", "\"ItemIndex\"=dword:00000001"}}}));
    TestWindow t;
    LoadControlTree(*store_, &t.window, QString());
    QVERIFY(reports_.isEmpty());
    QVERIFY(t.pnlB->pos() != QPoint(7, 7));
    QVERIFY(t.pnlB->size() != QSize(7, 7));
    QCOMPARE(t.lvPlain->widths, (std::vector<int>{9, 60, 70}));
  }

  void failureStopsThatControlOnly_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("reports");
    const QString grid = "foTest\\pnlA\\vlGrid";
    QTest::newRow("missing integer")
        << "foTest\\pnlA\\lbItems" << QStringList{"\"TopIndex\"=dword:00000003"}
        << QStringList{"lbItems"};
    QTest::newRow("wrong type") << "foTest\\pnlA\\cbX" << QStringList{"\"State\"=\"1\""}
                                << QStringList{"cbX"};
    QTest::newRow("state out of range")
        << "foTest\\pnlA\\cbX" << QStringList{"\"State\"=dword:00000003"} << QStringList{"cbX"};
    QTest::newRow("empty width part")
        << grid
        << QStringList{"\"ColWidths\"=\"282;;283\"", "\"Col\"=dword:00000001",
                       "\"Row\"=dword:00000005", "\"LeftCol\"=dword:00000001",
                       "\"TopRow\"=dword:00000003"}
        << QStringList{"vlGrid"};
    QTest::newRow("width not a number")
        << grid << QStringList{"\"ColWidths\"=\"wide;283\""} << QStringList{"vlGrid"};
    QTest::newRow("more widths than columns")
        << grid
        << QStringList{"\"ColWidths\"=\"282;283;;x\"", "\"Col\"=dword:00000001",
                       "\"Row\"=dword:00000005", "\"LeftCol\"=dword:00000001",
                       "\"TopRow\"=dword:00000003"}
        << QStringList{};
    QTest::newRow("index past the end")
        << "foTest"
        << QStringList{Origin(10, 10).c_str(), "\"Size\"=dword:01000100",
                       "\"ActiveControl\"=dword:00000063"}
        << QStringList{"foTest"};
    QTest::newRow("negative index")
        << "foTest"
        << QStringList{Origin(10, 10).c_str(), "\"Size\"=dword:01000100",
                       "\"ActiveControl\"=dword:ffffffff"}
        << QStringList{"foTest"};
    QTest::newRow("damaged dword")
        << "foTest\\pnlA" << QStringList{"\"Origin\"=dword:0012", "\"Size\"=dword:01000100"}
        << QStringList{"pnlA"};
    QTest::newRow("refused sort column")
        << "foTest\\pnlB\\lvFiles"
        << QStringList{"\"ObjectTypes\"=hex:01", "\"SortColumn\"=dword:00000007",
                       "\"SortAscending\"=dword:00000000", "\"ColWidths\"=\"\"",
                       "\"ItemIndex\"=dword:00000000"}
        << QStringList{"lvFiles"};
  }

  void failureStopsThatControlOnly() {
    QFETCH(QString, key);
    QFETCH(QStringList, lines);
    QFETCH(QStringList, reports);
    std::vector<std::string> values;
    for (const QString& line : lines) values.push_back(line.toStdString());
    // The other controls are still restored.
    WriteStore(StoreFile(
        {{key.toStdString(), values},
         {"foTest\\pnlA\\edText", {"\"Text\"=\"restored\""}},
         {"foTest\\pnlB\\lvPlain", {"\"ColWidths\"=\"\"", "\"ItemIndex\"=dword:00000002"}}}));
    TestWindow t;
    LoadControlTree(*store_, &t.window, QString());
    QCOMPARE(reports_, reports);
    QCOMPARE(t.edText->text(), QString("restored"));
    QCOMPARE(t.lvPlain->index, 2);
    if (QTest::currentDataTag() == QByteArray("empty width part")) {
      // Nothing after the failing value is applied.
      QCOMPARE(t.vlGrid->widths, (std::vector<int>{100, 100}));
      QCOMPARE(t.vlGrid->col, 0);
      QCOMPARE(t.vlGrid->top_row, 1);
    }
    if (QTest::currentDataTag() == QByteArray("more widths than columns")) {
      QCOMPARE(t.vlGrid->widths, (std::vector<int>{282, 283}));
      QCOMPARE(t.vlGrid->top_row, 3);
    }
  }

  void gridPositionIsClamped() {
    WriteStore(
        StoreFile({{"foTest\\pnlA\\vlGrid",
                    {"\"ColWidths\"=\"\"", "\"Col\"=dword:00000005", "\"Row\"=dword:00000063",
                     "\"LeftCol\"=dword:00000002", "\"TopRow\"=dword:0000000a"}}}));
    TestWindow t;
    t.vlGrid->rows = 4;  // the title row and three rows
    LoadControlTree(*store_, &t.window, QString());
    QVERIFY(reports_.isEmpty());
    QCOMPARE(t.vlGrid->widths, (std::vector<int>{100, 100}));  // an empty value changes nothing
    QCOMPARE(t.vlGrid->col, 1);
    QCOMPARE(t.vlGrid->row, 3);
    QCOMPARE(t.vlGrid->left_col, 1);
    QCOMPARE(t.vlGrid->top_row, 3);
  }

  // Every prefix of a saved file loads without a crash; the damage shows as
  // reports, never as values that were not saved.
  void damagedFileNeverCrashes() {
    {
      TestWindow t;
      t.edText->setText("kept");
      t.edText->setFocus();
      SaveControlTree(*store_, &t.window, QString());
    }
    const std::string file = layout_->Text();
    int reported = 0;
    TestWindow t;
    for (std::size_t length = 0; length < file.size(); ++length) {
      WriteStore(file.substr(0, length));
      reports_.clear();
      t.edText->clear();
      LoadControlTree(*store_, &t.window, QString());
      QVERIFY(t.edText->text().isEmpty() || t.edText->text() == "kept");
      reported += reports_.isEmpty() ? 0 : 1;
    }
    QVERIFY(reported > 0);

    WriteStore(
        "\x01\xff garbage\n[HKEY_CURRENT_USER\\Software\\Korvane\\glyphwash\\foTest]\n"
        "\"Origin\"=hex:zz\n\"Size\"=dword:01000100\n[");
    reports_.clear();
    LoadControlTree(*store_, &t.window, QString());
    QCOMPARE(reports_, QStringList{"foTest"});
  }

  // A coordinate beyond the screen goes back to 0; one that is on the
  // screen's edge stays for the check, and then the window is moved in so
  // that all of it is on the screen.
  void screenCheck_data() {
    const QSize screen = QGuiApplication::primaryScreen()->size();
    QTest::addColumn<QPoint>("saved");
    QTest::addColumn<QPoint>("restored");
    QTest::newRow("on screen") << QPoint(30, 40) << QPoint(30, 40);
    QTest::newRow("left beyond width") << QPoint(screen.width() + 1, 40) << QPoint(0, 40);
    QTest::newRow("left equal to width")
        << QPoint(screen.width(), 40) << QPoint(screen.width() - kWidth, 40);
    QTest::newRow("top beyond height") << QPoint(30, screen.height() + 1) << QPoint(30, 0);
    QTest::newRow("top equal to height")
        << QPoint(30, screen.height()) << QPoint(30, screen.height() - kHeight);
    QTest::newRow("maximized") << QPoint(-4, -4) << QPoint(0, 0);
  }

  void screenCheck() {
    QFETCH(QPoint, saved);
    QFETCH(QPoint, restored);
    {
      TestWindow t;
      t.window.move(saved);
      t.window.resize(kWidth, kHeight);
      SaveControlTree(*store_, &t.window, QString());
    }
    TestWindow t;
    LoadControlTree(*store_, &t.window, QString());
    QVERIFY(reports_.isEmpty());
    // Moved just far enough for the frame, where it must fit too.
    const QSize frame = testing::FrameExtent(t.window);
    const QSize screen = QGuiApplication::primaryScreen()->size();
    restored = {std::min(restored.x(), screen.width() - kWidth - frame.width()),
                std::min(restored.y(), screen.height() - kHeight - frame.height())};
    QCOMPARE(t.window.pos(), restored);
    QCOMPARE(t.window.size(), QSize(kWidth, kHeight));
  }

  void folderPathAppliedOnlyWhenItExists_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("applied");
    QTest::newRow("exists") << "photos" << true;
    QTest::newRow("removed since") << "gone" << false;
    QTest::newRow("not on disk") << "computer:///" << false;
    QTest::newRow("relative") << "./photos" << false;
  }

  void folderPathAppliedOnlyWhenItExists() {
    QFETCH(QString, path);
    QFETCH(bool, applied);
    folder_->MakeFolder("photos");
    const std::string full = path.contains(':') || path.startsWith('.')
                                 ? path.toStdString()
                                 : folder_->PathOf(path.toStdString());
    std::string escaped;
    for (char c : full) escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
    WriteStore(StoreFile({{"foTest\\pnlA\\tvFolders", {"\"Path\"=\"" + escaped + "\""}}}));
    TestWindow t;
    t.tvFolders->path = u"/before";
    LoadControlTree(*store_, &t.window, QString());
    QVERIFY(reports_.isEmpty());
    QCOMPARE(t.tvFolders->set_calls, applied ? 1 : 0);
    QVERIFY(t.tvFolders->path == (applied ? NameFromBytes(full) : u"/before"));
  }

  void checkBoxChangeRunsItsClickHandling() {
    WriteStore(StoreFile({{"foTest\\pnlA\\cbX", {"\"State\"=dword:00000001"}}}));
    TestWindow t;
    QSignalSpy clicks(t.cbX, &QCheckBox::clicked);
    LoadControlTree(*store_, &t.window, QString());
    QCOMPARE(t.cbX->checkState(), Qt::Checked);
    QCOMPARE(clicks.count(), 1);
    LoadControlTree(*store_, &t.window, QString());  // no change, no click
    QCOMPARE(clicks.count(), 1);
  }

  void activeControlOfAShownWindowEntersOnce() {
    TestWindow t;
    const int grid = static_cast<int>(WindowComponents(&t.window).indexOf(t.vlGrid));
    const int action = static_cast<int>(WindowComponents(&t.window).indexOf(t.acGo));
    QVERIFY(grid >= 0 && action >= 0);
    QVERIFY(testing::ShowActive(t.window));
    t.edText->setFocus();
    const std::string window_lines =
        Origin(10, 10) + "\n\"Size\"=dword:01000100\n\"ActiveControl\"=";
    WriteStore(StoreFile({{"foTest", {window_lines + Dword(grid)}}}));
    LoadControlTree(*store_, &t.window, QString());
    QVERIFY(reports_.isEmpty());
    QCOMPARE(QApplication::focusWidget(), t.vlGrid);
    QCOMPARE(t.vlGrid->enters, 1);

    // An action has no focus to take: ignored.
    WriteStore(StoreFile({{"foTest", {window_lines + Dword(action)}}}));
    LoadControlTree(*store_, &t.window, QString());
    QVERIFY(reports_.isEmpty());
    QCOMPARE(QApplication::focusWidget(), t.vlGrid);
  }

  void componentsAreNamedWidgetsAndActions() {
    TestWindow t;
    QStringList names;
    for (QObject* component : WindowComponents(&t.window)) names << component->objectName();
    QCOMPARE(names, QStringList({"acGo", "btGo", "cbX", "edText_2", "lbItems", "lblNote", "lvFiles",
                                 "lvPlain", "pnlA", "pnlB", "tvFolders", "vlGrid"}));
  }

  void failedWriteIsReportedOnce() {
#if defined(Q_OS_WIN)
    // Each value goes to the registry as it is set, and no file is written
    // at the end: what fails there is a key the registry refuses (its name
    // is longer than 255 characters), once for each control that has one.
    LayoutStore store(file_system_, layout_->StoreFile(),
                      layout_->BaseKey() + std::u16string(256, u'k') + u"\\");
    store.SetReport([this](QWidget* control) { reports_ << control->objectName(); });
    TestWindow t;
    SaveControlTree(store, &t.window, QString());
    reports_.sort();
    QCOMPARE(reports_, QStringList({"cbX", "edText_2", "foTest", "lbItems", "lvFiles", "lvPlain",
                                    "pnlA", "tvFolders", "vlGrid"}));
#else
    testing::FaultyFileSystem faulty(file_system_);
    faulty.FailFrom(testing::FaultyFileSystem::Op::WriteFileAtomic, 1, u"Input/output error");
    LayoutStore store(faulty, layout_->StoreFile(), layout_->BaseKey());
    store.SetReport([this](QWidget* control) { reports_ << control->objectName(); });
    TestWindow t;
    SaveControlTree(store, &t.window, QString());
    QCOMPARE(reports_, QStringList{"foTest"});
#endif
  }

  void defaultReportIsTheErrorBox() {
    WriteStore(StoreFile({{"foTest\\pnlA\\cbX", {"\"State\"=\"1\""}}}));
    LayoutStore store(file_system_, layout_->StoreFile(), layout_->BaseKey());
    TestWindow t;
    testing::ModalAnswerer answerer;
    LoadControlTree(store, &t.window, QString());
    QCOMPARE(answerer.Texts(), QStringList{"Registry access error"});
    QCOMPARE(answerer.Boxes().front().icon, QMessageBox::Critical);
  }
};

}  // namespace glyphwash

QTEST_MAIN(glyphwash::ControlTreeTest)
#include "layout_store_test.moc"
