#include "renaming/log_journal.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/name_codec.h"

namespace glyphwash {

// Writes and syncs one commit at a time on a thread of its own, so that a
// batch's sync overlaps the renames of the batch before it.
class LogJournal::Committer {
 public:
  Committer() : thread_([this] { Run(); }) {}
  // Finishes the commit in hand: its bytes are in the file or cut off.
  ~Committer() {
    {
      const std::lock_guard lock(mutex_);
      quit_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }

  // Appends `bytes` to `file` and syncs it. Only when no commit is in hand;
  // `bytes` gets back an empty buffer.
  void Send(AppendFile& file, std::string& bytes) {
    {
      const std::lock_guard lock(mutex_);
      file_ = &file;
      bytes_.swap(bytes);
      sent_ = true;
    }
    changed_.notify_all();
  }

  // How the commit in hand ended, once it has.
  Status Wait() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !sent_; });
    return std::move(outcome_);
  }

 private:
  void Run() {
    std::unique_lock lock(mutex_);
    while (true) {
      changed_.wait(lock, [this] { return sent_ || quit_; });
      if (!sent_) return;
      // Nobody touches the file or the bytes until the commit is answered.
      lock.unlock();
      Status outcome = Write(*file_, bytes_);
      lock.lock();
      bytes_.clear();
      outcome_ = std::move(outcome);
      sent_ = false;
      changed_.notify_all();
    }
  }

  static Status Write(AppendFile& file, std::string_view bytes) {
    try {
      if (Status appended = file.Append(bytes); !appended.ok()) return appended;
      return file.Sync();
    } catch (const std::exception& e) {
      return Status::Failure(NameFromBytes(e.what()));
    }
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  AppendFile* file_ = nullptr;
  std::string bytes_;
  bool sent_ = false;
  bool quit_ = false;
  Status outcome_;
  std::thread thread_;  // last: it starts once the members above are made
};

Result<std::unique_ptr<LogJournal>> LogJournal::Start(RenameLogFile& log, FileSystem& fs) {
  std::unique_ptr<LogJournal> journal(new LogJournal(log, fs));
  if (Status opened = journal->Reopen(); !opened.ok()) return opened;
  return journal;
}

LogJournal::LogJournal(RenameLogFile& log, FileSystem& fs)
    : log_(log), fs_(fs), committer_(std::make_unique<Committer>()) {
  staged_.reserve(kBatchSize * 96);
}

LogJournal::~LogJournal() = default;

Status LogJournal::Reopen() {
  if (!log_.FileMatchesMemory()) {
    if (Status saved = log_.Save(); !saved.ok()) {
      file_matches_ = false;
      return saved;
    }
  }
  // A save replaces the file: appends go to the new one, which it wrote
  // whole, every section closed.
  Result<std::unique_ptr<AppendFile>> file = fs_.OpenForAppend(log_.Path());
  if (!file.ok()) {
    file_matches_ = false;
    return Status::Failure(log_.CannotCreate(file.message()));
  }
  file_ = std::move(file).value();
  end_ = file_->Size();
  sections_.clear();
  return {};
}

Status LogJournal::Begin(std::u16string folder) {
  folder_ = std::move(folder);
  heading_due_ = true;
  // The section goes at the end of the file, where its lines are appended. A
  // section of that name can only be one without lines here (the folder has
  // no record); it makes way for the new one.
  if (log_.HasSection(folder_)) {
    log_.EraseRecord(folder_);
    return Reopen();
  }
  return {};
}

Status LogJournal::Stage(LogEntryView entry) {
  if (cut_failed_) return Status::Failure(cut_error_);
  const std::optional<std::string_view> line = log_.AddEntry(folder_, entry);
  if (!line) return Status::Failure(StatusCode::Exists);
  std::uint64_t offset = end_;
  if (heading_due_) {
    // The empty line that closes the section before goes with this write:
    // one write a batch, however many folders it holds.
    if (!sections_.empty() && sections_.back().close_at == kNowhere) {
      sections_.back().close_at = end_;
      Put("\r\n");
    }
    // A section's first entry begins at its heading: cutting it cuts both.
    offset = end_;
    sections_.push_back({folder_, end_});
    Put(RenameLogFile::HeadingLine(folder_));
    heading_due_ = false;
  }
  Put(*line);
  Put("\r\n");
  open_.push_back({offset, keys_.size(), entry.new_name.size()});
  keys_ += entry.new_name;
  return {};
}

void LogJournal::Commit() {
  if (Staged() == 0) return;
  committing_at_ = end_ - staged_.size();
  committed_ = open_.size();
  committer_->Send(*file_, staged_);
}

Status LogJournal::WaitDurable() {
  if (committing_at_ == kNowhere) return {};
  Status outcome = committer_->Wait();
  const std::uint64_t at = std::exchange(committing_at_, kNowhere);
  if (outcome.ok()) {
    durable_ = committed_;
    return {};
  }
  // A failed append cut off what it wrote; after a failed sync the bytes
  // are there, but may not survive: either way, the commit is taken back.
  CutBack(durable_, at);
  return Status::Failure(log_.CannotCreate(outcome.message()));
}

void LogJournal::Settle(std::size_t count) {
  count = std::min(count, durable_);
  if (count == 0) return;
  keys_settled_ = count < open_.size() ? open_[count].key_at : keys_.size();
  open_.erase(open_.begin(), open_.begin() + static_cast<std::ptrdiff_t>(count));
  committed_ -= count;
  durable_ -= count;
  // Only the sections that hold open entries are needed, and the last one
  // before them, whose empty line may still be due.
  const std::uint64_t first_open = open_.empty() ? end_ : open_.front().offset;
  while (sections_.size() > 1 && sections_[1].heading_at <= first_open) sections_.pop_front();
  if (open_.empty()) {
    keys_.clear();
    keys_settled_ = 0;
  } else if (keys_settled_ > keys_.size() / 2) {
    keys_.erase(0, keys_settled_);
    for (Entry& entry : open_) entry.key_at -= keys_settled_;
    keys_settled_ = 0;
  }
}

void LogJournal::RetractFrom(std::size_t first) {
  first = std::min(first, open_.size());
  std::uint64_t at = first < open_.size() ? open_[first].offset : end_;
  if (committing_at_ != kNowhere) {
    // The commit in hand goes with the rest, whatever it came to; a failed
    // append cut off what it wrote, from where the commit begins.
    if (!committer_->Wait().ok()) {
      first = std::min(first, durable_);
      at = std::min(at, committing_at_);
    } else {
      durable_ = committed_;
    }
    committing_at_ = kNowhere;
  }
  if (first < open_.size()) CutBack(first, at);
}

const LogJournal::Section& LogJournal::SectionAt(std::uint64_t offset) const {
  for (auto section = sections_.rbegin(); section != sections_.rend(); ++section) {
    if (section->heading_at <= offset) return *section;
  }
  return sections_.front();  // not reached: every open entry's section is kept
}

void LogJournal::CutBack(std::size_t first, std::uint64_t at) {
  // Should the cut fail, the file keeps the entries until the save that ends
  // the work; were the program killed first, Rollback counts an entry whose
  // old name is still there and whose new name is not as restored.
  const Status cut = file_->Truncate(at);
  for (std::size_t i = first; i < open_.size(); ++i) {
    log_.DeleteEntry(SectionAt(open_[i].offset).folder, KeyOf(open_[i]));
  }
  open_.erase(open_.begin() + static_cast<std::ptrdiff_t>(first), open_.end());
  committed_ = std::min(committed_, first);
  durable_ = std::min(durable_, first);
  staged_.clear();
  if (!cut.ok()) {
    // The headings stay in the file, so their sections stay in memory too: a
    // second heading of the same folder would hide the lines after it. No
    // more entries go after what the file wrongly keeps.
    file_matches_ = false;
    cut_failed_ = true;
    cut_error_ = log_.CannotCreate(cut.message());
    return;
  }
  end_ = at;
  // A section whose heading is gone from the file is gone from memory too.
  while (!sections_.empty() && sections_.back().heading_at >= at) {
    log_.EraseRecord(sections_.back().folder);
    sections_.pop_back();
  }
  if (!sections_.empty() && sections_.back().close_at != kNowhere &&
      sections_.back().close_at >= at) {
    sections_.back().close_at = kNowhere;
  }
  heading_due_ = sections_.empty() || sections_.back().folder != folder_;
}

Status LogJournal::Finish() {
  if (Status waited = WaitDurable(); !waited.ok()) return waited;
  if (!sections_.empty() && sections_.back().close_at == kNowhere && !cut_failed_) {
    if (const Status closed = file_->Append("\r\n"); !closed.ok()) {
      // The file reads the same without it; the save that ends the work adds it.
      file_matches_ = false;
      return Status::Failure(log_.CannotCreate(closed.message()));
    }
    sections_.back().close_at = end_;
    end_ += 2;
  }
  if (file_matches_) log_.NoteFileMatchesMemory();
  return Sync();
}

Status LogJournal::Sync() {
  if (const Status synced = file_->Sync(); !synced.ok()) {
    return Status::Failure(log_.CannotCreate(synced.message()));
  }
  return {};
}

}  // namespace glyphwash
