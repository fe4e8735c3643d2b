#include "files/move_entries.h"

#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "areas/area_selector.h"
#include "files/delete_entries.h"
#include "files/file_status.h"
#include "listing/entry_file.h"
#include "listing/file_changes.h"
#include "listing/listing.h"
#include "listing/listing_save.h"
#include "platform/dos/dos_dir.h"
#include "platform/dos_errors.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/file_checks.h"
#include "platform/durable/file_directory.h"
#include "platform/seam/file_ops.h"
#include "platform/durable/file_transactions.h"
#include "platform/durable/temp_files.h"
#include "platform/terminal/backend.h"
#include "platform/terminal/keyboard.h"
#include "platform/runtime_stop.h"
#include "records/area_table.h"
#include "records/current_area.h"
#include "screen/dialogs.h"
#include "screen/progress_band.h"
#include "text/format.h"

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
  if (chosen >= 0 && refusal == nullptr) {
    // The cleared title band is on the terminal before any file moves.
    if (ActiveBackend()) PresentScreen();
    return chosen;
  }
  // ESC, and ALT-X (which has set EndRequested: the program ends when the
  // file selector is next left), move nothing.
  if (refusal) Notice("You cannot Move File", refusal, view.current);
  FreeAreaTable();
  FirstPage(view);
  return -1;
}

// The upper-case drive letter a DOS path begins with, or 0.
char DriveLetterOf(const Text& path) {
  if (path.size() < 2 || path[1] != ':') return 0;
  const char c = path[0];
  if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
  return c >= 'A' && c <= 'Z' ? c : 0;
}

// Whether a file goes to the target directory by a rename, as on DOS: the
// two lie on one drive. A target that is not there shows no file system;
// on the same drive letter DOS tries the rename, which then fails.
bool MovesByRename(const Text& target_dir, const MappedPath& source, const MappedPath& target) {
  if (SameDrive(source, target)) return true;
  const char letter = DriveLetterOf(target_dir);
  return letter != 0 && letter == DriveLetterOf(CurrentAreaPath) &&
         !DirExists(target_dir, target);
}

// The refusal of a target area that names no directory, which would send
// the files to the drive's root.
void NoticeNoPath(int target, int entry) {
  Notice("Area " + NumberText(target + 1) + " Has No Path", kNotValid, entry);
}

// What a killed copy left in the target directory goes before anything
// more is put there (unless another ORVANTO is working in it).
void SweepTarget(const MappedPath& target) {
  if (!target.error) SweepStaleTempsIfFree(target.host);
}

// The two directories of a move, each mapped once for the command: the
// open area's and the target's.
struct MoveDirs {
  Text target_dir;
  MappedPath source, target;
  bool same_drive = false;
};

MoveDirs MapDirs(const Text& target_dir) {
  MoveDirs dirs;
  dirs.target_dir = target_dir;
  dirs.source = MapDosPath(CurrentAreaPath.view());
  dirs.target = MapDosPath(target_dir.view());
  dirs.same_drive = MovesByRename(target_dir, dirs.source, dirs.target);
  return dirs;
}

// One file of a move, mapped once: where it is and where it goes, as DOS
// names them and on the host.
struct MovedFile {
  Text source, destination;
  MappedPath from, to;
};

MovedFile MapFile(const MoveDirs& dirs, const Text& name) {
  const Text source = CurrentAreaPath + name;
  return {source, DestinationIn(source, dirs.target_dir), MapNameIn(dirs.source, name.view()),
          MapNameIn(dirs.target, name.view())};
}

bool PutInPlace(const MovedFile& file, const Text& target_dir, bool same_drive, int16_t entry);

// The entry i of the open listing planned as a move of its file to the
// target area: the file (where there is one) and its line there.
std::size_t PlanMove(FileChange& change, const MoveDirs& dirs, int target, int i) {
  const Text& line = Listing[i].text;
  const Text name = EntryName(line);
  const FileChange::Entry entry{ListingFileNameFor(CurrentAreaPath, CurrentAreaIndex + 1, false),
                                ListingReadAs.host_path, line, i > 1 ? &Listing[i - 1].text : nullptr};
  const Text listing_dir = WithBackslash(dirs.target_dir);
  const FileChange::Target to{target + 1, listing_dir + "SFFILES.BBS",
                              MapNameIn(dirs.target, "SFFILES.BBS").host};
  if (!IsAreaFileName(name)) return change.PlanMove(CurrentAreaPath + name, "", Text(), "", true, to, entry);
  const MovedFile file = MapFile(dirs, name);
  return change.PlanMove(file.source, file.from.error ? "" : file.from.host, file.destination,
                         file.to.host, dirs.same_drive, to, entry);
}

std::string Moved(const std::string& what, int target) {
  return what + " moved to area " + std::to_string(target + 1);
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
// Both names are the ones the move itself took, never mapped again.
void PutBack(const MovedFile& file, bool renamed) {
  const std::string& placed_host = file.to.host;
  if (renamed ? RenameNoReplace(placed_host.c_str(), file.from.host.c_str()) != 0
              : file_ops::Unlink(placed_host.c_str()) != 0)
    RunTimeStop(DosErrorFromErrno(errno), renamed ? "cannot rename" : "cannot erase",
                file.destination.view(), AbsoluteHostPath(placed_host));
  const std::string& changed = renamed ? file.from.host : placed_host;
  if (Errno err = SyncDirectoryOf(changed))
    RunTimeStop(FromErrno(err), "cannot write", file.destination.view(),
                AbsoluteHostPath(DirectoryPartOf(changed)));
}

// Moves the file an entry names and lists it in the target: the file is
// put in place, then its line is appended to the target's listing, and
// only then is a copy's source erased, so that at every moment the file
// is whole in an area whose listing names it. A line the listing cannot
// take undoes the move. A name that is no file of the area is a file that
// is not there, with the notice a missing file gets.
MoveOutcome MoveEntry(const MoveDirs& dirs, const Text& line, int entry, FileChange& change,
                      std::size_t plan) {
  const Text name = EntryName(line);
  const bool same = dirs.same_drive;
  if (!IsAreaFileName(name)) {
    if (!same) Notice(CurrentAreaPath + name, "Not Found - Aborting", entry);
    return {MoveResult::kNotMoved, same, false};
  }
  const MovedFile file = MapFile(dirs, name);
  if (!PutInPlace(file, dirs.target_dir, same, static_cast<int16_t>(entry)))
    return {MoveResult::kNotMoved, same, !file.from.error && Exists(file.from.host)};
  AppendFailure failure = TryAppendEntryLine(WithBackslash(dirs.target_dir), dirs.target, line);
  if (failure.code) {
    PutBack(file, same);
    NoticeNotListed(file.destination, failure, true, entry);
    return {MoveResult::kUndone, same, true};
  }
  // The copy's source is kept as an erased file is.
  if (!same)
    if (Errno e = change.TakeAway(plan, file.from.host))
      RunTimeStop(FromErrno(e), "cannot erase", file.source.view(),
                  AbsoluteHostPath(file.from.host));
  return {MoveResult::kMoved, same, false};
}

// The file renamed into the target's directory, never over an existing
// file, and the new name forced to disk before the target's listing names
// it. True when it moved.
bool RenameInPlace(const MovedFile& file, const Text& target_dir) {
  if (RenameFile(file.from, file.to)) return false;
  if (Errno err = SyncDirectoryOf(file.to.host))
    RunTimeStop(FromErrno(err), "cannot write", target_dir.view(),
                AbsoluteHostPath(DirectoryPartOf(file.to.host)));
  return true;
}

// The file as a whole DOS path names it, for the callers that move one
// file by its path.
MovedFile MapWholePaths(const Text& source_path, const Text& target_dir) {
  const Text destination = DestinationIn(source_path, target_dir);
  return {source_path, destination, MapDosPath(source_path.view()),
          MapDosPath(destination.view())};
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
  return RenameInPlace(MapWholePaths(source_path, target_dir), target_dir);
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
      RunTimeStop(FromErrno(placed.err), "cannot read", source_path.view(),
                  AbsoluteHostPath(from));
    case PlaceFailure::kWrite:
      RunTimeStop(dos_error::kWriteFailure, "cannot write", destination.view(),
                  AbsoluteHostPath(to));
    case PlaceFailure::kRename:
      RunTimeStop(FromErrno(placed.err), "cannot rename", destination.view(),
                  AbsoluteHostPath(to));
    case PlaceFailure::kSyncDirectory:
      RunTimeStop(FromErrno(placed.err), "cannot write", destination.view(),
                  AbsoluteHostPath(to));
  }
}

// MoveIntoArea for a file mapped already.
bool PutInPlace(const MovedFile& file, const Text& target_dir, bool same_drive, int16_t entry) {
  if (same_drive) return RenameInPlace(file, target_dir);
  if (!FileExists(file.source, file.from)) {
    Notice(file.source, "Not Found - Aborting", entry);
    return false;
  }
  if (file.to.error) {
    Notice(file.destination, kNotValid, entry);
    return false;
  }
  const Text file_name = Text(file.destination.view().substr(WithBackslash(target_dir).size()));
  PlaceResult placed;
  {
    ProgressBand band("Copying " + file_name, ProgressBand::Figure::kPercent);
    placed = PlaceCopy(file.from.host, file.to.host, &band);
  }
  ReportFailedCopy(placed, file.source, file.from.host, file.destination, file.to.host,
                   target_dir, entry);
  return placed.ok();
}

}  // namespace

bool MoveIntoArea(const Text& source_path, const Text& target_dir, int16_t entry) {
  const MovedFile file = MapWholePaths(source_path, target_dir);
  const MappedPath source_dir = MapDosPath(CurrentAreaPath.view());
  const MappedPath target = MapDosPath(target_dir.view());
  return PutInPlace(file, target_dir, MovesByRename(target_dir, source_dir, target), entry);
}

void MoveCurrentFile(FileListView& view) {
  ListingChanged = true;
  int target = ChooseTarget(view, kMoveFileTitle);
  if (target < 0) return;
  const Text target_dir = AreaTable[target].path;
  MoveOutcome outcome{MoveResult::kNotMoved, true, false};
  if (target_dir.empty()) {
    NoticeNoPath(target, view.current);
  } else {
    const MoveDirs dirs = MapDirs(target_dir);
    SweepTarget(dirs.target);
    FileChange change("M", CurrentAreaIndex + 1);
    // Only a file that is there moves: M changes nothing else.
    const Text entry_name = EntryName(Listing[view.current].text);
    const std::string name = entry_name.str();
    std::size_t plan = FileChange::kNoPlan;
    if (IsAreaFileName(entry_name)) {
      const MovedFile file = MapFile(dirs, entry_name);
      if (!file.from.error && Exists(file.from.host)) plan = PlanMove(change, dirs, target, view.current);
    }
    change.Summary(Moved(name, target));
    change.Write();
    outcome = MoveEntry(dirs, Listing[view.current].text, view.current, change, plan);
    change.Finish(Moved(name, target));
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
  const MoveDirs dirs = target_dir.empty() ? MoveDirs() : MapDirs(target_dir);
  if (target_dir.empty() || !DirExists(target_dir, dirs.target)) {
    if (target_dir.empty())
      NoticeNoPath(target, view.current);
    else
      Notice(target_dir, kNotValid, view.current);
    FreeAreaTable();
    FirstPage(view);
    return;
  }
  SweepTarget(dirs.target);
  const Text listing_dir = WithBackslash(target_dir);
  // Every tagged file's move in one record, written before the first goes.
  FileChange change("ALT-M", CurrentAreaIndex + 1);
  std::vector<std::size_t> plans;
  for (int k = 1; k <= Listing.count() && !ListingEmpty; ++k)
    if (Listing[k].tagged != 0) plans.push_back(PlanMove(change, dirs, target, k));
  change.Summary(Moved(std::to_string(plans.size()) + (plans.size() == 1 ? " file" : " files"), target));
  change.Write();
  int listed_count = 0;
  ProgressBand band("Moving", ProgressBand::Figure::kCount);
  const uint64_t tagged = TaggedCount;
  uint64_t looked_at = 0;
  for (int k = 1; k <= Listing.count() && !ListingEmpty;) {
    if (Listing[k].tagged == 0) {
      ++k;
      continue;
    }
    band.Advanced(++looked_at, tagged);
    const Text line = Listing[k].text;
    const Text name = EntryName(line);
    MoveOutcome outcome = MoveEntry(dirs, line, view.current, change, plans[looked_at - 1]);
    const Text error = (outcome.same_drive ? "ERROR Moving " : "Error Moving ") + name;
    bool listed = outcome.result == MoveResult::kMoved;
    if (outcome.result == MoveResult::kNotMoved && outcome.present) {
      // A file that is there but could not be moved keeps its entry here.
      Notice(error, "Kept In This Area", view.current);
    } else if (outcome.result == MoveResult::kNotMoved) {
      // The line of a file that is not there goes to the target all the same.
      Notice(error, outcome.same_drive ? "Only Updating SFFILES" : "Updating SFFILES",
             view.current);
      AppendFailure failure = TryAppendEntryLine(listing_dir, dirs.target, line);
      if (failure.code)
        NoticeNotListed(DestinationIn(CurrentAreaPath + name, target_dir), failure, false,
                        view.current);
      else
        listed = true;
    }
    if (listed) {
      ++listed_count;
      RemoveEntry(k);  // the next entry has moved into place k
    } else {
      ++k;
    }
  }
  change.Finish(Moved(std::to_string(listed_count) + (listed_count == 1 ? " file" : " files"), target));
  FreeAreaTable();
  FirstPage(view);
}
