#include "files/delete_entries.h"

#include <cerrno>
#include <string>
#include <utility>

#include "files/file_status.h"
#include "listing/entry_file.h"
#include "listing/file_changes.h"
#include "listing/listing_save.h"
#include "platform/dos/dir_index.h"
#include "platform/dos_errors.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/file_checks.h"
#include "platform/seam/file_ops.h"
#include "platform/terminal/colours.h"
#include "platform/runtime_stop.h"
#include "records/area_table.h"
#include "records/current_area.h"
#include "screen/dialogs.h"
#include "screen/progress_band.h"

void RemoveEntry(int i) {
  if (Listing[i].tagged != 0) --TaggedCount;
  if (Listing.count() == 1) {
    Listing[1] = ListingEntry{kEmptyListing, 0};
    ListingEmpty = true;
    return;
  }
  Listing.Remove(i);
}

void TaggedWalk::Keep(int i) {
  if (write_ != i) Listing[write_] = std::move(Listing[i]);
  ++write_;
}

bool TaggedWalk::Next() {
  if (current_ != 0 && !removed_) Keep(current_);
  current_ = 0;
  while (next_ <= Listing.count()) {
    int i = next_++;
    if (Listing[i].tagged != 0) {
      current_ = i;
      removed_ = false;
      return true;
    }
    Keep(i);
  }
  return false;
}

void TaggedWalk::Settle() {
  int from = current_ != 0 ? current_ : next_;
  int gap = from - write_;
  if (gap <= 0) return;
  for (int i = from; i <= Listing.count(); ++i) Listing[i - gap] = std::move(Listing[i]);
  for (int k = 0; k < gap; ++k) Listing.Remove(Listing.count());
  next_ -= gap;
  if (current_ != 0) current_ -= gap;
}

void TaggedWalk::Remove() {
  if (current_ == 0 || removed_) return;
  if (Listing[current_].tagged != 0) --TaggedCount;
  removed_ = true;
}

void TaggedWalk::Finish() {
  if (finished_) return;
  finished_ = true;
  if (current_ != 0 && !removed_) Keep(current_);
  current_ = 0;
  while (next_ <= Listing.count()) Keep(next_++);
  while (Listing.count() > write_ - 1) Listing.Remove(Listing.count());
  if (Listing.count() == 0) {
    Listing.Append(kEmptyListing);
    ListingEmpty = true;
  }
}

namespace {

constexpr const char* kDeleteQuestion = "Are you sure you want to delete";

int16_t Entry16(int entry) { return static_cast<int16_t>(entry); }

void Notice(const Text& line1, const Text& line2, int entry) {
  NoticeBox(line1, line2, Entry16(entry), ShowFileStatus);
}

void NoticeMissing(const Text& name, int entry) {
  Notice(name + " Does Not Exist", "Removing From SFFILES", entry);
}

void NoticeCdRom(int entry) {
  Notice("CDROM Files Can Not Be Deleted", "Uncatalogging From SFFILES", entry);
}

// Where entry i stands in the open listing, for an undo to put it back.
FileChange::Entry EntryAt(int i) {
  return {ListingFileNameFor(CurrentAreaPath, CurrentAreaIndex + 1, CurrentAreaCdRom),
          ListingReadAs.host_path, Listing[i].text, i > 1 ? &Listing[i - 1].text : nullptr};
}

[[noreturn]] void StopErase(int error, const Text& name, const std::string& host_path) {
  RunTimeStop(DosErrorFromErrno(error), "cannot erase", (CurrentAreaPath + name).view(),
              AbsoluteHostPath(host_path));
}

void RemoveEveryTagged() {
  ProgressBand band("Uncatalogging", ProgressBand::Figure::kCount);
  const uint64_t tagged = TaggedCount;
  uint64_t done = 0;
  TaggedWalk walk;
  while (walk.Next()) {
    band.Advanced(++done, tagged);
    walk.Remove();
  }
}

}  // namespace

void DeleteCurrentFile(FileListView& view) {
  if (ListingEmpty) return;
  ListingChanged = true;
  const Text name = EntryName(Listing[view.current].text);
  if (ConfirmBox(kBlack, kLightGray, kDeleteQuestion, name + " ?", true) != 'Y') return;
  if (CurrentAreaCdRom) {
    NoticeCdRom(view.current);
  } else {
    const Text path = CurrentAreaPath + name;
    // The file is mapped once, for the look and for the erase.
    const MappedPath mapped = IsAreaFileName(name) ? MapDosPath(path.view()) : MappedPath();
    if (IsAreaFileName(name) && FileExists(path, mapped)) {
      // Kept (or erased for good where it cannot be), recorded first.
      FileChange change("D", CurrentAreaIndex + 1);
      const std::size_t plan = change.PlanErase(path, mapped.host, EntryAt(view.current));
      change.Summary(name.str() + " deleted");
      change.Write();
      if (Errno e = change.TakeAway(plan)) StopErase(e.value, name, mapped.host);
      change.Finish(name.str() + " deleted");
    } else
      NoticeMissing(name, view.current);
  }
  RemoveEntry(view.current);
  FirstPage(view);
}

void DeleteTaggedFiles(FileListView& view) {
  if (TaggedCount == 0) {
    Notice("No Files Have Been Tagged!", "", view.current);
    FirstPage(view);
    return;
  }
  if (ListingEmpty) {
    FirstPage(view);
    return;
  }
  ListingChanged = true;
  if (ConfirmBox(kBlack, kLightGray, kDeleteQuestion, "all Tagged Files ?", true) != 'Y') {
    FirstPage(view);
    return;
  }
  if (CurrentAreaCdRom) {
    NoticeCdRom(view.current);
    RemoveEveryTagged();
    FirstPage(view);
    return;
  }
  // One read of the directory answers for every entry. The files that are
  // there are known first, so that one record holds them all before the
  // first goes.
  DirIndex files(CurrentAreaPath);
  std::string host_path;
  uint64_t size = 0;
  FileChange change("ALT-D", CurrentAreaIndex + 1);
  struct Planned {
    uint64_t tagged;  // the how-manyth tagged entry
    std::size_t plan;
    std::string host_path;
  };
  std::vector<Planned> planned;
  for (int i = 1, k = 0; i <= Listing.count(); ++i) {
    if (Listing[i].tagged == 0) continue;
    ++k;
    const Text name = EntryName(Listing[i].text);
    if (!IsAreaFileName(name) || !files.Openable(name.view(), size, &host_path)) continue;
    // The line before it may be taken with it: it goes back first.
    planned.push_back({static_cast<uint64_t>(k),
                       change.PlanErase(CurrentAreaPath + name, host_path, EntryAt(i)), host_path});
    files.Forget(host_path);
  }
  change.Summary(std::to_string(planned.size()) + (planned.size() == 1 ? " file" : " files") +
                 " deleted");
  change.Write();
  ProgressBand band("Deleting", ProgressBand::Figure::kCount);
  const uint64_t tagged = TaggedCount;
  uint64_t done = 0;
  std::size_t next_plan = 0;
  TaggedWalk walk;
  while (walk.Next()) {
    band.Advanced(++done, tagged);
    const Text name = EntryName(walk.Entry().text);
    if (next_plan < planned.size() && planned[next_plan].tagged == done) {
      const Planned& file = planned[next_plan++];
      if (Errno e = change.TakeAway(file.plan)) StopErase(e.value, name, file.host_path);
    } else {
      walk.Settle();
      NoticeMissing(name, walk.Place());
    }
    walk.Remove();
  }
  walk.Finish();
  change.Finish(std::to_string(next_plan) + (next_plan == 1 ? " file" : " files") + " deleted");
  FirstPage(view);
}

void UncatalogCurrent(FileListView& view) {
  if (ListingEmpty) return;
  ListingChanged = true;
  RemoveEntry(view.current);
  FirstPage(view);
}

void UncatalogTagged(FileListView& view) {
  if (ListingEmpty) return;
  ListingChanged = true;
  RemoveEveryTagged();
  FirstPage(view);
}
