#include "listing/file_changes.h"

#include <sys/stat.h>

#include <cerrno>

#include "journal/journal_file.h"
#include "journal/kept_files.h"
#include "journal/record_checks.h"
#include "listing/listing_journal.h"
#include "platform/dos/dos_path.h"
#include "platform/durable/file_directory.h"
#include "platform/seam/file_ops.h"

namespace {

JournalFile IdentityOf(const std::string& host_path) {
  struct stat st;
  if (file_ops::Lstat(host_path.c_str(), &st) != 0) return {};
  return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino), st.st_size,
          static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec, 0};
}

std::string NameOf(const std::string& host_path) {
  const std::size_t slash = host_path.rfind('/');
  return slash == std::string::npos ? host_path : host_path.substr(slash + 1);
}

}  // namespace

FileChange::FileChange(const char* what, int area_number)
    : record_(std::make_shared<JournalRecord>()), on_(JournalOn()) {
  record_->what = what;
  record_->area = area_number;
}

FileChange::~FileChange() {
  if (written_ && !finished_) Finish(record_->summary);
}

void FileChange::AddEntry(const Entry& entry) {
  EntryPart& part = record_->entries.emplace_back();
  part.area = record_->area;
  part.listing = entry.listing_name.str();
  part.host = AbsoluteHostPath(entry.listing_host);
  part.line = entry.line.str();
  part.first = entry.before == nullptr;
  if (entry.before) part.after = entry.before->str();
}

FilePart FileChange::TakeAwayPart(const Text& dos_path, const std::string& host_path,
                                  const JournalFile& id) {
  FilePart part;
  part.area = record_->area;
  part.name = dos_path.str();
  part.from = AbsoluteHostPath(host_path);
  part.file = id;
  std::string folder;
  // Nothing is kept while the journal is off; where no folder can be made
  // (a read-only disc) the file goes as it always went, for good.
  if (on_ && !KeptFolderBeside(part.from, folder)) {
    part.kind = FilePart::Kind::kRename;
    part.kept = true;
    part.to = FreeKeptName(folder, NameOf(part.from));
  } else {
    part.kind = FilePart::Kind::kErase;
  }
  return part;
}

std::size_t FileChange::PlanErase(const Text& dos_path, const std::string& host_path,
                                  const Entry& entry) {
  Plan plan;
  plan.taken = record_->files.size();
  record_->files.push_back(TakeAwayPart(dos_path, host_path, IdentityOf(host_path)));
  AddEntry(entry);
  plans_.push_back(plan);
  return plans_.size() - 1;
}

std::size_t FileChange::PlanMove(const Text& dos_path, const std::string& from_host,
                                 const Text& to_dos, const std::string& to_host, bool by_rename,
                                 const Target& target, const Entry& entry) {
  Plan plan;
  const JournalFile id = IdentityOf(from_host);
  if (id.known()) {
    FilePart& move = record_->files.emplace_back();
    move.kind = by_rename ? FilePart::Kind::kRename : FilePart::Kind::kCopy;
    move.area = record_->area;
    move.name = dos_path.str();
    move.from = AbsoluteHostPath(from_host);
    move.to = AbsoluteHostPath(to_host);
    move.to_name = to_dos.str();
    move.file = id;
    if (!by_rename) {
      plan.taken = record_->files.size();
      record_->files.push_back(TakeAwayPart(dos_path, from_host, id));
    }
  }
  AppendPart& append = record_->appends.emplace_back();
  append.area = target.area;
  append.listing = target.listing_name.str();
  append.host = AbsoluteHostPath(target.listing_host);
  append.line = entry.line.str();
  AddEntry(entry);
  plans_.push_back(plan);
  return plans_.size() - 1;
}

std::size_t FileChange::PlanPlace(const Text& dos_path, const std::string& from_host,
                                  const Text& to_dos, const std::string& to_host, bool by_rename) {
  const std::size_t part = record_->files.size();
  FilePart& move = record_->files.emplace_back();
  move.kind = by_rename ? FilePart::Kind::kRename : FilePart::Kind::kCopy;
  move.area = record_->area;
  move.name = dos_path.str();
  move.from = AbsoluteHostPath(from_host);
  move.to = AbsoluteHostPath(to_host);
  move.to_name = to_dos.str();
  move.file = IdentityOf(from_host);
  if (!by_rename) record_->files.push_back(TakeAwayPart(dos_path, from_host, move.file));
  return part;
}

std::size_t FileChange::PlanTakeAway(const Text& dos_path, const std::string& host_path) {
  record_->files.push_back(TakeAwayPart(dos_path, host_path, IdentityOf(host_path)));
  return record_->files.size() - 1;
}

void FileChange::DropFrom(std::size_t count) {
  if (count < record_->files.size()) record_->files.resize(count);
}

void FileChange::Write() {
  if (!on_ || (plans_.empty() && record_->files.empty())) return;
  std::vector<JournalRecord*> records{record_.get()};
  if (JournalFailure failed = WriteRecords(records)) StopJournal(failed);
  written_ = true;
}

Errno FileChange::TakeAway(std::size_t plan, const std::string& host_path) {
  if (plan >= plans_.size() || plans_[plan].taken == kNone)
    return file_ops::Unlink(host_path.c_str()) == 0 ? Errno() : LastErrno();
  return TakeAwayPart(plans_[plan].taken);
}

Errno FileChange::TakeAwayPart(std::size_t i) {
  const FilePart& part = record_->files[i];
  if (part.kind == FilePart::Kind::kRename) {
    // An undo may have taken the last kept file, and with it the folder.
    if (part.kept)
      if (Errno e = MakeKeptFolderFor(part.to)) return e;
    if (RenameNoReplace(part.from.c_str(), part.to.c_str()) != 0) return LastErrno();
    return {};
  }
  return file_ops::Unlink(part.from.c_str()) == 0 ? Errno() : LastErrno();
}

void FileChange::Finish(const std::string& summary) {
  if (!written_ || finished_) return;
  finished_ = true;
  JudgeRecord(*record_);
  std::vector<JournalRecord*> records{record_.get()};
  if (JournalFailure failed =
          SettleRecords(records, {summary == record_->summary ? std::string() : summary}))
    StopJournal(failed);
}
