#include "files/move_entries.h"

#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "areas/area_selector.h"
#include "files/delete_entries.h"
#include "files/file_status.h"
#include "listing/entry_file.h"
#include "listing/listing.h"
#include "listing/listing_save.h"
#include "platform/files/dos_dir.h"
#include "platform/files/dos_errors.h"
#include "platform/files/dos_path.h"
#include "platform/files/file_checks.h"
#include "platform/files/file_directory.h"
#include "platform/files/file_ops.h"
#include "platform/files/file_transactions.h"
#include "platform/files/temp_files.h"
#include "platform/terminal/runtime_stop.h"
#include "records/area_table.h"
#include "records/current_area.h"
#include "screen/dialogs.h"

namespace {

constexpr const char* kMoveFileTitle = "- Select An Area To Move File To - [ESC] Aborts -";
constexpr const char* kMoveTaggedTitle =
    "- Select An Area To Move All Tagged Files To - [ESC] Aborts -";
constexpr const char* kNotValid = "Is Not Valid - Aborting";

void Notice(const Text& line1, const Text& line2, int entry) {
  NoticeBox(line1, line2, static_cast<int16_t>(entry), ShowFileStatus);
}

bool Exists(const std::string& host_path) {
  struct stat st;
  return file_ops::Lstat(host_path.c_str(), &st) == 0;
}

// The area chosen as the target, or -1 when the move ends here; then the
// tables are released and the first page is shown.
int ChooseTarget(FileListView& view, const char* title) {
  int chosen = SelectArea(title, AreaPurpose::kMoveTarget);
  const char* refusal = nullptr;
  if (chosen >= 0 && AreaTable[chosen].cd_rom != 0)
    refusal = "Into CDROM Area!";
  else if (chosen >= 0 && AreaTable[chosen].path == CurrentAreaPath)
    refusal = "Onto Itself!!";
  if (chosen >= 0 && refusal == nullptr) return chosen;
  // ESC, and ALT-X (which has set EndRequested: the program ends when the
  // file selector is next left), move nothing.
  if (refusal) Notice("You cannot Move File", refusal, view.current);
  FreeAreaTable();
  FirstPage(view);
  return -1;
}

// What a killed copy left in the target directory goes before anything
// more is put there (unless another ORVANTO is working in it).
void SweepTarget(const Text& target_dir) {
  MappedPath mapped = MapDosPath(target_dir.view());
  if (!mapped.error) SweepStaleTempsIfFree(mapped.host);
}

enum class MoveResult {
  kMoved,     // in the target and listed there
  kNotMoved,  // refused, or there is no such file
  kUndone,    // put in place, but the target's listing could not take its line
};

struct MoveOutcome {
  MoveResult result;
  bool same_drive;
  bool present;  // not moved, but the source file is there
};

// The notice of a line the target's listing could not take: the file (when
// it was placed) is back where it was, and its entry stays.
void NoticeNotListed(const Text& destination, const AppendFailure& failure, bool placed,
                     int entry) {
  Text reason = failure.disk_full ? "Disk Full" : "SFFILES Not Updated";
  Notice(destination, reason + (placed ? " - Move Undone" : " - Entry Kept"), entry);
}

// Undoes a move whose line was not listed: the renamed file gets its old
// name again, the placed copy (its source untouched) is removed. A file
// that cannot be put back is the run-time stop.
void PutBack(const Text& destination, const std::string& placed_host,
             const std::string& source_host, bool renamed) {
  if (renamed ? RenameNoReplace(placed_host.c_str(), source_host.c_str()) != 0
              : file_ops::Unlink(placed_host.c_str()) != 0)
    RunTimeStop(DosErrorFromErrno(errno), renamed ? "cannot rename" : "cannot erase",
                destination.view(), AbsoluteHostPath(placed_host));
  const std::string& changed = renamed ? source_host : placed_host;
  if (int err = SyncDirectoryOf(changed))
    RunTimeStop(DosErrorFromErrno(err), "cannot write", destination.view(),
                AbsoluteHostPath(DirectoryPartOf(changed)));
}

// Moves the file an entry names and lists it in the target: the file is
// put in place, then its line is appended to the target's listing, and
// only then is a copy's source erased, so that at every moment the file
// is whole in an area whose listing names it. A line the listing cannot
// take undoes the move. A name that is no file of the area is a file that
// is not there, with the notice a missing file gets.
MoveOutcome MoveEntry(const Text& line, const Text& target_dir, int entry) {
  const Text name = EntryName(line);
  const Text source = CurrentAreaPath + name;
  const bool same = SameDrive(CurrentAreaPath.view(), target_dir.view());
  if (!IsAreaFileName(name)) {
    if (!same) Notice(source, "Not Found - Aborting", entry);
    return {MoveResult::kNotMoved, same, false};
  }
  MappedPath from = MapDosPath(source.view());
  const bool mapped = !from.error;
  if (!MoveIntoArea(source, target_dir, static_cast<int16_t>(entry)))
    return {MoveResult::kNotMoved, same, mapped && Exists(from.host)};
  const Text destination = DestinationIn(source, target_dir);
  AppendFailure failure = TryAppendEntryLine(WithBackslash(target_dir), line);
  if (failure.code) {
    PutBack(destination, MapDosPath(destination.view()).host, from.host, same);
    NoticeNotListed(destination, failure, true, entry);
    return {MoveResult::kUndone, same, true};
  }
  if (!same) EraseFile(source);
  return {MoveResult::kMoved, same, false};
}

}  // namespace

Text WithBackslash(const Text& directory) {
  if (!directory.empty() && directory[directory.size() - 1] == '\\') return directory;
  return directory + "\\";
}

Text DestinationIn(const Text& source_path, const Text& directory) {
  std::size_t cut = source_path.view().find_last_of("\\:");
  Text file = cut == std::string_view::npos ? source_path
                                            : Text(source_path.view().substr(cut + 1));
  return WithBackslash(directory) + file;
}

bool RenameIntoDir(const Text& source_path, const Text& target_dir) {
  const Text destination = DestinationIn(source_path, target_dir);
  if (RenameFile(source_path.view(), destination.view()) != 0) return false;
  // The new name is on disk before the target's listing names it.
  MappedPath mapped = MapDosPath(destination.view());
  if (int err = SyncDirectoryOf(mapped.host))
    RunTimeStop(DosErrorFromErrno(err), "cannot write", target_dir.view(),
                AbsoluteHostPath(DirectoryPartOf(mapped.host)));
  return true;
}

namespace {

// What the operator is told of a copy that did not happen: a source that
// cannot be opened is "Not Found", a destination that exists or cannot be
// made "Is Not Valid", a directory another ORVANTO holds "Is Busy", a full
// disk "Disk Full". A failure to read, write or rename is the run-time
// stop (the copy has left no partial file).
void ReportFailedCopy(const PlaceResult& placed, const Text& source_path, const std::string& from,
                      const Text& destination, const std::string& to, const Text& target_dir,
                      int16_t entry) {
  switch (placed.failed) {
    case PlaceFailure::kNone:
      return;
    case PlaceFailure::kNameTaken:
    case PlaceFailure::kCreate:
      return Notice(destination, kNotValid, entry);
    case PlaceFailure::kLock:
      return Notice(WithBackslash(target_dir),
                    placed.err == Errno(EWOULDBLOCK) ? "Is Busy - Aborting" : kNotValid, entry);
    case PlaceFailure::kSourceOpen:
      return Notice(source_path, "Not Found - Aborting", entry);
    case PlaceFailure::kNoSpace:
      return Notice(destination, "Disk Full - Aborting", entry);
    case PlaceFailure::kRead:
      RunTimeStop(FromErrno(placed.err).value, "cannot read", source_path.view(),
                  AbsoluteHostPath(from));
    case PlaceFailure::kWrite:
      RunTimeStop(dos_error::kWriteFailure, "cannot write", destination.view(),
                  AbsoluteHostPath(to));
    case PlaceFailure::kRename:
      RunTimeStop(FromErrno(placed.err).value, "cannot rename", destination.view(),
                  AbsoluteHostPath(to));
    case PlaceFailure::kSyncDirectory:
      RunTimeStop(FromErrno(placed.err).value, "cannot write", destination.view(),
                  AbsoluteHostPath(to));
  }
}

}  // namespace

bool MoveIntoArea(const Text& source_path, const Text& target_dir, int16_t entry) {
  if (SameDrive(CurrentAreaPath.view(), target_dir.view()))
    return RenameIntoDir(source_path, target_dir);
  if (!FileExists(source_path)) {
    Notice(source_path, "Not Found - Aborting", entry);
    return false;
  }
  const Text destination = DestinationIn(source_path, target_dir);
  MappedPath to = MapDosPath(destination.view());
  if (to.error) {
    Notice(destination, kNotValid, entry);
    return false;
  }
  const std::string from = MapDosPath(source_path.view()).host;
  const PlaceResult placed = PlaceCopy(from, to.host);
  ReportFailedCopy(placed, source_path, from, destination, to.host, target_dir, entry);
  return placed.ok();
}

void MoveCurrentFile(FileListView& view) {
  ListingChanged = true;
  int target = ChooseTarget(view, kMoveFileTitle);
  if (target < 0) return;
  const Text target_dir = AreaTable[target].path;
  MoveOutcome outcome{MoveResult::kNotMoved, true, false};
  // An area without a directory would send the file to the root.
  if (target_dir.empty()) {
    Notice(target_dir, kNotValid, view.current);
  } else {
    SweepTarget(target_dir);
    outcome = MoveEntry(Listing[view.current].text, target_dir, view.current);
  }
  if (outcome.result == MoveResult::kMoved)
    RemoveEntry(view.current);
  else if (outcome.result == MoveResult::kNotMoved && outcome.same_drive && !target_dir.empty())
    Notice("ERROR moving File!", "", view.current);
  FreeAreaTable();
  FirstPage(view);
}

void MoveTaggedFiles(FileListView& view) {
  if (TaggedCount == 0) {
    Notice("No Files Have Been Tagged", "For Moving", view.current);
    return;
  }
  ListingChanged = true;
  int target = ChooseTarget(view, kMoveTaggedTitle);
  if (target < 0) return;
  const Text target_dir = AreaTable[target].path;
  // Checked before anything moves: appending to a listing in a directory
  // that is not there would stop the program and lose the open listing.
  if (target_dir.empty() || !DirExists(target_dir)) {
    Notice(target_dir, kNotValid, view.current);
    FreeAreaTable();
    FirstPage(view);
    return;
  }
  SweepTarget(target_dir);
  const Text listing_dir = WithBackslash(target_dir);
  for (int k = 1; k <= Listing.count() && !ListingEmpty;) {
    if (Listing[k].tagged == 0) {
      ++k;
      continue;
    }
    const Text line = Listing[k].text;
    const Text name = EntryName(line);
    MoveOutcome outcome = MoveEntry(line, target_dir, view.current);
    const Text error = (outcome.same_drive ? "ERROR Moving " : "Error Moving ") + name;
    bool listed = outcome.result == MoveResult::kMoved;
    if (outcome.result == MoveResult::kNotMoved && outcome.present) {
      // A file that is there but could not be moved keeps its entry here.
      Notice(error, "Kept In This Area", view.current);
    } else if (outcome.result == MoveResult::kNotMoved) {
      // The line of a file that is not there goes to the target all the same.
      Notice(error, outcome.same_drive ? "Only Updating SFFILES" : "Updating SFFILES",
             view.current);
      AppendFailure failure = TryAppendEntryLine(listing_dir, line);
      if (failure.code)
        NoticeNotListed(DestinationIn(CurrentAreaPath + name, target_dir), failure, false,
                        view.current);
      else
        listed = true;
    }
    if (listed)
      RemoveEntry(k);  // the next entry has moved into place k
    else
      ++k;
  }
  FreeAreaTable();
  FirstPage(view);
}
