#include "files/move_entries.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "areas/area_selector.h"
#include "files/delete_entries.h"
#include "files/file_status.h"
#include "listing/entry_file.h"
#include "listing/listing.h"
#include "listing/listing_save.h"
#include "platform/directory_lock.h"
#include "platform/dos_dir.h"
#include "platform/dos_errors.h"
#include "platform/dos_path.h"
#include "platform/durable_files.h"
#include "platform/file_checks.h"
#include "platform/file_ops.h"
#include "platform/runtime_stop.h"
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

// A hidden name beside the destination (no DOS search shows a name with a
// leading dot); one left by a killed copy is swept like every stale
// temporary file of the program.
std::string CopyNameBeside(const std::string& destination_host) {
  static unsigned serial = 0;
  return DirectoryPartOf(destination_host) + ".orvanto-move-" + std::to_string(getpid()) + "-" +
         std::to_string(++serial);
}

bool Exists(const std::string& host_path) {
  struct stat st;
  return lstat(host_path.c_str(), &st) == 0;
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
  if (mapped.error == 0) SweepStaleTempsIfFree(mapped.host);
}

struct MoveOutcome {
  bool moved;
  bool same_drive;
};

// Moves the file an entry names; a name that is no file of the area is a
// file that is not there, with the notice a missing file gets.
MoveOutcome MoveEntryFile(const Text& name, const Text& target_dir, int entry) {
  const Text source = CurrentAreaPath + name;
  const bool same = SameDrive(CurrentAreaPath.view(), target_dir.view());
  if (!IsAreaFileName(name)) {
    if (!same) Notice(source, "Not Found - Aborting", entry);
    return {false, same};
  }
  return {MoveIntoArea(source, target_dir, static_cast<int16_t>(entry)), same};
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

bool CopyIntoDir(const Text& source_path, const Text& target_dir, int16_t entry) {
  if (!FileExists(source_path)) {
    Notice(source_path, "Not Found - Aborting", entry);
    return false;
  }
  const Text destination = DestinationIn(source_path, target_dir);
  MappedPath to = MapDosPath(destination.view());
  if (to.error || Exists(to.host)) {
    Notice(destination, kNotValid, entry);
    return false;
  }
  const std::string from = MapDosPath(source_path.view()).host;
  // The hidden copy is this process's until it has its name: no other
  // ORVANTO clears stale temporary files from the directory meanwhile.
  DirectoryLock lock;
  if (!lock.Acquire(DirectoryPartOf(to.host), LockWaitMs())) {
    Notice(WithBackslash(target_dir), errno == EWOULDBLOCK ? "Is Busy - Aborting" : kNotValid,
           entry);
    return false;
  }
  const std::string copy = CopyNameBeside(to.host);
  int err = 0;
  switch (CopyIntoNewFile(from, copy, err)) {
    case CopyFailure::kNone:
      break;
    case CopyFailure::kSourceOpen:
      Notice(source_path, "Not Found - Aborting", entry);
      return false;
    case CopyFailure::kDestinationCreate:
      Notice(destination, kNotValid, entry);
      return false;
    case CopyFailure::kNoSpace:
      Notice(destination, "Disk Full - Aborting", entry);
      return false;
    case CopyFailure::kRead:
      RunTimeStop(DosErrorFromErrno(err), "cannot read", source_path.view(),
                  AbsoluteHostPath(from));
    case CopyFailure::kWrite:
      RunTimeStop(dos_error::kWriteFailure, "cannot write", destination.view(),
                  AbsoluteHostPath(to.host));
  }
  // The whole copy takes the name; a file that took it meanwhile is kept.
  if (RenameNoReplace(copy.c_str(), to.host.c_str()) != 0) {
    int rename_err = errno;
    file_ops::Unlink(copy.c_str());
    if (rename_err == EEXIST) {
      Notice(destination, kNotValid, entry);
      return false;
    }
    RunTimeStop(DosErrorFromErrno(rename_err), "cannot rename", destination.view(),
                AbsoluteHostPath(to.host));
  }
  if (int e = SyncDirectoryOf(to.host))
    RunTimeStop(DosErrorFromErrno(e), "cannot write", destination.view(), AbsoluteHostPath(to.host));
  // Only now, with the copy complete on disk under its name, does the source go.
  EraseFile(source_path);
  return true;
}

bool MoveIntoArea(const Text& source_path, const Text& target_dir, int16_t entry) {
  if (SameDrive(CurrentAreaPath.view(), target_dir.view()))
    return RenameIntoDir(source_path, target_dir);
  return CopyIntoDir(source_path, target_dir, entry);
}

void MoveCurrentFile(FileListView& view) {
  ListingChanged = true;
  int target = ChooseTarget(view, kMoveFileTitle);
  if (target < 0) return;
  const Text target_dir = AreaTable[target].path;
  const Text line = Listing[view.current].text;
  MoveOutcome outcome{false, true};
  // An area without a directory would send the file to the root.
  if (target_dir.empty()) {
    Notice(target_dir, kNotValid, view.current);
  } else {
    SweepTarget(target_dir);
    outcome = MoveEntryFile(EntryName(line), target_dir, view.current);
  }
  if (outcome.moved) {
    AppendEntryLine(WithBackslash(target_dir), line);
    RemoveEntry(view.current);
  } else if (outcome.same_drive && !target_dir.empty()) {
    Notice("ERROR moving File!", "", view.current);
  }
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
    MoveOutcome outcome = MoveEntryFile(name, target_dir, view.current);
    if (!outcome.moved) {
      if (outcome.same_drive)
        Notice("ERROR Moving " + name, "Only Updating SFFILES", view.current);
      else
        Notice("Error Moving " + name, "Updating SFFILES", view.current);
    }
    AppendEntryLine(listing_dir, line);
    RemoveEntry(k);  // the next entry has moved into place k
  }
  FreeAreaTable();
  FirstPage(view);
}
