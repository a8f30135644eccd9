#include "cli/command_line.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <clocale>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <utility>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "cli/progress.h"
#include "platform/environment.h"
#include "platform/folder_path.h"
#include "platform/name_codec.h"
#include "platform/number_text.h"
#include "platform/path_syntax.h"
#include "platform/real_file_system.h"
#include "renamelist/clash_check.h"
#include "renamelist/legacy_names.h"
#include "renamelist/listing.h"
#include "renamelist/outside_ascii.h"
#include "renamelist/rename_rows.h"
#include "renamelist/subst_table.h"
#include "renaming/apply_renames.h"
#include "renaming/move_record.h"
#include "renaming/program_files.h"
#include "renaming/rename_log_file.h"
#include "renaming/rollback_renames.h"
#include "util/encoded_name.h"
#include "util/translation.h"

namespace glyphwash {

namespace {

enum class Command { List, Apply, Rollback, Log };

struct Options {
  Command command = Command::List;
  bool recursive = false;
  bool all = false;
  bool move = false;  // log --move: folders holds OLD and NEW
  // list, apply: the page names that are not UTF-8 are read with; null:
  // chosen for each folder from its names.
  const CodePage* from_encoding = nullptr;
  // list, apply: the table to wash with; table_file for TableChoice::File,
  // as given.
  TableChoice table = TableChoice::InUse;
  std::string table_file;
  std::vector<std::string> folders;
};

// Laid out the way help2man reads it, since the manual page is made from it
// (cmake/ManPage.cmake): "Usage:" and "or:" lines for the synopsis, "Options:"
// for the options, "Exit status:" for its section, and lists indented with a
// gap of two spaces or more between each item and its text.
std::string Usage() {
  return TrU8(
      // TRANSLATORS: the synopsis of --help and of a usage error. Keep the command and option names
      // as they are, the layout, and the lines within 79 columns (the manual page is made from the
      // English text only).
      "Usage: glyphwash list [-r] [--all] [--from-encoding CP] [--table T] FOLDER...\n"
      "  or:  glyphwash apply [-r] [--from-encoding CP] [--table T] FOLDER...\n"
      "  or:  glyphwash rollback [-r] FOLDER...\n"
      "  or:  glyphwash log [--move OLD NEW]\n"
      "  or:  glyphwash --help | --version\n"
      "  or:  glyphwash [FOLDER]\n"
      "\n"
      "Commands:\n"
      "  list      show what Apply would do; rename nothing\n"
      "  apply     rename as the window's Apply does\n"
      "  rollback  undo as the window's Rollback does\n"
      "  log       print the folders that have a record; with --move, move the\n"
      "            record of folder OLD to folder NEW\n"
      "Without a command, glyphwash starts the window, showing FOLDER when one is\n"
      "given (a folder called like a command is reached as ./list).\n");
}

// The rest of --help, a section of the manual page each.
std::string HelpText() {
  std::string text = "\n";
  text += TrU8(
      // TRANSLATORS: a paragraph of --help; keep the lines within 79 columns.
      "Everything is as in the window: the same substitution table, the same\n"
      "listing (hidden entries left out, folders first), the same proposals, renames\n"
      "in list order that never replace an existing entry, and the same rename log,\n"
      "shared safely with open windows. A folder is named as the window's folder tree\n"
      "names it (absolute, without \".\", \"..\" or a \"/\" at the end; symbolic links\n"
      "in the path as you typed them), so a batch applied here can be rolled back\n"
      "in the window and the other way round. apply refuses a folder that already\n"
      "has a record while it still has names to change: roll the record back first.\n");
  text += "\n";
  text += TrU8(
      // TRANSLATORS: --help's options, up to the list of code pages that follows; keep the option
      // names, the two columns and the lines within 79 columns.
      "Options:\n"
      "  -r, --recursive  also every folder below each FOLDER; hidden folders (names\n"
      "                   beginning with \".\") and symbolic links are left out. apply\n"
      "                   works on the deepest folders first, so that renaming a\n"
      "                   folder never moves one still to come, and rollback on the\n"
      "                   shallowest first; one record per folder. A folder that\n"
      "                   fails is reported and the others go on.\n"
      "  --all            list: also the entries whose name would not change.\n"
      "  --from-encoding CP\n"
      "                   list, apply: read the names that are not UTF-8 (written in\n"
      "                   a code page by an old archive, CD or Windows share) as code\n"
      "                   page CP, in every folder. The default, auto, takes for each\n"
      "                   folder the page its names read best with, the pages of\n"
      "                   your language (LC_ALL, LC_CTYPE, LANG) first. CP is one of\n"
      "                   these, or ICU's name or alias for one, in any case:\n");
  text += "@PAGES@";
  text += TrU8(
      // TRANSLATORS: the rest of --help's options; keep the option names, the two columns and the
      // lines within 79 columns.
      "                   Also --from-encoding=CP. A name the page cannot read keeps\n"
      "                   its bytes; the new name of one it reads is UTF-8.\n"
      "  --table T        list, apply: wash with another substitution table than the\n"
      "                   one in use (your own, else the installation's): default,\n"
      "                   the installation's, even where you have one of your own;\n"
      "                   ascii, the table that turns every script into ASCII, as\n"
      "                   shipped (see Files); anything else is a table FILE,\n"
      "                   relative to the working folder (a file named ascii is\n"
      "                   ./ascii). Also --table=T. A table that cannot be read\n"
      "                   stops the command; only the installation's may be missing,\n"
      "                   which leaves every name as it is.\n"
      "  --move OLD NEW   log: move the record of folder OLD, which no longer exists\n"
      "                   there, to folder NEW: a stick or share mounted at another\n"
      "                   path. Refused when NEW has a record of its own, or when\n"
      "                   none of the names OLD's record renamed to is in NEW.\n"
      "  --               what follows is a FOLDER, even when it begins with \"-\".\n"
      "  -h, --help       show this help and end.\n"
      "  --version        show the version and end.\n");
  text += "\n";
  text += TrU8(
      // TRANSLATORS: the output section of --help; keep the quoted examples' commands and the lines
      // within 79 columns.
      "Output:\n"
      "  list prints one line per entry that would be renamed, in the order apply\n"
      "  renames them: the old name, a tab, the new name. A rename that apply would\n"
      "  refuse, or that leaves a name the folder's medium cannot hold, gets a tab\n"
      "  and the reason as a third field (\"exists: NAME\", \"also the new name of:\n"
      "  NAME\", \"empty name\", \"reserved name\", \"would be hidden\", \"refused by\n"
      "  the medium: ...\", \"too long: ...\"); with the ASCII table (--table ascii,\n"
      "  or a table in use that is an unchanged copy of it), so does a new name that\n"
      "  keeps a character the table has no ASCII for (\"outside ASCII: \"C\"\",\n"
      "  unless it has one of the other reasons; with --all, also a name the table\n"
      "  leaves as it is). list then ends with status 1, so\n"
      "  \"glyphwash list F && glyphwash apply F\" renames only a clean batch. When\n"
      "  several folders are listed, each folder's lines follow a line with the\n"
      "  folder's path and \":\" (such a line holds no tab). log prints one folder a\n"
      "  line.\n"
      "  Names are printed escaped: \"\\\" as \"\\\\\", and every byte that belongs to a\n"
      "  control character (tab and line breaks included) or is not valid UTF-8 as\n"
      "  \"\\x\" and two hex digits (\"caf\\xE9\" is the byte E9 after \"caf\"). So each\n"
      "  line shows each name whole, exactly, and nothing that can upset a terminal.\n"
      "  Messages go to stderr, a line for each problem, after the folder it\n"
      "  concerns, with names quoted and escaped as above, as in\n"
      "  \"glyphwash: FOLDER: cannot rename 'OLD' to 'NEW': File exists\". Where a\n"
      "  folder's names that are not UTF-8 were read with a code page, list and\n"
      "  apply say so there first, as in \"glyphwash: FOLDER: names that are not\n"
      "  UTF-8 read as CP1252 (4 names)\", and how many kept their bytes. On a\n"
      "  terminal, a command that takes longer than a second shows its progress\n"
      "  there.\n");
  text += "\n";
  text += TrU8(
      // TRANSLATORS: the exit status section of --help.
      "Exit status:\n"
      "  0  everything was done\n"
      "  1  anything failed (the last line on stderr says how many folders and\n"
      "     entries), or list marked a rename with a reason\n"
      "  2  a wrong command line\n");
  return text;
}

std::string Shown(std::u16string_view text) { return NameToBytes(EscapeForDisplay(text)); }

// The short names of the pages --from-encoding takes: "CP1252, CP850, ...".
std::string CodePageNames() {
  std::string names;
  for (const CodePage& page : OfferedCodePages()) {
    if (!names.empty()) names += ", ";
    names += page.short_name;
  }
  return names;
}

// `text` broken at spaces into lines of at most 79 columns, each after
// `indent`.
std::string Wrapped(std::string_view text, std::string_view indent) {
  constexpr std::size_t kWidth = 79;
  std::string wrapped;
  std::string line(indent);
  while (!text.empty()) {
    const std::size_t end = std::min(text.find(' '), text.size());
    const std::string_view word = text.substr(0, end);
    if (line.size() > indent.size() && line.size() + 1 + word.size() > kWidth) {
      wrapped += line + '\n';
      line = indent;
    }
    if (line.size() > indent.size()) line += ' ';
    line += word;
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  return wrapped + line + '\n';
}

// How the listings of list and apply read names that are not UTF-8: the
// page asked for, else the one each folder reads best with, the user's
// language's pages first.
NameReading ReadingFor(const Options& options, const Environment& environment) {
  NameReading reading;
  reading.page = options.from_encoding;
  reading.language = LocaleLanguage(NameToBytes(environment.Variable("LC_ALL")),
                                    NameToBytes(environment.Variable("LC_CTYPE")),
                                    NameToBytes(environment.Variable("LANG")));
  return reading;
}

// A path as a shell reads it back: in single quotes, each "'" closed, escaped
// and opened again.
std::u16string ShellQuoted(std::u16string_view path) {
  std::u16string quoted = u"'";
  for (const char16_t unit : path) {
    if (unit == u'\'') {
      quoted += u"'\\''";
    } else {
      quoted += unit;
    }
  }
  return quoted + u"'";
}

class Runner {
 public:
  Runner(Options options, const Environment& environment, FileSystem& fs, const CommandLineIo& io)
      : options_(std::move(options)),
        files_(ProgramFilesFor(environment)),
        fs_(fs),
        io_(io),
        log_(fs, files_.log_file),
        reading_(ReadingFor(options_, environment)),
        progress_(io.progress, [err = io.err](std::string_view text) {
          std::fwrite(text.data(), 1, text.size(), err);
          std::fflush(err);
        }) {}

  int Run();

 private:
  bool Start();
  Status SubFolders(const std::u16string& folder, std::vector<std::u16string>& below,
                    ReadEntries* entries = nullptr);
  bool Listable(const std::u16string& folder);
  // The folder's listing: from the entries the walk read when it kept them,
  // else read now.
  ListingResult ListRows(const std::u16string& folder, const ReadEntries* entries,
                         bool renames_only, RenameRowStore& rows);

  // Which page read the folder's names that are not UTF-8, and how many
  // kept their bytes; nothing where no page read or was asked to read any.
  void SayReading(const std::u16string& folder, const ListingResult& listing,
                  const RenameRowStore& rows);
  void ListOne(const std::u16string& folder, const ReadEntries* entries, bool heading);
  void ApplyOne(const std::u16string& folder, const ReadEntries* entries, std::size_t index,
                std::size_t count);
  void RollbackOne(const std::u16string& folder, bool named);
  // `same_name_only`: only records of a folder with the same last name.
  void SayRecordsThatMayBeMoved(const std::u16string& folder, bool same_name_only);
  int MoveRecordCommand(const std::vector<std::u16string>& folders);
  int ListOrApply(const std::vector<std::u16string>& targets);
  int Rollback(std::vector<std::u16string> targets);
  int Log();

  void Say(const UserMessage& message, const std::u16string& folder = {});
  void Say(std::u16string text) { Say(UserMessage{UserMessage::Icon::Error, std::move(text)}); }
  void SayAbout(const std::u16string& folder, const std::vector<UserMessage>& messages);
  void Out(std::string_view text) { std::fwrite(text.data(), 1, text.size(), io_.out); }
  template <typename Session>
  bool Hold(std::unique_ptr<Session>& session, const std::u16string& folder);
  void EndHold();
  int Finish(std::size_t folders);

  Options options_;
  ProgramFiles files_;
  FileSystem& fs_;
  const CommandLineIo& io_;
  RenameLogFile log_;
  NameReading reading_;
  SubstTable table_;
  Progress progress_;
  // One hold of the log for the whole command, taken at the first folder
  // that needs it: a tree is one lock, one journal, one save.
  std::unique_ptr<ApplySession> apply_session_;
  std::unique_ptr<RollbackSession> rollback_session_;
  std::optional<UserMessage> hold_refused_;  // why the hold could not be taken
  bool log_failed_ = false;                  // the log could not be made durable at the end
  std::size_t failed_folders_ = 0;
  std::size_t failed_entries_ = 0;
  std::size_t unresolved_ = 0;          // FOLDER arguments that name no folder at all
  std::size_t marked_rows_ = 0;         // list: rows Apply would refuse or regret
  bool mark_outside_ascii_ = false;     // list: with the ASCII table
  std::size_t outside_ascii_rows_ = 0;  // list: new names it leaves outside ASCII
  bool records_found_ = false;          // rollback: any folder had a record
  // Records whose folder is gone, by the folder's last name.
  std::optional<std::multimap<std::u16string, std::u16string>> missing_records_;
};

// A folder a tree's walk found. The walk reads every folder before anything
// is renamed; its entries are kept for the folder's listing, so that each
// folder is read once.
struct WalkedFolder {
  std::u16string path;
  std::size_t depth = 0;
  std::optional<ReadEntries> entries;  // none: read it again at its turn
};

// How many entries a walk keeps at most; the folders beyond are read again
// when their turn comes. Some tens of megabytes of names.
constexpr std::size_t kMaxWalkedEntries = std::size_t{1} << 20;

// A line for each problem, as the core utilities print them, so that grep
// and logs take them: "glyphwash: FOLDER: what: why".
void Runner::Say(const UserMessage& message, const std::u16string& folder) {
  progress_.Clear();
  const std::string start = folder.empty() ? "glyphwash: " : "glyphwash: " + Shown(folder) + ": ";
  std::string printed;
  for (const std::u16string& line : ShellLines(message))
    printed += start + NameToBytes(line) + '\n';
  std::fputs(printed.c_str(), io_.err);
  std::fflush(io_.err);
}

// The window's messages name no folder: it is the one selected. Here the
// folder goes first.
void Runner::SayAbout(const std::u16string& folder, const std::vector<UserMessage>& messages) {
  for (const UserMessage& message : messages) Say(message, folder);
}

UserMessage RecordedMessage() {
  return {UserMessage::Icon::Error,
          Tr("renames are recorded for this folder; roll them back first (glyphwash rollback), "
             "or delete the record in the log dialog")};
}

bool Runner::Start() {
  // Only a command that writes the log needs its folder, and only one that
  // proposes names needs the table.
  const bool changes =
      options_.command == Command::Apply || options_.command == Command::Rollback || options_.move;
  const bool proposes = options_.command == Command::List || options_.command == Command::Apply;
  // The table is the last step of the start, read here since it may be
  // another than the one in use.
  const std::optional<UserMessage> failure = StartProgram(files_, fs_, changes, log_, nullptr);
  if (failure) {
    Say(*failure);
    return false;
  }
  if (!proposes) return true;
  std::u16string file;
  if (options_.table == TableChoice::File) {
    file = NameFromBytes(options_.table_file);
    if (!IsAbsolutePath(file)) {
      if (io_.current_folder.empty()) {
        Say(CannotOpenFileText(file, Tr("The current folder no longer exists")));
        return false;
      }
      // As the shell would open it: "..", "." and links are the system's to follow.
      file = JoinPath(io_.current_folder, file);
    }
  }
  Result<std::u16string> loaded = LoadChosenTable(files_, fs_, options_.table, file, table_);
  if (!loaded.ok()) {
    Say(std::move(loaded).status().message());
    return false;
  }
  // The ASCII table promises ASCII names, so what it leaves outside is news;
  // another table makes no such promise.
  if (options_.command == Command::List) {
    mark_outside_ascii_ =
        options_.table == TableChoice::Ascii || IsAsciiTableCopy(files_, fs_, *loaded);
  }
  return true;
}

bool Runner::Listable(const std::u16string& folder) {
  const Status access = fs_.CanList(folder);
  if (access.ok()) return true;
  Say(FolderUnreadableMessage(folder, access.message()), folder);
  return false;
}

// The folders directly below, by name: never a symbolic link (the listing
// counts links as files) and never a hidden one (the listing skips those).
// Fails, with the system's reason, when the folder cannot be read.
// With `entries`, keeps all of the folder's entries there too (only
// complete when it succeeds).
Status Runner::SubFolders(const std::u16string& folder, std::vector<std::u16string>& below,
                          ReadEntries* entries) {
  below.clear();
  Status listed = fs_.VisitFolder(folder, [&](std::u16string_view name, EntryKind kind) {
    if (kind == EntryKind::Folder) below.push_back(JoinPath(folder, name));
    if (entries) entries->Add(name, kind);
  });
  if (!listed.ok()) below.clear();
  std::sort(below.begin(), below.end());
  return listed;
}

ListingResult Runner::ListRows(const std::u16string& folder, const ReadEntries* entries,
                               bool renames_only, RenameRowStore& rows) {
  const bool has_record = log_.HasRecord(folder);
  if (!entries) {
    return ListRenameRows(folder, table_, renames_only, has_record, fs_, rows, nullptr, reading_);
  }
  return ListRenameRows(folder, *entries, table_, renames_only, has_record, rows, reading_);
}

void Runner::SayReading(const std::u16string& folder, const ListingResult& listing,
                        const RenameRowStore& rows) {
  const CodePage* page = listing.code_page ? listing.code_page : reading_.page;
  if (!page) return;
  // Every entry is a row or unlisted; an encoded name keeps its escape units.
  std::size_t legacy = 0;
  for (std::size_t i = 0; i < rows.Count(); ++i) legacy += IsLegacyName(rows.At(i).name);
  for (const std::u16string& name : listing.unlisted) legacy += IsLegacyName(name);
  if (legacy == 0) return;
  const std::size_t decoded = std::min(listing.decoded, legacy);
  const std::size_t kept = legacy - decoded;
  const std::u16string page_name = NameFromBytes(page->short_name);
  if (decoded == 0) {
    Say({UserMessage::Icon::Warning,
         Filled(
             // TRANSLATORS: %1 is a code page's name (CP1252), %2 how many names keep their bytes.
             TrN("names that are not UTF-8 cannot be read as %1: %2 name keeps its bytes",
                 "names that are not UTF-8 cannot be read as %1: %2 names keep their bytes", kept),
             {page_name, DecimalText(kept)})},
        folder);
    return;
  }
  // TRANSLATORS: %1 is a code page's name (CP1252), %2 how many names it read.
  std::u16string text = Filled(TrN("names that are not UTF-8 read as %1 (%2 name)",
                                   "names that are not UTF-8 read as %1 (%2 names)", decoded),
                               {page_name, DecimalText(decoded)});
  if (kept > 0) {
    // TRANSLATORS: follows "names that are not UTF-8 read as CP1252 (4 names)"; %1 is how many
    // names the code page could not read.
    text += Filled(TrN("; %1 name it cannot read keeps its bytes",
                       "; %1 names it cannot read keep their bytes", kept),
                   {DecimalText(kept)});
  }
  Say({UserMessage::Icon::Warning, std::move(text)}, folder);
}

void Runner::ListOne(const std::u16string& folder, const ReadEntries* entries, bool heading) {
  RenameRowStore rows(fs_.Comparison());
  const ListingResult listing = ListRows(folder, entries, !options_.all, rows);
  SayReading(folder, listing, rows);
  if (!listing.refusal.ok()) {
    SayAbout(folder, {{UserMessage::Icon::Error, listing.refusal.message()}});
    ++failed_folders_;
  }
  if (heading && rows.Count() > 0) Out(Shown(folder) + ":\n");
  // What Apply would stumble on, as the window marks it.
  const ClashReport marks = FindClashes(rows, listing.unlisted, fs_.FolderNameRules(folder));
  for (std::size_t i = 0; i < rows.Count(); ++i) {
    std::string line = Shown(rows.At(i).OldName()) + "\t" + Shown(rows.At(i).value);
    if (const RowClash* mark = marks.Find(i)) {
      line += "\t" + Shown(ClashReason(*mark));
      ++marked_rows_;
    } else if (mark_outside_ascii_) {
      if (const std::u16string outside = FirstOutsideAscii(rows.At(i).value); !outside.empty()) {
        line += "\t" + Shown(OutsideAsciiReason(outside));
        ++outside_ascii_rows_;
      }
    }
    Out(line + "\n");
  }
  if (log_.HasRecord(folder) && ChangedRowCount(rows) > 0) Say(RecordedMessage(), folder);
}

void Runner::ApplyOne(const std::u16string& folder, const ReadEntries* entries, std::size_t index,
                      std::size_t count) {
  // A folder read at its turn is read after every rename queued before it.
  if (!entries && apply_session_) apply_session_->Flush();
  RenameRowStore rows(fs_.Comparison());
  const ListingResult listing = ListRows(folder, entries, true, rows);
  SayReading(folder, listing, rows);
  const bool listing_failed = !listing.refusal.ok();
  if (listing_failed) SayAbout(folder, {{UserMessage::Icon::Error, listing.refusal.message()}});
  const std::size_t changed = ChangedRowCount(rows);
  if (changed == 0) {
    failed_folders_ += listing_failed;
    return;
  }
  // The window offers no Apply here: a second batch would mix with the first.
  const bool recorded = log_.HasRecord(folder);
  if (recorded) Say(RecordedMessage(), folder);
  if (recorded || !Hold(apply_session_, folder)) {
    failed_entries_ += changed;
    ++failed_folders_;
    return;
  }
  // The folder's renames may wait for later folders to fill the journal's
  // batch; its messages come when they have run.
  apply_session_->Queue(
      folder, std::move(rows),
      [this, listing_failed](const std::u16string& applied_in, RenameRowStore& applied,
                             std::vector<UserMessage> messages) {
        SayAbout(applied_in, messages);
        // Rows Apply did not reach still differ; only a failure leaves any.
        if (!messages.empty()) failed_entries_ += ChangedRowCount(applied);
        failed_folders_ += listing_failed || !messages.empty();
      },
      &progress_,
      [this, index, count] { progress_.StartFolder(Progress::Work::Renaming, index, count); });
}

// Takes the command's hold of the log at its first need; false, and said
// about `folder`, when it cannot be had.
template <typename Session>
bool Runner::Hold(std::unique_ptr<Session>& session, const std::u16string& folder) {
  if (!session && !hold_refused_) {
    Result<std::unique_ptr<Session>> started = Session::Start(log_, fs_);
    if (started.ok()) {
      session = std::move(started).value();
    } else {
      hold_refused_ = LockFailedMessage(started.status(), log_.Path());
    }
  }
  if (!hold_refused_) return true;
  Say(*hold_refused_, folder);
  return false;
}

// A record the folder may have had under another path (a stick mounted at
// another mount point) is named with the command that moves it.
void Runner::SayRecordsThatMayBeMoved(const std::u16string& folder, bool same_name_only) {
  if (!missing_records_) {
    // Looked up once per command: a tree's walk asks for every folder.
    missing_records_.emplace();
    for (std::u16string& recorded : MissingRecords(log_, fs_)) {
      missing_records_->emplace(FileNameOf(recorded), std::move(recorded));
    }
  }
  for (const auto& [name, recorded] : *missing_records_) {
    if (same_name_only && name != FileNameOf(folder)) continue;
    if (!HoldsRecordedNames(log_, recorded, folder, fs_)) continue;
    Say({UserMessage::Icon::Warning,
         // TRANSLATORS: %1 is the folder the record names; %2 and %3 are the command's arguments,
         // quoted for the shell: keep "glyphwash log --move %2 %3" as it is.
         Filled(Tr("the record of %1, a folder that no longer exists, names entries that are here; "
                   "if it is this folder's, move it here: glyphwash log --move %2 %3"),
                {recorded, ShellQuoted(recorded), ShellQuoted(folder)})},
        folder);
  }
}

void Runner::RollbackOne(const std::u16string& folder, bool named) {
  if (!log_.HasRecord(folder)) {
    if (named && !options_.recursive) {
      // TRANSLATORS: rollback: the folder named has no record; the folder's path goes before the
      // line.
      Say({UserMessage::Icon::Warning, Tr("no renames are recorded for this folder")}, folder);
      SayRecordsThatMayBeMoved(folder, false);
    } else if (options_.recursive && !named) {
      // Below a stick mounted at another path, the folders keep their names.
      SayRecordsThatMayBeMoved(folder, true);
    }
    return;
  }
  records_found_ = true;
  if (!Hold(rollback_session_, folder)) {
    ++failed_folders_;
    failed_entries_ += log_.RecordSize(folder);
    return;
  }
  // Read again under the hold: another program may have rolled it back.
  if (!log_.HasRecord(folder)) return;
  progress_.StartFolder(Progress::Work::Restoring, 1, 1);
  const std::vector<UserMessage> messages = rollback_session_->Rollback(folder, &progress_);
  SayAbout(folder, messages);
  if (!messages.empty()) {
    ++failed_folders_;
    failed_entries_ += log_.RecordSize(folder);
  }
}

int Runner::ListOrApply(const std::vector<std::u16string>& targets) {
  // Every folder is found before anything is renamed, and each only once: a
  // walk meets each folder below its FOLDER once (it follows no link), so
  // only several FOLDERs can lead to one twice.
  std::vector<std::u16string> unique_targets;
  {
    std::set<std::u16string> named;
    for (const std::u16string& target : targets) {
      if (named.insert(target).second) unique_targets.push_back(target);
    }
  }
  const bool several = unique_targets.size() > 1;
  std::set<std::u16string> seen;  // with several
  // The walk's entries stay right for a folder's listing: a folder is
  // renamed in only after everything below it, and renaming there changes
  // nothing above. Two FOLDERs may be one folder, though, one reached through
  // a link: the first's renames would leave the second's entries stale, so
  // then every folder is read at its turn. (Whatever changes a folder from
  // outside meanwhile, a rename never replaces an entry, and each new name
  // comes from the old one alone.)
  std::size_t kept = 0;  // entries kept so far
  std::vector<WalkedFolder> folders;
  std::vector<std::u16string> pending(unique_targets.rbegin(), unique_targets.rend());
  std::vector<std::u16string> below;
  while (!pending.empty()) {
    std::u16string folder = std::move(pending.back());
    pending.pop_back();
    if (several && !seen.insert(folder).second) continue;
    WalkedFolder walked;
    // A tree's walk reads each folder anyway: that tells whether it can be.
    if (options_.recursive) {
      if (!several && kept < kMaxWalkedEntries) walked.entries.emplace();
      ReadEntries* entries = walked.entries ? &*walked.entries : nullptr;
      if (Status listed = SubFolders(folder, below, entries); !listed.ok()) {
        Say(FolderUnreadableMessage(folder, listed.message()), folder);
        ++failed_folders_;
        continue;
      }
      if (entries) kept += entries->Count();
      pending.insert(pending.end(), std::make_move_iterator(below.rbegin()),
                     std::make_move_iterator(below.rend()));
    } else if (!Listable(folder)) {
      ++failed_folders_;
      continue;
    }
    walked.depth = FolderDepth(folder);
    walked.path = std::move(folder);
    folders.push_back(std::move(walked));
  }
  const std::size_t count = folders.size() + failed_folders_;
  // Each folder's kept entries go once its listing is made.
  const auto entries_of = [](WalkedFolder& folder) {
    return folder.entries ? &*folder.entries : nullptr;
  };
  if (options_.command == Command::List) {
    const bool headings = folders.size() > 1 || options_.recursive;
    for (WalkedFolder& folder : folders) {
      ListOne(folder.path, entries_of(folder), headings);
      folder.entries.reset();
    }
    return Finish(count);
  }
  // Deepest first: a folder is renamed only after everything below it.
  std::stable_sort(folders.begin(), folders.end(),
                   [](const WalkedFolder& a, const WalkedFolder& b) { return a.depth > b.depth; });
  for (std::size_t i = 0; i < folders.size(); ++i) {
    ApplyOne(folders[i].path, entries_of(folders[i]), i + 1, folders.size());
    folders[i].entries.reset();
  }
  return Finish(count);
}

int Runner::Rollback(std::vector<std::u16string> targets) {
  // Shallowest first: a folder gets its name back before what lies below it
  // is looked for, and below it is found under the names of the records.
  std::stable_sort(targets.begin(), targets.end(),
                   [](const std::u16string& a, const std::u16string& b) {
                     return FolderDepth(a) < FolderDepth(b);
                   });
  std::set<std::u16string> named(targets.begin(), targets.end());
  std::set<std::u16string> seen;
  std::vector<std::u16string> queue(targets.begin(), targets.end());
  for (std::size_t next = 0; next < queue.size(); ++next) {
    const std::u16string folder = queue[next];
    if (!seen.insert(folder).second) continue;
    // A folder the walk found was read a moment ago, as its parent's entry;
    // whether it can be read itself shows when what is below it is looked for.
    const bool is_named = named.contains(folder);
    if (is_named && !Listable(folder)) {
      ++failed_folders_;
      continue;
    }
    RollbackOne(folder, is_named);
    if (options_.recursive) {
      std::vector<std::u16string> below;
      if (Status listed = SubFolders(folder, below); !listed.ok() && !is_named) {
        Say(FolderUnreadableMessage(folder, listed.message()), folder);
        ++failed_folders_;
      }
      for (std::u16string& path : below) queue.push_back(std::move(path));
    }
  }
  if (options_.recursive && !records_found_) {
    for (const std::u16string& folder : targets) {
      if (!Listable(folder)) continue;
      Say({UserMessage::Icon::Warning,
           // TRANSLATORS: rollback -r: neither the folder named nor one below it has a record.
           Tr("no renames are recorded for this folder or any folder below it")},
          folder);
      SayRecordsThatMayBeMoved(folder, false);
    }
  }
  return Finish(seen.size() + unresolved_);
}

int Runner::MoveRecordCommand(const std::vector<std::u16string>& folders) {
  const std::vector<UserMessage> messages = MoveRecord(folders[0], folders[1], log_, fs_);
  for (const UserMessage& message : messages) Say(message);
  return messages.empty() ? kExitDone : kExitFailed;
}

int Runner::Log() {
  std::set<std::u16string> shown;
  for (const std::u16string& folder : log_.ListFolders()) {
    if (log_.HasRecord(folder) && shown.insert(folder).second) Out(Shown(folder) + "\n");
  }
  return kExitDone;
}

// Ends the hold of the log: the records are made durable, or saved whole.
void Runner::EndHold() {
  std::vector<UserMessage> messages;
  if (apply_session_) messages = apply_session_->Finish();
  if (rollback_session_) messages = rollback_session_->Finish();
  apply_session_.reset();
  rollback_session_.reset();
  for (const UserMessage& message : messages) Say(message);
  log_failed_ = log_failed_ || !messages.empty();
}

int Runner::Finish(std::size_t folders) {
  EndHold();
  progress_.Clear();
  if (marked_rows_ > 0) {
    // TRANSLATORS: the last line of list: %1 is how many renames it marked with a reason.
    Say(Filled(TrN("%1 rename cannot be applied as listed; the reason follows the new name",
                   "%1 renames cannot be applied as listed; the reason follows the new name",
                   marked_rows_),
               {DecimalText(marked_rows_)}));
  }
  // Apply takes such names; the line says why list fails all the same.
  if (outside_ascii_rows_ > 0) {
    // TRANSLATORS: the last line of list with the ASCII table: %1 is how many new names keep a
    // character that is not ASCII.
    Say(Filled(TrN("%1 new name keeps a character the ASCII table has no ASCII for; the first "
                   "follows the new name",
                   "%1 new names keep characters the ASCII table has no ASCII for; the first "
                   "follows the new name",
                   outside_ascii_rows_),
               {DecimalText(outside_ascii_rows_)}));
  }
  const bool marked = marked_rows_ > 0 || outside_ascii_rows_ > 0;
  if (failed_folders_ == 0) return marked || log_failed_ ? kExitFailed : kExitDone;
  // list, apply or rollback: the log's commands end without a count.
  const std::u16string failed = DecimalText(failed_folders_);
  const std::u16string all = DecimalText(folders);
  std::u16string summary;
  if (options_.command == Command::List) {
    summary = Filled(
        // TRANSLATORS: %1 folders of %2 could not be listed (the plural form follows %2).
        TrN("%1 of %2 folder could not be listed", "%1 of %2 folders could not be listed", folders),
        {failed, all});
  } else {
    const std::u16string entries = DecimalText(failed_entries_);
    // TRANSLATORS: %1 folders of %2 failed (the plural form follows %2). The sentence after
    // the semicolon, with %3, follows.
    summary = Filled(TrN("%1 of %2 folder failed; %3", "%1 of %2 folders failed; %3", folders),
                     {failed, all,
                      options_.command == Command::Apply
                          // TRANSLATORS: the end of "1 of 3 folders failed; 2 entries were not
                          // renamed".
                          ? Filled(TrN("%1 entry was not renamed", "%1 entries were not renamed",
                                       failed_entries_),
                                   {entries})
                          // TRANSLATORS: the end of "1 of 3 folders failed; 2 entries were not
                          // restored".
                          : Filled(TrN("%1 entry was not restored", "%1 entries were not restored",
                                       failed_entries_),
                                   {entries})});
  }
  Say(summary);
  return kExitFailed;
}

int Runner::Run() {
  if (!Start()) return kExitFailed;
  if (options_.command == Command::Log && !options_.move) return Log();
  std::vector<std::u16string> targets;
  for (const std::string& argument : options_.folders) {
    if (Result<std::u16string> folder = ResolveFolder(argument, io_.current_folder); folder.ok()) {
      targets.push_back(std::move(folder).value());
    } else {
      const std::u16string named = NameFromBytes(argument);
      Say(FolderUnreadableMessage(named, folder.message()), named);
      ++failed_folders_;
      ++unresolved_;
    }
  }
  if (options_.command == Command::Log) {
    return unresolved_ > 0 ? kExitFailed : MoveRecordCommand(targets);
  }
  if (options_.command == Command::Rollback) return Rollback(std::move(targets));
  return ListOrApply(targets);
}

int UsageError(const CommandLineIo& io, const std::string& problem) {
  const std::string text =
      "glyphwash: " + problem + "\n" + Usage() + TrU8("Try 'glyphwash --help' for more.") + "\n";
  std::fputs(text.c_str(), io.err);
  return kExitUsage;
}

void Help(const Environment& environment, FileSystem& fs, const CommandLineIo& io) {
  const ProgramFiles files = ProgramFilesFor(environment);
  std::string text = Usage();
  text += HelpText();
  const std::size_t pages = text.find("@PAGES@");
  text.replace(pages, 7, Wrapped(CodePageNames() + ".", std::string(19, ' ')));
  // TRANSLATORS: --help's last section, the files; the items below follow it.
  text += "\n" + TrU8("Files:") + "\n";
  // The user's own table takes the installation's place where it exists.
  if (!files.user_table.empty()) {
    // TRANSLATORS: the items of --help's "Files:" section, each followed by a path: keep the
    // two spaces before, and the paths in one column, padding with spaces.
    text += Filled(TrU8("  your own table      %1"), {Shown(files.user_table)}) + "\n";
  }
  text += Filled(files.user_table.empty()
                     // TRANSLATORS: an item of --help's "Files:" section, as "  your own table %1".
                     ? TrU8("  substitution table  %1")
                     // TRANSLATORS: an item of --help's "Files:" section, as "  your own table %1".
                     : TrU8("  substitution table  %1 (where you have none of your own)"),
                 {Shown(files.subst_table)}) +
          "\n";
  // TRANSLATORS: an item of --help's "Files:" section, as "  your own table      %1".
  text += Filled(TrU8("  rename log          %1"), {Shown(files.log_file)}) + "\n";
  text +=
      // TRANSLATORS: an item of --help's "Files:" section, as "  your own table      %1".
      Filled(TrU8("  ASCII table         %1 (--table ascii)"), {Shown(AsciiTablePath(files, fs))}) +
      "\n";
  std::fputs(text.c_str(), io.out);
}

// A usage error: a command and an option it does not take.
std::string TakesNoOption() {
  // TRANSLATORS: %1 is the command (list, log ...), %2 the option the user gave.
  return TrU8("\"%1\" takes no option \"%2\"");
}

// The page --from-encoding names, in `page`: null for auto. False for a
// name that is no offered page.
bool FromEncoding(std::string_view name, const CodePage*& page) {
  std::string lower;
  for (const char c : name) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower == "auto") {
    page = nullptr;
    return true;
  }
  page = name.empty() ? nullptr : FindCodePage(name);
  return page != nullptr;
}

// The value of the option args[i], given as "--option=VALUE" or as the
// argument after it, which it then takes (`i` moves on to it); nullopt when
// the option ends the command line without one.
std::optional<std::string> OptionValue(const std::vector<std::string>& args, std::size_t& i) {
  const std::string& arg = args[i];
  if (const std::size_t equals = arg.find('='); equals != std::string::npos) {
    return arg.substr(equals + 1);
  }
  if (i + 1 == args.size()) return std::nullopt;
  return args[++i];
}

// What RunCommand takes as a command, rather than as the window's FOLDER.
bool IsCommandName(std::string_view argument) {
  for (const std::string_view command : {"list", "apply", "rollback", "log", "help"}) {
    if (argument == command) return true;
  }
  return false;
}

}  // namespace

bool IsCommandLine(const std::vector<std::string>& args,
                   const std::function<bool(const std::string&)>& exists) {
  if (args.empty()) return false;
  if (args.size() > 1) return true;
  const std::string& argument = args.front();
  if (argument.empty() || argument.starts_with('-') || IsCommandName(argument)) return true;
  return argument.find('/') == std::string::npos && !exists(argument);
}

Result<std::u16string> ResolveFolder(const std::string& argument,
                                     const std::u16string& current_folder) {
  const std::u16string path = NameFromBytes(argument);
  if (!IsAbsolutePath(path) && current_folder.empty()) {
    return Status::Failure(Tr("The current folder no longer exists"));
  }
  return FullFolderPath(path, current_folder);
}

int RunCommand(const std::vector<std::string>& args, const Environment& environment, FileSystem& fs,
               const CommandLineIo& io) {
  if (args.empty()) return UsageError(io, TrU8("no command given"));
  const std::string& name = args[0];
  if (name == "--help" || name == "-h" || name == "help") {
    Help(environment, fs, io);
    return kExitDone;
  }
  if (name == "--version") {
    std::fputs("glyphwash " GLYPHWASH_VERSION "\n", io.out);
    return kExitDone;
  }
  Options options;
  if (name == "list") {
    options.command = Command::List;
  } else if (name == "apply") {
    options.command = Command::Apply;
  } else if (name == "rollback") {
    options.command = Command::Rollback;
  } else if (name == "log") {
    options.command = Command::Log;
  } else {
    return UsageError(
        // TRANSLATORS: %1 is what the user typed as the command.
        io, Filled(TrU8("unknown command \"%1\" (for a folder of that name, give ./%1)"), {name}));
  }
  bool options_end = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (options_end || arg == "-" || !arg.starts_with('-')) {
      if (arg.empty()) return UsageError(io, TrU8("a FOLDER cannot be empty"));
      options.folders.push_back(arg);
    } else if (arg == "--") {
      options_end = true;
    } else if (arg == "-h" || arg == "--help") {
      Help(environment, fs, io);
      return kExitDone;
    } else if ((arg == "-r" || arg == "--recursive") && options.command != Command::Log) {
      options.recursive = true;
    } else if (arg == "--all" && options.command == Command::List) {
      options.all = true;
    } else if (arg == "--move" && options.command == Command::Log) {
      options.move = true;
    } else if (arg == "--from-encoding" || arg.starts_with("--from-encoding=")) {
      if (options.command != Command::List && options.command != Command::Apply) {
        return UsageError(io, Filled(TakesNoOption(), {name, "--from-encoding"}));
      }
      const std::optional<std::string> page = OptionValue(args, i);
      if (!page) {
        return UsageError(io,
                          // TRANSLATORS: %1 is the list of code pages, "CP1252, CP850, ...".
                          Filled(TrU8("\"--from-encoding\" needs a code page: auto, or one of %1"),
                                 {CodePageNames()}));
      }
      if (!FromEncoding(*page, options.from_encoding)) {
        // TRANSLATORS: %1 is what the user typed, %2 the list of code pages, "CP1252, CP850,
        // ...".
        return UsageError(io, Filled(TrU8("unknown code page \"%1\" for --from-encoding; give "
                                          "auto or one of %2"),
                                     {Shown(NameFromBytes(*page)), CodePageNames()}));
      }
    } else if (arg == "--table" || arg.starts_with("--table=")) {
      if (options.command != Command::List && options.command != Command::Apply) {
        return UsageError(io, Filled(TakesNoOption(), {name, "--table"}));
      }
      const std::optional<std::string> value = OptionValue(args, i);
      if (!value) {
        return UsageError(io, TrU8("\"--table\" needs a table: default, ascii or a FILE"));
      }
      const std::string& table = *value;
      if (table.empty()) return UsageError(io, TrU8("a table FILE cannot be empty"));
      options.table = table == "default" ? TableChoice::Default
                      : table == "ascii" ? TableChoice::Ascii
                                         : TableChoice::File;
      options.table_file = table;
    } else {
      return UsageError(io, Filled(TakesNoOption(), {name, arg}));
    }
  }
  if (options.command == Command::Log && !options.move && !options.folders.empty()) {
    return UsageError(io, TrU8("\"log\" takes no FOLDER"));
  }
  if (options.move && options.folders.size() != 2) {
    return UsageError(io, TrU8("\"log --move\" takes two folders, OLD and NEW"));
  }
  if (options.command != Command::Log && options.folders.empty()) {
    // TRANSLATORS: %1 is the command (list, apply, rollback).
    return UsageError(io, Filled(TrU8("\"%1\" needs at least one FOLDER"), {name}));
  }
  return Runner(std::move(options), environment, fs, io).Run();
}

int RunCommandLine(int argc, char* argv[]) {
#if defined(__GLIBC__)
  // A command's memory grows until it ends (a tree's log, its listings):
  // what it frees is kept for reuse, not given back to the system to be
  // asked for again, a page fault for every page each time. Blocks of up to
  // 32 MiB come from the heap for the same reason.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
#endif
  // Each line leaves at once, also into a pipe, so a script sees progress.
  std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
  ProcessEnvironment environment;
#if defined(LC_MESSAGES)
  // Messages in the user's language. Only they: the output's numbers, its
  // character set and the order of names stay the same for every user, as
  // scripts read them.
  std::setlocale(LC_MESSAGES, "");
#endif
  StartTranslation(environment.ExecutablePath());
  RealFileSystem fs;
  CommandLineIo io;
  io.progress = IsTerminal(stderr);
  io.current_folder = CurrentFolder(environment);
  const int status =
      RunCommand(std::vector<std::string>(argv + 1, argv + argc), environment, fs, io);
  // Output that never arrived (a full disk under a redirection) is a failure.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    const int error = errno;
    const std::string line =
        // TRANSLATORS: %1 is the system's reason (a full disk).
        "glyphwash: " + Filled(TrU8("cannot write the output: %1"), {std::strerror(error)}) + "\n";
    std::fputs(line.c_str(), stderr);
    return kExitFailed;
  }
  return status;
}

}  // namespace glyphwash
