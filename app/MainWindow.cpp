#include "app/MainWindow.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFileSystemWatcher>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <initializer_list>
#include <memory>
#include <optional>
#include <utility>

#include "app/DockArea.h"
#include "app/GoToFolder.h"
#include "app/PanelSplitter.h"
#include "app/ShellTree.h"
#include "app/WorkRunner.h"
#include "platform/path_syntax.h"
#include "platform/user_media.h"
#include "renamelist/RenameGrid.h"
#include "renamelist/RenameListModel.h"
#include "renamelist/clash_check.h"
#include "renamelist/legacy_names.h"
#include "renaming/RenameLogDialog.h"
#include "renaming/apply_renames.h"
#include "renaming/command_result.h"
#include "renaming/rollback_renames.h"
#include "util/ControlValues.h"
#include "util/CursorGuard.h"
#include "util/InterfaceFont.h"
#include "util/QtTranslation.h"
#include "util/UserMessageBox.h"

namespace glyphwash {

namespace {

constexpr int kClientWidth = 825;
constexpr int kClientHeight = 491;
constexpr int kDesignedLeft = 534;
constexpr int kDesignedTop = 243;
constexpr int kShellPanelWidth = 252;
constexpr int kSplitterWidth = 2;
constexpr int kToolbarHeight = 39;
// From this many rows on, a listing's rows show before their clash check
// (tens of milliseconds at this size) has run.
constexpr std::size_t kCheckAfterShowingRows = 5000;
// The smallest size a restored layout gets: the check box and Apply in the
// bottom bar, and a few rows of the tree and the list above it.
constexpr int kMinimumWidth = 440;
constexpr int kMinimumHeight = 300;
// While a modal window is up, a change of the user's table is taken once it
// has gone, looked for this often.
constexpr int kTableChangeRetryMs = 250;

QAction* NewAction(QObject* owner, const char* name, const QString& caption) {
  auto* action = new QAction(caption, owner);
  action->setObjectName(QString::fromLatin1(name));
  return action;
}

// The button shows the action's caption, glyph and enabled state, and a click
// runs the action.
void BindButton(QPushButton* button, QAction* action) {
  auto follow = [button, action] {
    button->setText(action->text());
    button->setIcon(action->icon());
    button->setEnabled(action->isEnabled());
  };
  follow();
  QObject::connect(action, &QAction::changed, button, follow);
  QObject::connect(button, &QPushButton::clicked, action, [action] { action->trigger(); });
}

// A menu item with a caption of its own that takes the action's glyph and
// enabled state and runs the action.
QAction* AddMenuItem(QMenu* menu, const char* name, const QString& caption, QAction* action) {
  QAction* item = NewAction(menu, name, caption);
  menu->addAction(item);
  auto follow = [item, action] {
    item->setIcon(action->icon());
    item->setEnabled(action->isEnabled());
  };
  follow();
  QObject::connect(action, &QAction::changed, item, follow);
  QObject::connect(item, &QAction::triggered, action, [action] { action->trigger(); });
  return item;
}

// Runs `undo` on every way out of a scope, exceptions included.
template <class Undo>
struct OnExit {
  Undo undo;
  ~OnExit() { undo(); }
};
template <class Undo>
OnExit(Undo) -> OnExit<Undo>;

// What the user can do after a listing or its check ended early.
std::u16string ListAgain() { return Tr("F5 reads the folder again."); }
// TRANSLATORS: the note of the bottom bar, in a narrow place: keep it short.
QString ListingStoppedNote() { return QTr("Listing stopped: F5 reads the folder again"); }

// The encoding submenu's first item; with the page Automatic read the
// folder's names with, when there is one.
QString AutomaticItemText(const CodePage* read_with) {
  // TRANSLATORS: the first item of "Old names' encoding": each folder's code page chosen by its
  // names. The "&" unique in the submenu.
  if (!read_with) return QTr("&Automatic");
  // TRANSLATORS: the same item, with the code page it chose for this folder (CP1252).
  return QTr("&Automatic (%1)").arg(QString::fromLatin1(read_with->short_name));
}

// `text` as it fits `width`: whole, else cut after its last whole word that
// fits, with "\u2026", so that no word shows half.
QString ElidedAtWord(const QString& text, const QFontMetrics& metrics, int width) {
  if (metrics.horizontalAdvance(text) <= width) return text;
  const QString ellipsis(QChar(0x2026));
  for (qsizetype space = text.lastIndexOf(u' '); space > 0;
       space = text.lastIndexOf(u' ', space - 1)) {
    const QString shown = text.left(space) + ellipsis;
    if (metrics.horizontalAdvance(shown) <= width) return shown;
  }
  return metrics.elidedText(text, Qt::ElideRight, width);
}

// The note of the bottom bar on the listed rows: what Apply would stumble on,
// the new names the ASCII table left outside ASCII, and which page read the
// old names that are not UTF-8. The label is narrow: the notes together may
// be cut short, and its tooltip has them whole.
void ShowListNote(QLabel* note, const RenameListModel& rows) {
  std::u16string text = ClashNote(rows.Clashes());
  bool joined = false;
  for (const std::u16string& more : {OutsideAsciiNote(rows.OutsideAsciiRows()),
                                     ReadingNote(rows.ReadingPage(), rows.ReadsAnyName())}) {
    if (more.empty()) continue;
    text += (text.empty() ? u"" : u" \u00B7 ") + more;
    joined = true;
  }
  const QString full = QString::fromStdU16String(text);
  // A clash note alone shows as it always did.
  if (!joined) {
    note->setText(full);
    note->setToolTip({});
    return;
  }
  note->setText(ElidedAtWord(full, note->fontMetrics(), note->width()));
  note->setToolTip(full);
}

// The bottom bar's controls, left to right, each given at least the width
// its text needs: a translation longer than the designed width widens its
// control and moves the ones after it right by as much, and the note at the
// end gives up that room. The English texts fit their designed places,
// which then stay exactly as they are.
void FitBottomBar(std::initializer_list<QWidget*> controls, QLabel* note) {
  int shift = 0;
  for (QWidget* control : controls) {
    QRect place = control->geometry().translated(shift, 0);
    const int wanted = control->sizeHint().width();
    if (wanted > place.width()) {
      shift += wanted - place.width();
      place.setWidth(wanted);
    }
    control->setGeometry(place);
  }
  if (shift == 0) return;
  QRect rest = note->geometry();
  rest.setLeft(std::min(rest.left() + shift, rest.right()));
  note->setGeometry(rest);
}

// The note of a listing in progress or stopped.
void ShowListNote(QLabel* note, const QString& text) {
  note->setText(text);
  note->setToolTip({});
}

// An item's object name: "mnEncoding_" and the page's short name, a character
// that cannot be in an identifier turned to "_" ("mnEncoding_ISO_8859_2").
QString EncodingItemName(const CodePage& page) {
  QString name = QStringLiteral("mnEncoding_") + QString::fromLatin1(page.short_name);
  for (QChar& c : name) {
    if (!c.isLetterOrNumber() && c != u'_') c = u'_';
  }
  return name;
}

// A command that stopped on an exception says which folder it worked on: the
// box comes up in the window, not after the folder's path on a command line.
void NameTheFolder(std::vector<UserMessage>& messages, const std::u16string& folder) {
  for (UserMessage& message : messages) {
    if (message.kind == UserMessage::Kind::Stopped && message.path.empty()) message.path = folder;
  }
}

}  // namespace

MainWindow::MainWindow(const AppPaths& paths, FileSystem& fs, std::unique_ptr<RenameLogFile> log,
                       SubstTable table, std::u16string table_path, std::u16string start_folder,
                       QWidget* parent)
    : QMainWindow(parent),
      paths_(paths),
      fs_(fs),
      start_folder_(std::move(start_folder)),
      layout_(fs, paths.layout_store, paths.registry_base),
      subst_table_(std::move(table)),
      table_path_(std::move(table_path)),
      log_(std::move(log)),
      spare_rows_(fs.Comparison()) {
  setObjectName(QStringLiteral("foMain"));
  // TRANSLATORS: the window's caption, the program's name.
  setWindowTitle(QTr("Glyphwash"));
  UseInterfaceFont(this, "MS Sans Serif");

  work_ = new WorkRunner(this);
  CreateActions();
  CreateControls();
  CreateMenu();
  setMinimumSize(kMinimumWidth, kMinimumHeight);
  // A small screen gets the designed window whole, as a restored one.
  PlaceWindowOnScreen(this, QRect(kDesignedLeft, kDesignedTop, kClientWidth,
                                  kClientHeight + menuBar()->sizeHint().height()));

  connect(renames_only_, &QCheckBox::stateChanged, this, &MainWindow::RenamesOnlyClicked);
  AfterConstruction();
}

// A clash check still running reads the list's rows: it ends before they go.
MainWindow::~MainWindow() { delete work_; }

void MainWindow::CreateActions() {
  // Mnemonics are unique across the window's top level: the menus (R, A),
  // the buttons (P, L) and the check box (O).
  // TRANSLATORS: a button of the bottom bar. The "&" marks the Alt key's letter: keep one, on a
  // letter no other button, the check box or a menu of the bar has (they are P, L, O, R, A in
  // English).
  apply_action_ = NewAction(this, "acRename", QTr("A&pply renames"));
  apply_action_->setIcon(style()->standardIcon(QStyle::SP_DialogApplyButton));
  // TRANSLATORS: a button of the bottom bar; the "&" as for "A&pply renames".
  rollback_action_ = NewAction(this, "acRollback", QTr("Ro&llback renames"));
  rollback_action_->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
  // TRANSLATORS: a command, as the desktop's shortcut lists may show it.
  open_log_action_ = NewAction(this, "acOpenLog", QTr("Open log"));
  // TRANSLATORS: a command, as the desktop's shortcut lists may show it.
  refresh_action_ = NewAction(this, "acRefresh", QTr("Refresh"));
  // The keys are taken through the menu items, which show them; the actions
  // themselves are on no widget, so no key is ever claimed twice.
  open_log_action_->setShortcut(QKeySequence::Open);
  refresh_action_->setShortcut(QKeySequence(Qt::Key_F5));

  connect(apply_action_, &QAction::triggered, this, &MainWindow::RunApply);
  connect(rollback_action_, &QAction::triggered, this, &MainWindow::RunRollback);
  connect(open_log_action_, &QAction::triggered, this, &MainWindow::OpenLog);
  connect(refresh_action_, &QAction::triggered, this, &MainWindow::Refresh);
}

void MainWindow::CreateControls() {
  auto* client = new DockArea(this);  // a helper without a name of its own
  client_area_ = client;
  setCentralWidget(client);

  tree_panel_ = new QFrame(client);
  tree_panel_->setObjectName(QStringLiteral("pnlShell"));
  tree_panel_->setFrameShape(QFrame::NoFrame);
  tree_panel_->resize(kShellPanelWidth, tree_panel_->height());
  // The user's sticks and shares have nodes of their own, kept up to date
  // from the mount table.
  ShellTree::MediaSource media;
  if (!paths_.mount_table.empty()) {
    media.read = [this, user = CurrentMountUser(paths_.home)] {
      return ReadUserMedia(fs_, user, paths_.mount_table);
    };
    media.changes = paths_.mount_table;
  }
  // The desktop's folders come with its listing, when it is the one listed.
  tree_ = new ShellTree(fs_, paths_.desktop, paths_.home, tree_panel_,
                        ShellTree::DesktopFolders::FromListing, std::move(media));
  tree_->setObjectName(QStringLiteral("tvShell"));
  auto* shell_layout = new QVBoxLayout(tree_panel_);
  shell_layout->setContentsMargins(0, 0, 0, 0);
  shell_layout->addWidget(tree_);

  splitter_ = new PanelSplitter(tree_panel_, kSplitterWidth, client);
  splitter_->setObjectName(QStringLiteral("spltFiles"));

  rename_rows_ = new RenameListModel(fs_.Comparison(), this);
  grid_ = new RenameGrid(*rename_rows_, client);
  grid_->setObjectName(QStringLiteral("vlRenameList"));
  // TRANSLATORS: the list's name for screen readers.
  grid_->setAccessibleName(QTr("Renames"));
  grid_->setAccessibleDescription(
      // TRANSLATORS: the list's description for screen readers.
      QTr("Each entry of the folder: its old name, then the new name Apply gives it. F2 edits the "
          "new name, Ctrl+Delete leaves the entry out of the batch"));
  // The list's handlers (KeyDown, vlRenameListMouseDown,
  // vlRenameListEnter, ...) ask the window whether Apply is available and
  // which folder is listed.
  grid_->BindWindow(
      {[this] { return apply_action_->isEnabled(); }, [this] { return tree_->Path(); }});

  toolbar_ = new QFrame(client);
  toolbar_->setObjectName(QStringLiteral("pnlToolbar"));
  toolbar_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  toolbar_->resize(toolbar_->width(), kToolbarHeight);

  // TRANSLATORS: the check box of the bottom bar; the "&" as for "A&pply renames". Keep it
  // short: the bar is narrow.
  renames_only_ = new QCheckBox(QTr("Show &only renames"), toolbar_);
  renames_only_->setObjectName(QStringLiteral("cbRenamesOnly"));
  renames_only_->setGeometry(8, 10, 217, 17);
  apply_button_ = new QPushButton(toolbar_);
  apply_button_->setObjectName(QStringLiteral("btRename"));
  apply_button_->setGeometry(231, 5, 191, 28);
  BindButton(apply_button_, apply_action_);
  rollback_button_ = new QPushButton(toolbar_);
  rollback_button_->setObjectName(QStringLiteral("btRollback"));
  rollback_button_->setGeometry(428, 5, 189, 28);
  BindButton(rollback_button_, rollback_action_);
  // A focused button takes Enter itself, as push buttons do.
  for (QPushButton* button : {apply_button_, rollback_button_}) button->setAutoDefault(true);
  // What Apply would stumble on; the rows' tooltips tell the details.
  clash_note_ = new QLabel(toolbar_);
  clash_note_->setObjectName(QStringLiteral("lblClashes"));
  clash_note_->setGeometry(625, 10, 192, 17);  // level with the check box
  // Bound to the label, not the window: closing the window commits an open
  // cell editor, and with it a last check, after the window's own part is gone.
  const auto show_note = [note = clash_note_, rows = rename_rows_] { ShowListNote(note, *rows); };
  connect(rename_rows_, &RenameListModel::ClashesChanged, clash_note_, show_note);
  connect(rename_rows_, &RenameListModel::ReadNamesChanged, clash_note_, show_note);
  connect(rename_rows_, &RenameListModel::OutsideAsciiChanged, clash_note_, show_note);
  FitBottomBar({renames_only_, apply_button_, rollback_button_}, clash_note_);

  client->Dock(toolbar_, tree_panel_, splitter_, grid_);
  setTabOrder(tree_, grid_);
  setTabOrder(grid_, renames_only_);
  setTabOrder(renames_only_, apply_button_);
  setTabOrder(apply_button_, rollback_button_);
}

void MainWindow::CreateMenu() {
  QMenuBar* bar = menuBar();
  bar->setObjectName(QStringLiteral("MainMenu"));

  // The menus and their items keep their object names, by which the tests
  // find them; the window itself never goes back to them.
  // TRANSLATORS: the first menu of the menu bar. The "&" marks the Alt key's letter: one per
  // text, unique in its menu (a test checks it) and, here, among the bar's menus and the bottom
  // bar's buttons and check box.
  QMenu* renames = bar->addMenu(QTr("&Renames"));
  renames->setObjectName(QStringLiteral("N1"));
  // TRANSLATORS: an item of the Renames menu; the "&" as for "&Renames", unique in the menu.
  AddMenuItem(renames, "mnRename", QTrC("menu", "&Apply"), apply_action_);
  // TRANSLATORS: an item of the Renames menu; the "&" unique in the menu.
  AddMenuItem(renames, "mnRollback", QTrC("menu", "&Rollback"), rollback_action_);
  renames->addSeparator()->setObjectName(QStringLiteral("N2"));
  // TRANSLATORS: an item of the Renames menu; the "&" unique in the menu.
  AddMenuItem(renames, "mnLog", QTr("Open &log"), open_log_action_)
      ->setShortcut(open_log_action_->shortcut());
  // TRANSLATORS: an item of the Renames menu; the "&" unique in the menu.
  AddMenuItem(renames, "mnRefresh", QTr("Re&fresh"), refresh_action_)
      ->setShortcut(refresh_action_->shortcut());
  renames->addSeparator()->setObjectName(QStringLiteral("N3"));
  // Items of the menus, not of the window: the layout store numbers the
  // window's own named objects, and its saved numbers stay valid.
  // TRANSLATORS: a submenu of the Renames menu: the code page that reads old names that are not
  // UTF-8. The "&" unique in the menu.
  QMenu* encoding = renames->addMenu(QTr("Old names' &encoding"));
  encoding->setObjectName(QStringLiteral("mnEncoding"));
  encoding_items_ = new QActionGroup(encoding);
  automatic_item_ = NewAction(encoding, "mnEncodingAuto", AutomaticItemText(nullptr));
  encoding->addAction(automatic_item_);
  encoding->addSeparator();
  for (const CodePage& page : OfferedCodePages()) {
    QAction* item = NewAction(encoding, "", QTr(page.label));
    item->setObjectName(EncodingItemName(page));
    encoding->addAction(item);
    page_items_.push_back(item);
  }
  for (QAction* item : encoding->actions()) {
    if (item->isSeparator()) continue;
    item->setCheckable(true);
    encoding_items_->addAction(item);
  }
  automatic_item_->setChecked(true);
  connect(encoding_items_, &QActionGroup::triggered, this, &MainWindow::EncodingChosen);

  // TRANSLATORS: a submenu of the Renames menu: which substitution table washes the names. The
  // "&" unique in the menu.
  QMenu* table = renames->addMenu(QTr("Use &table"));
  table->setObjectName(QStringLiteral("mnTable"));
  table_items_ = new QActionGroup(table);
  // TRANSLATORS: an item of "Use table": the installation's table, which takes diacritics off
  // Latin letters. The "&" unique in the submenu.
  table_default_item_ = NewAction(table, "mnTableDefault", QTr("&Latin letters"));
  // TRANSLATORS: an item of "Use table": the table that turns every script (Cyrillic, Greek ...)
  // into ASCII. The "&" unique in the submenu.
  table_ascii_item_ = NewAction(table, "mnTableAscii", QTr("Every &script to ASCII"));
  // TRANSLATORS: an item of "Use table": the user's own table file. The "&" unique in the
  // submenu.
  table_own_item_ = NewAction(table, "mnTableOwn", QTr("&My own table"));
  for (QAction* item : {table_default_item_, table_ascii_item_, table_own_item_}) {
    item->setCheckable(true);
    table->addAction(item);
    table_items_->addAction(item);
  }
  connect(table_items_, &QActionGroup::triggered, this, &MainWindow::TableChosen);
  // TRANSLATORS: an item of the Renames menu: opens the user's own table in a text editor. The
  // "&" unique in the menu.
  edit_table_item_ = NewAction(renames, "mnEditTable", QTr("E&dit table..."));
  renames->addAction(edit_table_item_);
  if (paths_.user_table.empty()) {
    edit_table_item_->setEnabled(false);
    edit_table_item_->setToolTip(
        // TRANSLATORS: the tooltip of "Edit table..." when it is off.
        QTr("There is no configuration folder (HOME and XDG_CONFIG_HOME are unset) to keep a "
            "table of your own in"));
    renames->setToolTipsVisible(true);
  }
  connect(edit_table_item_, &QAction::triggered, this, &MainWindow::EditTable);
  // Off while work runs, as Refresh is.
  // TRANSLATORS: an item of the Renames menu: asks for a folder's path. The "&" unique in the
  // menu.
  QAction* go_to = NewAction(renames, "mnGoTo", QTr("&Go to folder..."));
  go_to->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
  renames->addAction(go_to);
  connect(refresh_action_, &QAction::changed, go_to,
          [go_to, refresh = refresh_action_] { go_to->setEnabled(refresh->isEnabled()); });
  connect(go_to, &QAction::triggered, this,
          [this] { GoToTypedFolder(this, *tree_, fs_, paths_.home); });
  renames->addSeparator()->setObjectName(QStringLiteral("N4"));
  // Closes as the window's close button does: the layout is saved.
  // TRANSLATORS: an item of the Renames menu: closes the window. The "&" unique in the menu.
  QAction* quit = NewAction(renames, "mnQuit", QTr("&Quit"));
  quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
  renames->addAction(quit);
  connect(quit, &QAction::triggered, this, &QWidget::close);

  // TRANSLATORS: the second menu of the menu bar; the "&" as for "&Renames".
  QMenu* about = bar->addMenu(QTr("&About"));
  about->setObjectName(QStringLiteral("mnAbout"));
  // TRANSLATORS: an item of the About menu: shows the About box. The "&" unique in the menu.
  QAction* about_item = NewAction(about, "mnAboutGlyphwash", QTr("About &Glyphwash..."));
  about->addAction(about_item);
  connect(about_item, &QAction::triggered, this, &MainWindow::ShowAbout);
  about->addAction(NewAction(
      // TRANSLATORS: an item of the About menu that does nothing; keep the names as they are.
      about, "mnCopyright", QTr("Glyphwash \u00A9 2026 Korvane. All rights reserved.")));

  // F10 opens the first menu, as on the desktops that have one; Alt alone
  // reaches the bar through the mnemonics.
  auto* f10 = new QShortcut(QKeySequence(Qt::Key_F10), this);
  connect(f10, &QShortcut::activated, bar,
          [bar, renames] { bar->setActiveAction(renames->menuAction()); });
}

void MainWindow::AfterConstruction() {
  table_watch_ = new QFileSystemWatcher(this);
  table_watch_delay_ = new QTimer(this);
  table_watch_delay_->setSingleShot(true);
  table_watch_delay_->setInterval(0);
  connect(table_watch_delay_, &QTimer::timeout, this, &MainWindow::OwnTableChanged);
  const auto changed = [this] {
    if (!table_watch_delay_->isActive()) table_watch_delay_->start(0);
  };
  connect(table_watch_, &QFileSystemWatcher::fileChanged, this, changed);
  connect(table_watch_, &QFileSystemWatcher::directoryChanged, this, changed);
  WatchOwnTable();
  TableInUse();
  RestoreLayout();  // puts the tree back on the last folder
  const std::u16string restored = tree_->Path();
  const bool elsewhere = SelectStartFolder() && tree_->Path() != restored;
  FolderChanged();
  // Unless the desktop was listed, it reads its sub-folders itself.
  tree_->EnsureDesktopRead();
  RestoreLayout();  // again, so that the saved list position lands on the filled list
  if (elsewhere) {
    // The saved position belongs to the last folder; the one given at start
    // shows from its top, as when the user picks it.
    tree_->SetPath(last_path_);
    grid_->SetPosition(PositionAfterListing(false, {}, grid_->GridRowCount()));
  }
  // The selections made above are listed: their delayed report, once
  // connected, would list the folder again and turn Apply off meanwhile.
  if (tree_->Path() == last_path_) tree_->DropPendingChange();
  connect(tree_, &ShellTree::Changed, this, &MainWindow::FolderChanged);

  constructing_ = false;
  if (!deferred_messages_.empty()) {
    QTimer::singleShot(0, this,
                       [this] { ShowUserMessages(this, std::exchange(deferred_messages_, {})); });
  }
}

bool MainWindow::SelectStartFolder() {
  if (start_folder_.empty()) return false;
  if (std::optional<UserMessage> refused = SelectFolderInTree(*tree_, fs_, start_folder_)) {
    Report(*refused);
    return false;
  }
  return true;
}

void MainWindow::RestoreLayout() {
  LoadControlTree(layout_, this, QString());
  // The panels were restored before the window's own size; they are fitted
  // to the client area of the size it has now.
  client_area_->FitDocked(QSize(width(), height() - menuBar()->sizeHint().height()));
}

void MainWindow::SaveLayout() { SaveControlTree(layout_, this, QString()); }

void MainWindow::closeEvent(QCloseEvent* event) {
  if (!work_->Running()) {
    SaveOnClose();
    QMainWindow::closeEvent(event);
    return;
  }
  // The window stays until the work has stopped and its command has said
  // what was done; a listing changes nothing, so it just stops.
  event->ignore();
  if (close_requested_) return;
  if (work_->RunningKind() != WorkRunner::Kind::Listing) {
    const bool apply = work_->RunningKind() == WorkRunner::Kind::Apply;
    const QString question =
        // TRANSLATORS: a question, with Yes and No, when the window is closed during Apply.
        apply ? QTr("Apply is still renaming. Stop it and close the window?\n"
                    "What was renamed so far stays recorded and can be rolled back.")
              // TRANSLATORS: a question, with Yes and No, when the window is closed during
              // Rollback.
              : QTr("Rollback is still restoring names. Stop it and close the window?\n"
                    "The entries not restored yet stay recorded.");
    if (QMessageBox::question(this, windowTitle(), question) != QMessageBox::Yes) return;
    // The batch may have ended while the question was open: then the window
    // closes after its message all the same.
  }
  close_requested_ = true;
  work_->Stop();
}

void MainWindow::CloseIfAsked() {
  if (close_requested_) QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

void MainWindow::SaveOnClose() {
  // A listing still pending in the tree must not run on a closed window.
  disconnect(tree_, &ShellTree::Changed, this, nullptr);
  // The log is not saved here: commands write the file under its lock as
  // they go, and Apply's entries reach it before their renames, so memory
  // holds nothing the file lacks. A save now could only overwrite what
  // another window recorded since.
  SaveLayout();
}

// Enter that no control took is the default button's: Apply.
void MainWindow::keyPressEvent(QKeyEvent* event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
    if (apply_action_->isEnabled()) apply_action_->trigger();
    event->accept();
    return;
  }
  QMainWindow::keyPressEvent(event);
}

void MainWindow::Report(const UserMessage& message) {
  if (constructing_) {
    deferred_messages_.push_back(message);
  } else {
    ShowUserMessage(this, message);
  }
}

void MainWindow::SetAvailability(const Availability& availability) {
  grid_->setEnabled(availability.list);
  rollback_action_->setEnabled(availability.rollback);
  apply_action_->setEnabled(availability.rename);
  // Clashes matter only to an Apply that can run.
  rename_rows_->SetClashCheck(availability.rename);
}

void MainWindow::SetBusy(bool busy, bool batch) {
  if (busy) {
    apply_action_->setEnabled(false);
    rollback_action_->setEnabled(false);
  }
  open_log_action_->setEnabled(!busy);
  refresh_action_->setEnabled(!busy);
  encoding_items_->setEnabled(!busy);
  table_items_->setEnabled(!busy);
  edit_table_item_->setEnabled(!busy && !paths_.user_table.empty());
  if (batch) {
    tree_->setEnabled(!busy);
    renames_only_->setEnabled(!busy);
  }
}

void MainWindow::FolderChanged() {
  if (work_->Running()) {
    // A listing that runs is for a folder no longer wanted: it stops, and
    // the new one follows. A batch runs to its end first.
    relist_pending_ = true;
    if (work_->RunningKind() == WorkRunner::Kind::Listing) work_->Stop();
    return;
  }
  do {
    relist_pending_ = false;
    const std::optional<UserMessage> refused = ReadRequestedTable();
    ListSelectedFolder();
    if (refused) Report(*refused);
  } while (relist_pending_ && !close_requested_);
  CloseIfAsked();
}

void MainWindow::ListSelectedFolder() {
  ListingResult result;
  std::u16string folder;
  bool check = false;
  // The check's work on each row is done as the listing makes the row.
  auto facts = std::make_shared<ClashFacts>();
  std::exception_ptr failure;
  {
    CursorGuard hourglass;
    folder = tree_->Path();
    const GridPosition remembered = grid_->Position();
    // Another window or command may have changed the log since; a log that
    // cannot be read now keeps what was read before.
    log_->Load().IgnoreError();
    const bool has_record = log_->HasRecord(folder);
    const bool renames_only = renames_only_->isChecked();
    // The clash check waits for the whole listing and its availability.
    rename_rows_->SetClashCheck(false);
    // The worker fills rows of its own, the spare ones; the list shows its
    // rows until the new ones are handed over here, on this thread.
    RenameRowStore& rows = spare_rows_;
    // Where Apply will be on, the rows are checked for clashes. A large
    // folder's rows show first and are checked after, Apply waiting for it;
    // a small folder's check takes less than that round and comes with them.
    std::optional<ClashReport> clashes;
    NameRules rules;  // the medium's, for the check of the new names
    // Made here: the worker reads it while the user may choose again.
    NameReading reading;
    reading.page = ChosenPage(folder);
    reading.language = paths_.language;
    SetBusy(true, false);
    const OnExit idle{[&] { SetBusy(false, false); }};
    const std::unique_ptr<FileSystem> fs = fs_.ForCommand();
    failure = work_->Run(
        WorkRunner::Kind::Listing, QString::fromStdU16String(folder), [&](WorkProgress& progress) {
          result = ListRenameRows(folder, subst_table_, renames_only, has_record, *fs, rows,
                                  &progress, reading, facts.get());
          if (result.availability.rename && rows.Count() < kCheckAfterShowingRows) {
            rules = fs->FolderNameRules(folder);
            clashes = FindClashes(rows, result.unlisted, rules, facts.get());
          }
        });
    if (failure) {
      // As a stopped listing: no rows, nothing to do but read the folder again.
      rows.Clear();
      result = {};
      result.stopped = true;
      clashes.reset();
    }
    // The tree's node of the folder takes its sub-folders from here.
    tree_->TakeListedFolders(folder, result.stopped ? nullptr : &result.sub_folders);
    // Superseded: the next listing sets the list and the commands.
    if (relist_pending_ || close_requested_) return;
    check = result.availability.rename && !clashes;
    rename_rows_->SetOutsideAsciiMark(mark_outside_ascii_);
    // A chosen page that read no name is still the one the rows say they tried.
    rename_rows_->TakeListing(rows, std::move(result.unlisted), rules, std::move(clashes),
                              result.code_page ? result.code_page : reading.page, result.decoded);
    // The rows shown before: their room serves the next listing.
    rows.Clear();
    const bool same_folder = folder == last_path_;
    last_path_ = folder;
    ShowEncoding(reading.page, result.code_page);
    grid_->SetPosition(PositionAfterListing(same_folder, remembered, grid_->GridRowCount()));
    Availability shown = result.availability;
    shown.rename = shown.rename && !check;
    SetAvailability(shown);
    // A stopped listing says so where the clashes are noted otherwise.
    if (result.stopped) {
      ShowListNote(clash_note_, ListingStoppedNote());
    } else if (check) {
      // TRANSLATORS: the note of the bottom bar while the new names are checked: keep it short.
      ShowListNote(clash_note_, QTr("Checking the new names..."));
    } else {
      ShowListNote(clash_note_, *rename_rows_);
    }
  }
  if (failure) Report(StoppedMessage(failure, StoppedWork::Listing, ListAgain(), folder));
  if (check) CheckListedRows(folder, result.availability, std::move(facts));
  if (!result.refusal.ok()) Report({UserMessage::Icon::Error, result.refusal.message()});
}

void MainWindow::CheckListedRows(const std::u16string& folder, const Availability& availability,
                                 std::shared_ptr<const ClashFacts> facts) {
  rename_rows_->HoldForCheck();
  SetBusy(true, false);
  struct Found {
    NameRules rules;  // the medium's, for the check of the new names
    ClashReport clashes;
  };
  auto found = std::make_shared<Found>();
  // The model's own rows and unlisted names, which stay put while it holds
  // them; the list goes on reading them meanwhile.
  work_->Start(
      WorkRunner::Kind::Listing,
      [fs = std::shared_ptr<FileSystem>(fs_.ForCommand()), folder, found, facts,
       &rows = rename_rows_->Rows(), &unlisted = rename_rows_->Unlisted()] {
        found->rules = fs->FolderNameRules(folder);
        found->clashes = FindClashes(rows, unlisted, found->rules, facts.get());
      },
      [this, found, folder, availability](std::exception_ptr failure) {
        SetBusy(false, false);
        if (failure) {
          // Rows whose new names were never checked are not offered: the list
          // empties as after a stopped listing.
          spare_rows_.Clear();
          rename_rows_->TakeListing(spare_rows_, {}, {}, std::nullopt);
          spare_rows_.Clear();
          SetAvailability({});
          ShowListNote(clash_note_, ListingStoppedNote());
          if (!close_requested_) {
            ShowUserMessage(this, StoppedMessage(failure, StoppedWork::Check, ListAgain(), folder));
          }
        } else {
          rename_rows_->SetClashes(std::move(found->clashes), found->rules);
          SetAvailability(availability);
        }
        // The tree or the check box changed meanwhile: their listing follows.
        if (std::exchange(relist_pending_, false) && !close_requested_) {
          FolderChanged();
          return;
        }
        CloseIfAsked();
      });
}

void MainWindow::RenamesOnlyClicked() { FolderChanged(); }

void MainWindow::RunApply() {
  if (work_->Running()) return;
  // The rows belong to the last listing. The tree reports a new selection a
  // moment after it happens; a batch started in between would rename rows of
  // the previous folder inside the new one. The new folder is listed instead.
  if (tree_->Path() != last_path_) {
    FolderChanged();
    return;
  }
  const std::u16string folder = tree_->Path();
  // Rows marked as clashing would stop the batch where the first of them
  // is; the user may leave them all out instead.
  const std::vector<RowClash> left_out = rename_rows_->Clashes().clashes;
  if (!left_out.empty() && !AgreeToLeaveOut(left_out)) return;
  CommandResult result;
  std::exception_ptr failure;
  {
    CursorGuard hourglass;
    const GridPosition position = grid_->Position();
    rename_rows_->SetClashCheck(false);
    // The batch works on a copy of the rows, which it changes in place (a
    // row the list refuses leaves it); the list goes on showing its own
    // until the copy takes their place here.
    RenameRowStore& rows = spare_rows_;
    rows = rename_rows_->Rows();
    // A row left out goes into the batch unchanged, so it is neither renamed
    // nor recorded; afterwards it shows its proposal again. Found by its old
    // name, which stays: the batch may drop a row and move the rest.
    std::map<std::u16string, std::u16string> proposals;
    for (const RowClash& clash : left_out) {
      const RenameRowView row = rows.At(clash.row);
      proposals.emplace(std::u16string(row.name), std::u16string(row.value));
      rows.SetValue(clash.row, row.OldName());
    }
    SetBusy(true, true);
    const OnExit idle{[&] { SetBusy(false, true); }};
    const std::unique_ptr<FileSystem> fs = fs_.ForCommand();
    failure = work_->Run(WorkRunner::Kind::Apply, {}, [&](WorkProgress& progress) {
      result = ApplyRenames(folder, rows, *log_, *fs, &progress);
    });
    for (std::size_t i = 0; i < rows.Count() && !proposals.empty(); ++i) {
      const auto kept = proposals.find(std::u16string(rows.At(i).name));
      if (kept == proposals.end()) continue;
      rows.SetValue(i, kept->second);
      proposals.erase(kept);
    }
    // Even after an exception the copy is what the folder holds: a rename
    // that ran renamed its row.
    rename_rows_->Rebuild([&](RenameRowStore& shown) { std::swap(shown, rows); });
    rows.Clear();
    grid_->SetPosition(PositionAfterListing(true, position, grid_->GridRowCount()));
    tree_->RefreshSelected();
    rollback_action_->setEnabled(result.availability.rollback);
    apply_action_->setEnabled(result.availability.rename);
    rename_rows_->SetClashCheck(result.availability.rename);
  }
  if (failure) {
    // Every rename that ran has its entry in the file: the listing that
    // follows finds them recorded and offers Rollback.
    result.messages = {StoppedMessage(failure, StoppedWork::Renaming, RecordedSoFarText(), folder)};
    relist_pending_ = true;
  }
  NameTheFolder(result.messages, folder);
  ShowUserMessages(this, result.messages);
  if (std::exchange(relist_pending_, false) && !close_requested_) FolderChanged();
  CloseIfAsked();
}

bool MainWindow::AgreeToLeaveOut(const std::vector<RowClash>& marked) {
  const std::size_t others = ChangedRowCount(rename_rows_->Rows()) - marked.size();
  const QString text =
      // TRANSLATORS: the question before Apply with rows it cannot rename: %1 is how many, %2
      // the first one's reason ("exists: cafe.txt").
      QTrN("%1 row cannot be renamed as proposed (%2)",
           "%1 rows cannot be renamed as proposed (%2)", marked.size())
          .arg(QString::number(marked.size()),
               QString::fromStdU16String(ClashReason(marked.front())));
  QMessageBox box(QMessageBox::Warning, windowTitle(), text, QMessageBox::Cancel, this);
  QPushButton* apply_others = nullptr;
  if (others > 0) {
    apply_others = box.addButton(
        others == 1
            // TRANSLATORS: a button beside Cancel, which renames every row but the marked ones.
            // The "&" must not be on the letter of Cancel's own.
            ? QTr("&Apply the other rename")
            // TRANSLATORS: the same button, when %1 other rows rename; the "&" as there.
            : QTrN("&Apply the other %1 rename", "&Apply the other %1 renames", others).arg(others),
        QMessageBox::AcceptRole);
  } else {
    box.setInformativeText(QTr("No other row renames anything."));
  }
  // Renaming is the step that cannot be taken back by a key press.
  box.setDefaultButton(QMessageBox::Cancel);
  box.setEscapeButton(QMessageBox::Cancel);
  box.exec();
  return apply_others && box.clickedButton() == apply_others;
}

void MainWindow::RunRollback() {
  if (work_->Running()) return;
  const std::u16string folder = tree_->Path();
  std::vector<UserMessage> messages;
  {
    CursorGuard hourglass;
    SetBusy(true, true);
    const OnExit idle{[&] { SetBusy(false, true); }};
    const std::unique_ptr<FileSystem> fs = fs_.ForCommand();
    const std::exception_ptr failure =
        work_->Run(WorkRunner::Kind::Rollback, {}, [&](WorkProgress& progress) {
          messages = RollbackRenames(folder, *log_, *fs, &progress).messages;
        });
    // What was not restored stays in the file; the listing that follows
    // reads it again and offers Rollback for it.
    if (failure) {
      messages = {StoppedMessage(failure, StoppedWork::Rollback, SavedSoFarText(), folder)};
    }
    // The listing that follows gives the availability and the tree's
    // sub-folders; a window about to close needs neither.
    if (!close_requested_) FolderChanged();
  }
  NameTheFolder(messages, folder);
  ShowUserMessages(this, messages);
  CloseIfAsked();
}

void MainWindow::OpenLog() {
  // As other windows may have left it; one that cannot be read shows what was
  // read before.
  log_->Load().IgnoreError();
  RenameLogDialog dialog(
      *log_, layout_, [this] { rollback_action_->setEnabled(log_->HasRecord(tree_->Path())); },
      this);
  dialog.ListFolders();
  dialog.exec();
}

void MainWindow::ShowAbout() {
  // TRANSLATORS: in the About box, after "Substitution table in use:".
  const QString table = table_path_.empty() ? QTr("none (names are proposed unchanged)")
                                            : QString::fromStdU16String(table_path_);
  const QString text =
      // TRANSLATORS: the About box: %1 is the version, %2 the table's path (or the text "none
      // (names are proposed unchanged)"), %3 the rename log's path, %4 an address.
      QTr("Glyphwash %1\n\n"
          "Renames the files and folders of a folder to remove diacritics, keeps a log of "
          "every rename and rolls a batch back when asked.\n\n"
          "Licence: proprietary. Glyphwash \u00A9 2026 Korvane. All rights reserved.\n\n"
          "Substitution table in use: %2\n"
          "Rename log: %3\n\n"
          "Report problems to: %4")
          .arg(QStringLiteral(GLYPHWASH_VERSION), table, QString::fromStdU16String(paths_.log_file),
               QStringLiteral(GLYPHWASH_CONTACT));
  // TRANSLATORS: the About box's caption.
  QMessageBox box(QMessageBox::Information, QTr("About Glyphwash"), text, QMessageBox::Ok, this);
  // Paths are shown as they are, never read as markup.
  box.setTextFormat(Qt::PlainText);
  box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  box.exec();
}

// The listing reads the tree's sub-folders of the folder too, and the table
// is read again: it may have changed without the watcher seeing it (a
// medium that reports no changes). A stick pulled out meanwhile takes the
// selection to the desktop, listed here.
void MainWindow::Refresh() {
  table_request_ = table_choice_;
  table_request_watched_ = false;
  tree_->RefreshMedia();
  tree_->DropPendingChange();
  FolderChanged();
}

void MainWindow::EncodingChosen(QAction* item) {
  const std::span<const CodePage> pages = OfferedCodePages();
  const CodePage* page = nullptr;
  for (std::size_t i = 0; i < page_items_.size(); ++i) {
    if (page_items_[i] == item) page = &pages[i];
  }
  // The folder whose names the user sees.
  if (page) {
    chosen_pages_[last_path_] = page;
  } else {
    chosen_pages_.erase(last_path_);
  }
  FolderChanged();
}

const CodePage* MainWindow::ChosenPage(const std::u16string& folder) const {
  const auto found = chosen_pages_.find(folder);
  return found == chosen_pages_.end() ? nullptr : found->second;
}

void MainWindow::ShowEncoding(const CodePage* chosen, const CodePage* read_with) {
  QAction* checked = automatic_item_;
  const std::span<const CodePage> pages = OfferedCodePages();
  for (std::size_t i = 0; i < page_items_.size(); ++i) {
    if (&pages[i] == chosen) checked = page_items_[i];
  }
  checked->setChecked(true);
  automatic_item_->setText(AutomaticItemText(chosen ? nullptr : read_with));
}

void MainWindow::EditTable() {
  if (work_->Running() || paths_.user_table.empty()) return;
  const std::u16string& own = paths_.user_table;
  if (!fs_.Exists(own)) {
    if (const std::optional<UserMessage> failure = MakeOwnTable()) {
      Report(*failure);
      return;
    }
  }
  WatchOwnTable();
  // The table edited is the one in use from now, and every save of it shows.
  if (table_choice_ != TableChoice::InUse || table_path_ != own) {
    table_request_ = TableChoice::InUse;
    table_request_watched_ = false;
    FolderChanged();
  }
  if (!QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdU16String(own)))) {
    Report({UserMessage::Icon::Error,
            // TRANSLATORS: %1 is the path of the user's own table.
            Filled(Tr("Cannot open your table \"%1\" in an editor: the desktop has no program for "
                      "text files. Open it in one yourself; the window takes every saved change."),
                   {own})});
  }
}

std::optional<UserMessage> MainWindow::MakeOwnTable() {
  const std::u16string& own = paths_.user_table;
  // A copy of the table in use, so the edit starts from what the list shows;
  // where the installation has none, the copy is empty.
  std::string content;
  if (!table_path_.empty()) {
    Result<std::string> read = fs_.ReadFile(table_path_, kSubstTableSizeLimit);
    if (read.ok()) {
      content = std::move(read).value();
    } else if (read.code() != StatusCode::Missing) {
      return UserMessage{UserMessage::Icon::Error,
                         CannotOpenFileText(table_path_, std::move(read).status().message())};
    }
  }
  const std::u16string folder(FolderPartOf(own));
  if (Status made = fs_.CreateFolderPath(folder); !made.ok()) {
    return UserMessage{
        UserMessage::Icon::Error,
        // TRANSLATORS: %1 is a folder's path, %2 the system's reason, a sentence of its own.
        Filled(Tr("Cannot make the folder \"%1\" for your own table. %2"),
               {folder, made.message()})};
  }
  // Written whole under a hidden name, then given its own by a rename that
  // never replaces: a table another window made meanwhile is the one kept.
  const std::u16string draft = JoinPath(folder, u"." + FileNameOf(own) + u".new");
  Status written = fs_.WriteFileAtomic(draft, content);
  if (written.ok()) written = fs_.Rename(draft, own);
  if (!written.ok() && written.code() != StatusCode::Exists) {
    return UserMessage{
        UserMessage::Icon::Error,
        // TRANSLATORS: %1 is the table's path, %2 the system's reason, a sentence of its own.
        Filled(Tr("Cannot write your own table \"%1\". %2"), {own, written.message()})};
  }
  return std::nullopt;
}

void MainWindow::TableChosen(QAction* item) {
  table_request_ = item == table_ascii_item_     ? TableChoice::Ascii
                   : item == table_default_item_ ? TableChoice::Default
                                                 : TableChoice::InUse;
  table_request_watched_ = false;
  // Until it is read, the item of the table in use stays checked.
  ShowTableItems();
  FolderChanged();
}

std::optional<UserMessage> MainWindow::ReadRequestedTable() {
  if (!table_request_) return std::nullopt;
  const TableChoice choice = *std::exchange(table_request_, std::nullopt);
  const bool watched = std::exchange(table_request_watched_, false);
  // The same choices as the command line's --table, read by the same call;
  // on a failure the table in use is left as it was.
  Result<std::u16string> read = LoadChosenTable(paths_, fs_, choice, {}, subst_table_);
  if (!read.ok()) {
    std::u16string text = std::move(read).status().message();
    const bool again = watched && text == last_table_failure_;
    last_table_failure_ = text;
    if (again) return std::nullopt;
    return UserMessage{UserMessage::Icon::Error,
                       // TRANSLATORS: %1 is why the table could not be read, on a line before.
                       Filled(Tr("%1\nThe table read before stays in use."), {text})};
  }
  last_table_failure_.clear();
  table_choice_ = choice;
  table_path_ = std::move(read).value();
  TableInUse();
  return std::nullopt;
}

void MainWindow::TableInUse() {
  ShowTableItems();
  // As the command line decides: the ASCII table promises ASCII names, and so
  // does a table that is, byte for byte, a copy of it.
  mark_outside_ascii_ =
      table_choice_ == TableChoice::Ascii || IsAsciiTableCopy(paths_, fs_, table_path_);
}

void MainWindow::ShowTableItems() {
  const std::u16string& own = paths_.user_table;
  const bool own_in_use = !own.empty() && table_path_ == own;
  table_own_item_->setEnabled(own_in_use || (!own.empty() && fs_.Exists(own)));
  QAction* checked = own_in_use                            ? table_own_item_
                     : table_choice_ == TableChoice::Ascii ? table_ascii_item_
                                                           : table_default_item_;
  checked->setChecked(true);
}

void MainWindow::WatchOwnTable() {
  if (paths_.user_table.empty()) return;
  // Editors save by writing another file and renaming it over the table: the
  // file watched goes, and its folder tells of the new one.
  const QString folder = QString::fromStdU16String(std::u16string(FolderPartOf(paths_.user_table)));
  const QString file = QString::fromStdU16String(paths_.user_table);
  if (!table_watch_->directories().contains(folder) && fs_.Exists(folder.toStdU16String())) {
    table_watch_->addPath(folder);
  }
  if (!table_watch_->files().contains(file) && fs_.Exists(paths_.user_table)) {
    table_watch_->addPath(file);
  }
}

void MainWindow::OwnTableChanged() {
  // A message box or dialog is up: its modal loop must not start a listing.
  if (QApplication::activeModalWidget()) {
    table_watch_delay_->start(kTableChangeRetryMs);
    return;
  }
  WatchOwnTable();
  // Only the table in use is read again: another chosen is kept for the
  // session. "My own table" is there as long as the file is.
  if (table_choice_ != TableChoice::InUse) {
    ShowTableItems();
    return;
  }
  table_request_ = TableChoice::InUse;
  table_request_watched_ = true;
  FolderChanged();
}

}  // namespace glyphwash
