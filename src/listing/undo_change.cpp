/*
 * Reverses one change recorded in the journal, in two stages. PlanUndo reads the journal into an
 * UndoPlan, checks that what the change left behind is still as it left it, and collects the
 * reverse file parts, the listings to edit and the record of the undo, or else the reasons for
 * refusing. UndoFiles then carries out the file parts in the order planned. UndoListingLines works
 * out a listing's restored lines, and planning runs it too, purely to find conflicts. The plan
 * holds pointers into its own journal contents, so these have to stay unchanged for as long as the
 * plan is used.
 */
#include "listing/undo_change.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>

#include "journal/kept_files.h"
#include "listing/area_scan.h"
#include "listing/listing_journal.h"
#include "listing/long_names.h"
#include "platform/dos/dos_path.h"
#include "platform/durable/file_directory.h"
#include "platform/runtime_stop.h"
#include "platform/seam/file_ops.h"
#include "records/area_table.h"

namespace {

// Area indexes count from 0 but are shown from 1: index 0 reads "area 1's listing".
std::string ListingOfArea(int area_index) {
  return "area " + std::to_string(area_index + 1) + "'s listing";
}

// The latest change after `after` that touched the key's line in the
// listing at host (an empty key: any line of it, or its order).
int64_t LaterChangeOfLine(const JournalContents& journal, int64_t after, const std::string& host,
                          std::string_view key) {
  // Walking from the newest record back makes the first match the latest one, and lets the walk
  // end at the first id not above `after`. This relies on the records standing in ascending order
  // of id.
  for (auto it = journal.records.rbegin(); it != journal.records.rend(); ++it) {
    const JournalRecord& r = *it;
    if (r.id <= after) break;
    if (r.state == RecordState::kNotDone) continue;
    for (std::size_t i = 0; i < r.listings.size(); ++i) {
      const ListingPart& p = r.listings[i];
      if (r.PartDone(i) && p.host == host && (key.empty() || TouchesKey(p.changes, key, EntryKey)))
        return r.id;
    }
    // PartDone numbers a record's parts straight through: listings, then files, then appends. With
    // 2 listings and 1 file, the first append is part 3.
    const std::size_t appends_from = r.listings.size() + r.files.size();
    for (std::size_t k = 0; k < r.appends.size(); ++k) {
      const AppendPart& p = r.appends[k];
      if (r.PartDone(appends_from + k) && p.host == host && (key.empty() || EntryKey(p.line) == key))
        return r.id;
    }
    // Entries have no part number of their own, so they count for any record that was not left
    // undone.
    for (const EntryPart& p : r.entries)
      if (p.host == host && (key.empty() || EntryKey(p.line) == key)) return r.id;
  }
  // No change id is 0, as Since reads it: 0 stands for "nothing in the journal explains it".
  return 0;
}

// The latest change after `after` that moved a file to or from the path.
int64_t LaterChangeOfFile(const JournalContents& journal, int64_t after, const std::string& path) {
  // Either end of a move counts, since a later change can have taken the file away from the path
  // or put another one there.
  for (auto it = journal.records.rbegin(); it != journal.records.rend(); ++it) {
    const JournalRecord& r = *it;
    if (r.id <= after) break;
    if (r.state == RecordState::kNotDone) continue;
    for (std::size_t i = 0; i < r.files.size(); ++i)
      if (r.PartDone(r.listings.size() + i) && (r.files[i].from == path || r.files[i].to == path))
        return r.id;
  }
  return 0;
}

// The tail of a refusal: 0 blames another program, while 12 gives " since, by change 12 (undo that
// first)".
std::string Since(int64_t later) {
  if (later == 0) return " since, by another program";
  return " since, by change " + std::to_string(later) + " (undo that first)";
}

std::string LineProblem(const UndoPlan& plan, const UndoListing& listing, std::string_view key) {
  const int64_t later = LaterChangeOfLine(plan.journal, plan.change->id, listing.host, key);
  const std::string what = key.empty() ? "the order of " + ListingOfArea(listing.area_index)
                                       : VisibleText(key) + " in " + ListingOfArea(listing.area_index);
  return what + " was changed" + Since(later);
}

// Device and inode identify the file itself, so a different file that now bears the same name does
// not pass.
bool Holds(const struct stat& st, const JournalFile& id) {
  return static_cast<uint64_t>(st.st_dev) == id.device && static_cast<uint64_t>(st.st_ino) == id.inode;
}

// The time is packed into nanoseconds: 2 s and 5 ns become 2000000005.
JournalFile IdentityOf(const struct stat& st) {
  return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino), st.st_size,
          static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec, 0};
}

std::string BaseName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The reverse of a file part that happened; false with why where the file
// is not as the change left it.
// freed: the names the reversals planned before it take their files
// from (the parts are reversed last first).
bool ReverseFile(const UndoPlan& plan, const FilePart& p, bool dry_run,
                 const std::set<std::string>& freed, FilePart& r, std::vector<std::string>& why) {
  const int64_t id = plan.change->id;
  // A part without a new name kept its old one, so that is the name messages show.
  const std::string where = p.to_name.empty() ? p.name : p.to_name;
  struct stat at;
  // Lstat does not follow links: a symbolic link now standing at the path is examined itself, not
  // the file it leads to.
  const bool there = file_ops::Lstat(p.to.c_str(), &at) == 0;
  r = FilePart();
  r.area = p.area;
  r.name = where;
  r.from = p.to;
  if (p.kind == FilePart::Kind::kRename) {
    if (!there || !Holds(at, p.file)) {
      why.push_back((p.kept ? "the kept copy of " + VisibleText(p.name) : "the file " + VisibleText(where)) +
                    " was moved or removed" + Since(LaterChangeOfFile(plan.journal, id, p.to)));
      return false;
    }
    // A rename keeps a file's size and time: another means it was written.
    if (p.file.modified_ns != 0 &&
        (at.st_size != p.file.size || IdentityOf(at).modified_ns != p.file.modified_ns)) {
      why.push_back((p.kept ? "the kept copy of " + VisibleText(p.name) : "the file " + VisibleText(where)) +
                    " was changed" + Since(LaterChangeOfFile(plan.journal, id, p.to)));
      return false;
    }
    // The old name must be vacant, or be vacated by a reversal that runs earlier. If a change
    // moved A into the kept folder and then N to A, the reversal of the second part puts A in
    // `freed`, so finding A still occupied here is no conflict.
    struct stat old;
    if (freed.count(p.from) == 0 && file_ops::Lstat(p.from.c_str(), &old) == 0) {
      why.push_back("another file took the name " + VisibleText(p.name) +
                    Since(LaterChangeOfFile(plan.journal, id, p.from)));
      return false;
    }
    r.kind = FilePart::Kind::kRename;
    r.to = p.from;
    r.to_name = p.name;
    // The destination decides this, not p.kept: bringing a file back out of a kept folder gives
    // false, while making such a move again gives true, and UndoFiles then makes the folder first.
    r.kept = InKeptFolder(r.to);
    r.file = p.file;
    return true;
  }
  // A copy on another file system: taken away into its kept folder.
  if (!there || !S_ISREG(at.st_mode) || at.st_size != p.file.size) {
    why.push_back("the file " + VisibleText(where) + " was changed or removed" +
                  Since(LaterChangeOfFile(plan.journal, id, p.to)));
    return false;
  }
  // Only type and size were compared for a copy, so the part takes its identity from the file
  // found now instead of from p.file.
  r.file = IdentityOf(at);
  std::string folder = DirectoryPartOf(p.to) + kKeptFolderName + "/";
  // A dry run creates no folder and plans as if one could be made. The real run can therefore plan
  // an erase where the dry run showed a move.
  const bool folder_made = dry_run || !KeptFolderBeside(p.to, folder);
  if (folder_made) {
    r.kind = FilePart::Kind::kRename;
    r.kept = true;
    r.to = FreeKeptName(folder, BaseName(p.to));
  } else {
    // With no folder to keep it in, the copy is erased and r.to stays empty. PlanUndo refuses to
    // reverse a record with such a part.
    r.kind = FilePart::Kind::kErase;
  }
  return true;
}

// Parts are grouped by host path, so areas sharing one file get a single entry, under the area met
// first. `area` counts from 1 as in the records. The reference lasts only until the next call,
// which may grow plan.listings and move its elements.
UndoListing& ListingFor(UndoPlan& plan, int area, const std::string& host) {
  for (UndoListing& l : plan.listings)
    if (l.host == host) return l;
  UndoListing& l = plan.listings.emplace_back();
  l.area_index = area - 1;
  l.host = host;
  return l;
}

}  // namespace

// Stat follows links, so a listing reached by a link or another spelling still matches by device
// and inode. Failure to map or stat either side counts as not the same.
bool SameListingFile(int area_index, const std::string& host) {
  const MappedPath mapped = MapDosPath(ListingFileName(area_index).view());
  struct stat now, then;
  if (mapped.error || file_ops::Stat(mapped.host.c_str(), &now) != 0) return false;
  if (file_ops::Stat(host.c_str(), &then) != 0) return false;
  return now.st_dev == then.st_dev && now.st_ino == then.st_ino;
}

// Works in three steps: the recorded edits are reversed, appended lines are taken out, and removed
// entries are put back. A conflict in the first step ends it at once; a missing appended line is
// noted and the rest goes on, so that `why` names each one. After false, `lines` is not a complete
// result.
bool UndoListingLines(const UndoPlan& plan, const UndoListing& listing,
                      const std::vector<std::string_view>& now, std::vector<std::string>& lines,
                      std::vector<std::string>& why) {
  lines.assign(now.begin(), now.end());
  bool whole = true;
  if (listing.part) {
    Reversed reversed;
    if (!ReverseLines(listing.part->changes, now, EntryKey, reversed)) {
      for (const std::string& key : reversed.conflicts) why.push_back(LineProblem(plan, listing, key));
      return false;
    }
    lines = std::move(reversed.lines);
  }
  for (const AppendPart* append : listing.appends) {
    // The search runs from the end because an append adds there: of several identical lines, the
    // last one goes.
    auto it = std::find(lines.rbegin(), lines.rend(), append->line);
    if (it == lines.rend()) {
      why.push_back(LineProblem(plan, listing, EntryKey(append->line)));
      whole = false;
      continue;
    }
    // A reverse iterator's base is one past the element it shows. For the last line, it.base() is
    // end(), and stepping on once first gives the line itself.
    lines.erase(std::next(it).base());
  }
  for (const EntryPart* entry : listing.entries) {
    const std::string_view key = EntryKey(entry->line);
    // An entry whose key is already listed is skipped without a conflict, so no name is entered
    // twice.
    if (std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return EntryKey(l) == key; }))
      continue;
    auto at = lines.begin();
    // The entry returns to the top if it was first, otherwise behind the line it used to follow,
    // or to the end when that line is gone.
    if (!entry->first) {
      auto before = std::find(lines.begin(), lines.end(), entry->after);
      at = before == lines.end() ? lines.end() : std::next(before);
    }
    lines.insert(at, entry->line);
  }
  return whole;
}

// `why` must be empty on entry: anything in it at the end counts as a refusal. Problems with
// single files and listings are gathered rather than ending the check, so the user sees them
// together.
UndoStart PlanUndo(int64_t id, UndoPlan& plan, std::vector<std::string>& why, bool dry_run) {
  plan = UndoPlan();
  const std::string change = "change " + std::to_string(id);
  if (!JournalOn()) {
    why.push_back("the journal is off (ORVANTO_JOURNAL=0): no change is recorded, so none can be undone");
    return UndoStart::kJournalOff;
  }
  if (Errno e = ReadJournal(plan.journal))
    RunTimeStop(FromErrno(e), "cannot read", kJournalName, AbsoluteHostPath(kJournalName));
  plan.change = plan.journal.Find(id);
  if (plan.change == nullptr) {
    // With last_id 40, a missing change 12 was once recorded and is called pruned, while 41 was
    // never given out.
    why.push_back(id <= plan.journal.last_id
                      ? "there is no " + change + " in the journal: its record is pruned"
                      : "there is no " + change + " in the journal");
    return UndoStart::kNoSuchChange;
  }
  const JournalRecord& r = *plan.change;
  if (r.state == RecordState::kNotDone) {
    why.push_back(change + " was never made: its run ended before it");
    return UndoStart::kNotDone;
  }
  if (r.state == RecordState::kPending) {
    why.push_back(change + " is still being made by another ORVANTO");
    return UndoStart::kRefused;
  }
  for (const FilePart& f : r.files)
    if (f.kind == FilePart::Kind::kErase) {
      why.push_back(change + " cannot be undone: " + VisibleText(f.name) +
                    " was erased for good (no folder could be made there to keep it)");
      return UndoStart::kCannotUndo;
    }
  const std::size_t files_from = r.listings.size(), appends_from = files_from + r.files.size();
  // Last first: a name a later part took (a toss's new file over the old
  // one it kept) is free again before an earlier part's file comes back.
  std::set<std::string> freed;
  // The test comes before the decrement, so the unsigned index runs from size-1 down to 0 and an
  // empty list is skipped.
  for (std::size_t i = r.files.size(); i-- > 0;) {
    if (!r.PartDone(files_from + i)) continue;
    FilePart reverse;
    if (!ReverseFile(plan, r.files[i], dry_run, freed, reverse, why)) continue;
    freed.insert(reverse.from);
    plan.files.push_back(reverse);
  }
  // The long names --rename-long gave 8.3 names follow their files.
  // An undo of one undoes the renames again (and so on, down the chain).
  const JournalRecord* origin = &r;
  // `again` flips at each step back. If 5 is the --rename-long, 6 undid 5 and 7 undid 6, then
  // undoing 5 forgets the names, undoing 6 remembers them and undoing 7 forgets them. If a record
  // in the chain is gone, origin becomes null and long_names keeps its default.
  bool again = false;
  for (; origin && origin->undoes > 0; again = !again) origin = plan.journal.Find(origin->undoes);
  if (origin && origin->what == kRenameLongWhat)
    plan.long_names = again ? UndoPlan::LongNames::kRemember : UndoPlan::LongNames::kForget;
  for (std::size_t i = 0; i < r.listings.size(); ++i)
    if (r.PartDone(i)) ListingFor(plan, r.listings[i].area, r.listings[i].host).part = &r.listings[i];
  for (std::size_t k = 0; k < r.appends.size(); ++k)
    if (r.PartDone(appends_from + k))
      ListingFor(plan, r.appends[k].area, r.appends[k].host).appends.push_back(&r.appends[k]);
  for (std::size_t k = 0; k < r.entries.size(); ++k) {
    // An entry goes with the move's line of the same plan, or the erase's file.
    const bool tied_to_appends = r.appends.size() == r.entries.size();
    // Equal counts tie entry k to append k, or failing that to file k, and the entry is then
    // restored only if that part was done. When neither count matches, every entry is restored.
    const bool tied_to_files = !tied_to_appends && r.files.size() == r.entries.size();
    if (tied_to_appends && !r.PartDone(appends_from + k)) continue;
    if (tied_to_files && !r.PartDone(files_from + k)) continue;
    ListingFor(plan, r.entries[k].area, r.entries[k].host).entries.push_back(&r.entries[k]);
  }
  for (const UndoListing& listing : plan.listings) {
    if (listing.area_index < 0 || listing.area_index > LastAreaIndex) {
      why.push_back("area " + std::to_string(listing.area_index + 1) + " is no longer on the board");
      continue;
    }
    if (!SameListingFile(listing.area_index, listing.host)) {
      why.push_back(ListingOfArea(listing.area_index) + " is no longer the file " + change +
                    " changed (" + VisibleText(listing.host) + ")");
      continue;
    }
    AreaListing now = ReadAreaListing(listing.area_index);
    if (!now.present || now.refused != ListingRefusal::kNone) {
      why.push_back(ListingOfArea(listing.area_index) + " cannot be read as a listing");
      continue;
    }
    std::vector<std::string_view> views;
    for (const Text& line : now.entries) views.push_back(line.view());
    std::vector<std::string> lines;
    // The resulting lines are dropped; only the conflicts added to `why` matter here. The views
    // borrow from now.entries, which outlives them.
    UndoListingLines(plan, listing, views, lines, why);
  }
  if (!why.empty()) {
    for (std::string& line : why) line = change + " cannot be undone: " + line;
    return UndoStart::kRefused;
  }
  plan.record = std::make_shared<JournalRecord>();
  plan.record->what = "--undo";
  plan.record->area = r.area;
  plan.record->summary = r.undoes > 0 ? "undid change " + std::to_string(id) + ": change " +
                                             std::to_string(r.undoes) + " made again"
                                       : "undid change " + std::to_string(id) + " (" + r.summary + ")";
  // This link is what the walk back to the original change follows when this undo is itself
  // undone.
  plan.record->undoes = id;
  plan.record->files = plan.files;
  return UndoStart::kPlanned;
}

namespace {

// A rename within one directory, as --rename-long makes them.
bool RenameInItsDirectory(const FilePart& f) {
  return f.kind == FilePart::Kind::kRename && !f.kept && !InKeptFolder(f.from) &&
         DirectoryPartOf(f.from) == DirectoryPartOf(f.to);
}

// The directory's record of long names with a pair taken out or put in;
// none or an errno.
Errno ChangeLongNames(const FilePart& f, bool remember) {
  const std::string dir = DirectoryPartOf(f.to);
  std::vector<LongNamePair> pairs;
  if (Errno e = ReadLongNames(dir, pairs)) return e;
  // f is the reverse part, so the short name is f.to when a rename is made again and f.from when
  // it is taken back. Either way the pair has the short name first.
  const LongNamePair pair = remember ? LongNamePair{BaseName(f.to), BaseName(f.from)}
                                     : LongNamePair{BaseName(f.from), BaseName(f.to)};
  auto at = std::find(pairs.begin(), pairs.end(), pair);
  // Nothing is written if the pair is already there to remember, or already absent to forget.
  if (remember == (at != pairs.end())) return {};
  if (remember)
    pairs.push_back(pair);
  else
    pairs.erase(at);
  const ReplaceResult written = WriteLongNames(dir, pairs);
  return written.ok() ? Errno() : written.err;
}

}  // namespace

// Stops at the first failure, with `failure` saying which file and why; the parts before it stay
// carried out.
bool UndoFiles(const UndoPlan& plan, std::string& failure) {
  for (const FilePart& f : plan.files) {
    const bool renamed = f.kind == FilePart::Kind::kRename;
    const bool long_name = plan.long_names != UndoPlan::LongNames::kAsThey && RenameInItsDirectory(f);
    // The pair goes into the record before the file takes its short name,
    // as --rename-long writes it.
    if (long_name && plan.long_names == UndoPlan::LongNames::kRemember)
      if (Errno e = ChangeLongNames(f, true)) {
        failure = std::string(kLongNamesFileName) + " cannot be written (" + std::strerror(e.value) + ")";
        return false;
      }
    // ReverseFile can mark a part as kept from its path alone, without making the folder, so it is
    // made here before the rename needs it.
    if (f.kept && renamed)
      if (Errno e = MakeKeptFolderFor(f.to)) {
        failure = VisibleText(f.name) + " could not be kept (" + std::strerror(e.value) + ")";
        return false;
      }
    if (renamed ? RenameNoReplace(f.from.c_str(), f.to.c_str()) != 0
                : file_ops::Unlink(f.from.c_str()) != 0) {
      failure = VisibleText(f.name) + (renamed ? " could not be renamed back (" : " could not be erased (") +
                std::strerror(errno) + ")";
      return false;
    }
    if (renamed)
      if (int e = SyncDirectoryOf(f.to).value) {
        failure = VisibleText(f.to_name) + ": its directory could not be written (" + std::strerror(e) + ")";
        return false;
      }
    // Forgetting comes after the rename, the mirror of remembering before it: if the rename fails,
    // the file still has its short name and the record still holds its long one.
    if (long_name && plan.long_names == UndoPlan::LongNames::kForget)
      if (Errno e = ChangeLongNames(f, false)) {
        failure = std::string(kLongNamesFileName) + " cannot be written (" + std::strerror(e.value) + ")";
        return false;
      }
    RemoveKeptFolderIfEmpty(f.from);
  }
  return true;
}
