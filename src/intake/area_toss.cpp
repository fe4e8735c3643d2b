#include "intake/area_toss.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "services/file_crc.h"
#include "intake/toss_record.h"
#include "journal/kept_files.h"
#include "listing/area_scan.h"
#include "listing/entry_description.h"
#include "listing/entry_file.h"
#include "listing/file_changes.h"
#include "listing/listing.h"
#include "listing/listing_journal.h"
#include "platform/dos/dos_file.h"
#include "platform/dos/dos_name.h"
#include "platform/durable/file_directory.h"
#include "platform/durable/file_moves.h"
#include "platform/seam/file_ops.h"
#include "records/area_table.h"
#include "text/format.h"

namespace {

using State = TossPair::State;

std::string Why(int err) { return std::string(" (") + std::strerror(err) + ")"; }

void Leave(TossPair& pair, std::string problem) {
  pair.state = State::kLeft;
  pair.problem = std::move(problem);
}

void Bad(TossPair& pair, const char* reason, std::string detail) {
  pair.state = State::kBad;
  pair.reason = reason;
  pair.detail = std::move(detail);
}

std::string AreaText(int index) { return "area " + std::to_string(index + 1); }

// The area's files a toss looks at: the pairs' names and what their
// Replaces name.
DirectoryScan ScanForPairs(const std::string& host_dir, const std::vector<TossPair*>& pairs) {
  std::set<std::string> names;
  std::vector<std::string> patterns;
  for (const TossPair* pair : pairs) {
    names.insert(UpperDosName(pair->tic->tic->file));
    for (const std::string& pattern : pair->tic->tic->replaces) patterns.push_back(pattern);
  }
  DirectoryScan scan;
  DosScanWants wants;
  wants.area_files_only = true;
  wants.wanted = [&](std::string_view name) {
    if (names.count(std::string(name))) return true;
    for (const std::string& pattern : patterns)
      if (DosNameMatches(pattern, name)) return true;
    return false;
  };
  scan.error = ScanDosDirectory(host_dir, wants, scan).value;
  scan.readable = scan.error == 0;
  return scan;
}

// Whether two files hold the same bytes, read through to their ends.
bool SameBytes(const std::string& a, const std::string& b) {
  int fa = file_ops::OpenAreaFile(a.c_str(), O_RDONLY);
  if (fa < 0) return false;
  int fb = file_ops::OpenAreaFile(b.c_str(), O_RDONLY);
  if (fb < 0) {
    file_ops::Close(fa);
    return false;
  }
  constexpr std::size_t kBlock = 128 << 10;
  std::unique_ptr<char[]> ba(new char[kBlock]), bb(new char[kBlock]);
  bool same = true;
  for (;;) {
    const ssize_t na = file_ops::Read(fa, ba.get(), kBlock);
    const ssize_t nb = na > 0 ? file_ops::Read(fb, bb.get(), static_cast<std::size_t>(na)) : 0;
    if (na < 0 || nb != (na > 0 ? na : 0) ||
        (na > 0 && std::memcmp(ba.get(), bb.get(), static_cast<std::size_t>(na)) != 0)) {
      same = false;
      break;
    }
    if (na == 0) {
      char extra;
      same = file_ops::Read(fb, &extra, 1) == 0;
      break;
    }
  }
  file_ops::Close(fa);
  file_ops::Close(fb);
  return same;
}

// What the area holds under the name before this run changes it; false
// (with the pair left) when its file cannot be read.
bool Measure(TossPair& pair, const DirectoryScan& scan, const std::set<std::string>& listed,
             const std::string& dir, bool in_inbound, const TossRun& run, AreaNameState& state,
             int index) {
  state.listed = listed.count(pair.name) != 0;
  const DosDirEntry* file = AreaFile(scan, Text(pair.name));
  if (!file) return true;
  state.present = true;
  if (in_inbound) {
    struct stat in;
    if (file_ops::Lstat((run.inbound + pair.tic->pair.payload_name).c_str(), &in) == 0 &&
        in.st_dev == file->seen.device && in.st_ino == file->seen.inode) {
      state.same_file = true;
      state.size = pair.tic->pair.size;
      state.crc = pair.tic->pair.crc;
      return true;
    }
  }
  FileCrc crc = FileCrc32(dir + file->host_name);
  if (crc.err != 0) {
    Leave(pair, pair.name + " in " + AreaText(index) + " cannot be read" + Why(crc.err));
    return false;
  }
  state.size = crc.size;
  state.crc = crc.crc;
  // A file that replaces its own name, copied over it by a toss killed
  // before it could remove INBOUND's copy, is listed already under the old
  // line: INBOUND's copy, byte for byte the area's, is a second copy of it.
  const TicFile& tic = *pair.tic->tic;
  if (in_inbound && state.listed && state.crc == tic.crc && state.size == pair.tic->pair.size &&
      TicReplacesName(tic, pair.name) &&
      SameBytes(run.inbound + pair.tic->pair.payload_name, dir + file->host_name))
    state.same_file = true;
  return true;
}

// The key the journal knows a toss by.
constexpr char kTossWhat[] = "--toss";
// Whether a rename takes the file into the directory: both on one file
// system, and the file no symbolic link (which is copied from its file).
bool MovesByRename(const std::string& from, const std::string& dir) {
  struct stat a, b;
  return file_ops::Lstat(from.c_str(), &a) == 0 && !S_ISLNK(a.st_mode) &&
         file_ops::Stat(dir.c_str(), &b) == 0 && a.st_dev == b.st_dev;
}

std::vector<std::string_view> Views(const std::vector<Text>& lines) {
  std::vector<std::string_view> views;
  views.reserve(lines.size());
  for (const Text& line : lines) views.push_back(line.view());
  return views;
}

// The listing of an area that has none is created empty, as opening the
// area creates it, so that the rewrite has a file to replace.
bool CreateListing(int index) {
  TextWriter created;
  if (created.CreateNew(ListingFileName(index).view())) return false;
  return !created.Close();
}

}  // namespace

void TossIntoArea(AreaBatch& batch, const BatchArea& area, const std::vector<TossPair*>& pairs,
                  TossRun& run) {
  const int index = area.index;
  std::string dir = area.dir.host.empty() ? area.reach.host : area.dir.host;
  if (!dir.empty() && dir.back() != '/') dir += '/';
  auto leave_all = [&pairs](const std::string& problem) {
    for (TossPair* pair : pairs) Leave(*pair, problem);
  };
  if (!run.dry_run) {
    DirectoryLock& lock = run.locks[index];
    if (!lock.Acquire(dir, LockWaitMs())) {
      if (errno == EWOULDBLOCK)
        batch.Skip(index, SkipReason::kBusy);
      else
        batch.Skip(index, SkipReason::kCommand, "its directory cannot be opened" + Why(errno));
      run.locks.erase(index);
      return leave_all("");
    }
  }
  AreaListing lines;
  if (!batch.ReadListing(index, lines)) return leave_all("");
  const DirectoryScan scan = ScanForPairs(dir, pairs);
  if (!scan.readable) {
    batch.Skip(index, SkipReason::kCommand,
               "its directory cannot be read" + Why(scan.error) + "; its files stay in INBOUND");
    return leave_all("");
  }
  std::set<std::string> listed;
  for (const Text& entry : lines.entries) listed.insert(UpperDosName(EntryName(entry).view()));

  // A listing that could not take the new lines is left alone before any
  // file is moved into its area.
  std::set<std::string> adding;
  for (const TossPair* pair : pairs) {
    const std::string name = UpperDosName(pair->tic->tic->file);
    if (!listed.count(name)) adding.insert(name);
  }
  if (lines.entries.size() + adding.size() > static_cast<std::size_t>(ListingTable::kCapacity)) {
    batch.Skip(index, SkipReason::kWouldHoldTooMany);
    return leave_all("");
  }

  // What this run has made of a name so far, for a later pair of it.
  std::map<std::string, AreaNameState> made;
  std::map<std::string, AreaFileSeen> seen;
  for (const DosDirEntry& file : scan.files)
    seen[file.name] = {file.host_name, static_cast<uint64_t>(file.seen.device),
                       static_cast<uint64_t>(file.seen.inode)};
  // Every pair is decided first and its files planned, so that the
  // journal's record of them is on disk before the first one moves.
  const FileArea& area_record = AreaTable[static_cast<std::size_t>(index)];
  std::shared_ptr<TossJournal> journal;
  if (!run.dry_run) {
    journal = std::make_shared<TossJournal>();
    journal->change = std::make_shared<FileChange>(kTossWhat, index + 1);
  }
  FileChange* change = journal ? journal->change.get() : nullptr;
  std::vector<Placing> placings;
  std::set<std::string> taken_here;
  for (TossPair* pair : pairs) {
    const InboundTic& tic = *pair->tic;
    pair->name = UpperDosName(tic.tic->file);
    const std::string& payload = tic.pair.payload_name;
    // A file an earlier pair of this run took is no longer this one's.
    const bool in_inbound =
        pair->in_inbound && run.consumed.count(payload) == 0 && taken_here.count(payload) == 0;
    bool waiting = pair->waiting;
    if (pair->in_inbound && !in_inbound)
      waiting = CheckTicArrival(false, tic.time, run.now, run.hold_days) == TicVerdict::kWaiting;
    AreaNameState state;
    if (auto it = made.find(pair->name); it != made.end())
      state = it->second;
    else if (!Measure(*pair, scan, listed, dir, in_inbound, run, state, index))
      continue;
    pair->decision = DecideToss(*tic.tic, in_inbound, waiting, state);
    const TossDecision& decision = pair->decision;
    switch (decision.kind) {
      case TossKind::kWaiting:
        pair->state = State::kWaiting;
        continue;
      case TossKind::kNoFile:
        Bad(*pair, TossReasonWord(decision.kind), tic.tic->file);
        continue;
      case TossKind::kDuplicate:
        Bad(*pair, TossReasonWord(decision.kind), pair->name + " is listed in " + AreaText(index));
        continue;
      case TossKind::kNameTaken:
        Bad(*pair, TossReasonWord(decision.kind),
            pair->name + " in " + AreaText(index) + " holds another file");
        continue;
      case TossKind::kDone:
        placings.emplace_back().pair = pair;
        continue;
      case TossKind::kToss:
        break;
    }
    Placing placing;
    placing.pair = pair;
    // The area's own spelling of a name it holds is the one replaced.
    auto at = seen.find(pair->name);
    placing.target = dir + (at != seen.end() && state.present ? at->second.host_name : pair->name);
    placing.size = in_inbound ? tic.pair.size : state.size;
    const Text to_dos = area_record.path + Text(pair->name);
    if (decision.drop_inbound_name || decision.placement != TossPlacement::kNone)
      taken_here.insert(payload);
    if (change && decision.drop_inbound_name) {
      // INBOUND's name is a second name of the area's file: recorded as
      // the move it finishes, so that an undo gives INBOUND its file back.
      placing.place = change->PlanPlace(Text(payload), run.inbound + payload, to_dos,
                                        placing.target, true);
    } else if (change && decision.placement != TossPlacement::kNone) {
      if (decision.placement == TossPlacement::kReplace)
        placing.keep_old = change->PlanTakeAway(to_dos, placing.target);
      placing.place = change->PlanPlace(Text(payload), run.inbound + payload, to_dos,
                                        placing.target, MovesByRename(run.inbound + payload, dir));
    }
    if (at == seen.end() || !state.present) seen[pair->name] = {pair->name, 0, 0};
    made[pair->name] = AreaNameState{true, true, false, placing.size, tic.tic->crc};
    placings.push_back(std::move(placing));
  }
  // The TICs go once the listing names their files: kept in INBOUND's
  // kept folder, so that an undo puts each pair back whole.
  if (change)
    for (Placing& placing : placings)
      placing.tic = change->PlanTakeAway(Text(placing.pair->tic->name),
                                         run.inbound + placing.pair->tic->name);
  if (journal) {
    for (const Placing& placing : placings) {
      const TossDecision& decision = placing.pair->decision;
      if (decision.kind != TossKind::kToss) continue;
      journal->tossed.push_back(placing.pair->name);
      if (decision.placement == TossPlacement::kReplace) journal->replaced.push_back(placing.pair->name);
    }
    journal->planned = change->Planned();
    change->Summary(TossSummary(*journal, run.inbound));
    change->Write();
  }

  bool moved = false;
  std::vector<TossPair*> pending;
  std::set<std::string> failed_names;
  for (Placing& placing : placings) {
    TossPair* pair = placing.pair;
    const InboundTic& tic = *pair->tic;
    const std::string& payload = tic.pair.payload_name;
    const TossDecision& decision = pair->decision;
    if (decision.kind == TossKind::kDone) {
      pair->state = State::kPending;
      pending.push_back(pair);
      continue;
    }
    // A later pair of a name was decided on the earlier one's placing.
    if (failed_names.count(pair->name)) {
      Leave(*pair, payload + " stays in INBOUND: an earlier file of its name could not be placed");
      continue;
    }
    std::string described = placing.target;
    if (decision.drop_inbound_name) {
      if (!run.dry_run && file_ops::Unlink((run.inbound + payload).c_str()) != 0) {
        Leave(*pair, payload + " cannot be removed from INBOUND" + Why(errno));
        failed_names.insert(pair->name);
        continue;
      }
      run.consumed.insert(payload);
      moved = true;
    } else if (decision.placement != TossPlacement::kNone) {
      if (run.dry_run) {
        described = run.inbound + payload;
      } else {
        MoveResult result = Place(placing, change, run.inbound + payload);
        if (result.placed.failed == PlaceFailure::kNameTaken) {
          Bad(*pair, TossReasonWord(TossKind::kNameTaken),
              pair->name + " in " + AreaText(index) + " holds another file");
          failed_names.insert(pair->name);
          continue;
        }
        if (!result.ok()) {
          Leave(*pair, payload + " cannot be moved into " + AreaText(index) +
                           Why(result.placed.err.value));
          failed_names.insert(pair->name);
          continue;
        }
        if (result.source_left)
          pair->problem = payload + " is in " + AreaText(index) +
                          " but cannot be removed from INBOUND" + Why(result.source_left);
        moved = true;
      }
      run.consumed.insert(payload);
    }
    pair->line = NewEntryLine(Text(pair->name), placing.size, ShortDate(), described,
                              TicDescriptionLines(*tic.tic), run.line_count);
    pair->state = State::kPending;
    pending.push_back(pair);
  }
  // The placed files' names are on disk before any listing names them.
  if (moved) {
    int err = SyncDirectoryOf(dir + ".").value;
    if (err == 0) err = SyncDirectoryOf(run.inbound + ".").value;
    if (err != 0) {
      for (TossPair* pair : pending) Leave(*pair, AreaText(index) + ": cannot write" + Why(err));
      return;
    }
  }
  if (pending.empty()) {
    run.locks.erase(index);
    return;
  }

  std::set<std::string> new_names;
  for (const TossPair* pair : pending)
    if (pair->decision.kind == TossKind::kToss) new_names.insert(pair->name);
  std::map<const TossPair*, std::size_t> tic_parts;
  for (const Placing& placing : placings)
    if (placing.tic != kNoPart) tic_parts[placing.pair] = placing.tic;
  auto make = [&batch, &run, index, pending, new_names, seen, journal,
               dir](NewListing& written, int) {
    AreaListing lines;
    if (!batch.ReadListing(index, lines)) return AreaBatch::Made::kLeftAlone;
    if (!lines.present && !run.dry_run) {
      // One the host created meanwhile is read as it is.
      CreateListing(index);
      if (!batch.ReadListing(index, lines)) return AreaBatch::Made::kLeftAlone;
      if (!lines.present) {
        batch.Skip(index, SkipReason::kCommand,
                   VisibleText(ListingFileName(index).view()) + " cannot be created");
        return AreaBatch::Made::kLeftAlone;
      }
    }
    std::vector<Text> entries = lines.entries;
    bool changed = false;
    std::vector<ReplacedFile> removals;
    for (TossPair* pair : pending) {
      pair->replaced.clear();
      if (pair->decision.kind != TossKind::kToss) continue;
      const TicFile& tic = *pair->tic->tic;
      for (auto e = entries.begin(); !tic.replaces.empty() && e != entries.end();) {
        const std::string name = UpperDosName(EntryName(*e).view());
        if (new_names.count(name) || !TicReplacesName(tic, name)) {
          ++e;
          continue;
        }
        pair->replaced.push_back(name);
        if (auto file = seen.find(name); file != seen.end() && IsAreaFileName(Text(name)))
          removals.push_back({index, name, file->second.device, file->second.inode});
        e = entries.erase(e);
        changed = true;
      }
      auto own = std::find_if(entries.begin(), entries.end(), [&](const Text& entry) {
        return UpperDosName(EntryName(entry).view()) == pair->name;
      });
      if (own == entries.end()) {
        entries.push_back(pair->line);
        changed = true;
      } else if (pair->decision.replace_entry && !(*own == pair->line)) {
        *own = pair->line;
        changed = true;
      }
    }
    if (!changed || run.dry_run) return AreaBatch::Made::kNothing;
    ListingTable table;
    for (const Text& entry : entries)
      if (!table.Append(entry)) {
        batch.Skip(index, SkipReason::kWouldHoldTooMany);
        return AreaBatch::Made::kLeftAlone;
      }
    // The files to remove are written down before the listing stops naming
    // them: a kill in between leaves them to the next toss.
    bool grew = false;
    for (const ReplacedFile& file : removals)
      if (std::find(run.replaced_files.begin(), run.replaced_files.end(), file) ==
          run.replaced_files.end()) {
        run.replaced_files.push_back(file);
        grew = true;
      }
    if (grew)
      if (int err = WriteReplacedRecord(run.inbound, run.replaced_files).value) {
        batch.Skip(index, SkipReason::kCommand,
                   std::string("INBOUND's record of the files to replace cannot be written") +
                       Why(err));
        return AreaBatch::Made::kLeftAlone;
      }
    const FileArea& a = AreaTable[static_cast<std::size_t>(index)];
    if (journal) PlanReplaced(*journal, removals, seen, dir, a.path, pending, run.inbound);
    written = WriteNewListing(ListingFileName(index), a.path + "SFFILES.BAK", lines.header, &table);
    written.read_as = lines.read_as;
    if (journal && !written.busy)
      if (std::shared_ptr<JournalRecord> record = journal->change->Record()) {
        if (journal->listing_part == kNoPart) {
          journal->listing_part = record->listings.size();
          record->listings.emplace_back();
        }
        ListingPart& part = record->listings[journal->listing_part];
        part.area = index + 1;
        part.changes = DiffLines(Views(lines.entries), Views(entries), EntryKey);
        JournalRewritePart(written, record, journal->listing_part);
      }
    return AreaBatch::Made::kWritten;
  };
  auto done = [&run, index, pending, dir, seen, journal, tic_parts] {
    if (!run.dry_run) {
      bool removed = false;
      for (const TossPair* pair : pending)
        for (const std::string& name : pair->replaced) {
          auto file = seen.find(name);
          if (file == seen.end() || file->second.inode == 0) continue;
          const std::string path = dir + file->second.host_name;
          struct stat st;
          // Only the very file that was seen: one put there since stays.
          if (file_ops::Lstat(path.c_str(), &st) != 0 ||
              static_cast<uint64_t>(st.st_dev) != file->second.device ||
              static_cast<uint64_t>(st.st_ino) != file->second.inode)
            continue;
          const std::size_t part = ReplacedPart(journal.get(), name);
          if (part != kNoPart ? !journal->change->TakeAwayPart(part)
                              : file_ops::Unlink(path.c_str()) == 0)
            removed = true;
        }
      // Tidying: a replaced file back after a crash is only left over.
      if (removed) (void)SyncDirectoryOf(dir + ".");
      for (TossPair* pair : pending) {
        auto part = tic_parts.find(pair);
        const int err = journal && part != tic_parts.end()
                            ? journal->change->TakeAwayPart(part->second).value
                            : file_ops::Unlink((run.inbound + pair->tic->name).c_str()) == 0 ? 0 : errno;
        if (err != 0 && err != ENOENT && pair->problem.empty())
          pair->problem = pair->tic->name + " cannot be removed from INBOUND" + Why(err);
      }
      if (journal) journal->change->Finish(TossSummary(*journal, run.inbound));
      // INBOUND is forced to disk once, after the walk: a TIC that comes
      // back after a crash finds its file listed, and is removed again.
    }
    for (TossPair* pair : pending) pair->state = State::kTossed;
    run.locks.erase(index);
    if (run.tossed) run.tossed(index, pending);
  };
  batch.Rewrite(index, make, done);
}
