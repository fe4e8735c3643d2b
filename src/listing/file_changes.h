// The screens' file operations as changes of the journal: a file D or
// ALT-D erases is kept instead (moved by a rename into its directory's kept
// folder; erased for good only where no such folder can be made there), a
// file M or ALT-M moves goes with its line appended to the target's
// listing, and the entry each takes out of the open listing is noted for
// an undo; the commands' file operations (a toss's files placed, replaced
// and its TICs taken, --rename-long's renames) are planned a part at a
// time. A change is planned whole, recorded (forced to disk) before its
// first file goes, and told done from the files once it is over.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "journal/journal_record.h"
#include "platform/dos_codes.h"
#include "platform/text.h"

class FileChange {
 public:
  // A change by the key `what` in the open area.
  FileChange(const char* what, int area_number);
  FileChange(const FileChange&) = delete;
  FileChange& operator=(const FileChange&) = delete;
  ~FileChange();

  // Where an entry stood in the open listing: its line and the one before
  // it (null: it was the first), as an undo puts it back.
  struct Entry {
    Text listing_name;      // the listing's DOS path
    std::string listing_host;
    Text line;
    const Text* before = nullptr;
  };
  // An erase of the file (its DOS path and host path, which must be there
  // and no directory). Its plan's number.
  std::size_t PlanErase(const Text& dos_path, const std::string& host_path, const Entry& entry);
  // A move of the file to `to`, by a rename on one file system or else by
  // a copy whose source is then taken away as an erase takes a file; a
  // file that is not there moves nothing, and only the line goes.
  struct Target {
    int area = 0;
    Text listing_name;
    std::string listing_host;
  };
  std::size_t PlanMove(const Text& dos_path, const std::string& from_host, const Text& to_dos,
                       const std::string& to_host, bool by_rename, const Target& target,
                       const Entry& entry);

  // The commands' file operations, planned a part at a time (each its
  // part's number): a file placed at `to` by a rename on its file system,
  // else copied there and its source taken away as an erase takes a file
  // (its number is the copy's plus one); and a file taken away, kept or
  // erased for good.
  std::size_t PlanPlace(const Text& dos_path, const std::string& from_host, const Text& to_dos,
                        const std::string& to_host, bool by_rename);
  std::size_t PlanTakeAway(const Text& dos_path, const std::string& host_path);
  // The parts planned; those from count on dropped (a listing made again
  // plans the files it takes again).
  std::size_t Planned() const { return record_->files.size(); }
  void DropFrom(std::size_t count);
  const FilePart& Part(std::size_t part) const { return record_->files[part]; }
  // Takes away the file of a PlanTakeAway part as planned. none or an errno.
  Errno TakeAwayPart(std::size_t part);
  // The record a listing rewrite of the change joins (JournalRewritePart);
  // null while the journal is off.
  std::shared_ptr<JournalRecord> Record() { return on_ ? record_ : nullptr; }

  // What the history says of it ("FOO.ZIP deleted"), before Write.
  void Summary(const std::string& summary) { record_->summary = summary; }
  // Writes the record, before the first file goes (a failure is the
  // run-time stop); nothing while the journal is off or nothing is
  // planned. Written again, it supersedes what it wrote before.
  void Write();
  // Takes away the file of an erase, or the source of a copied move, as
  // planned: kept, or erased for good (host_path, when it was never
  // planned: kNoPlan). none or an errno.
  static constexpr std::size_t kNoPlan = static_cast<std::size_t>(-1);
  Errno TakeAway(std::size_t plan, const std::string& host_path = {});
  // Ends the change: its outcome, told from the files, with the summary of
  // what happened.
  void Finish(const std::string& summary);

 private:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  struct Plan {
    std::size_t taken = kNone;  // the FilePart that takes the file away
  };
  void AddEntry(const Entry& entry);
  // The part that takes host_path away: into the kept folder, or an erase.
  FilePart TakeAwayPart(const Text& dos_path, const std::string& host_path, const JournalFile& id);

  std::shared_ptr<JournalRecord> record_;
  std::vector<Plan> plans_;
  bool on_ = false, written_ = false, finished_ = false;
};
