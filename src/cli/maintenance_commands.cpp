// The maintenance commands of the command line, each the work of a key of
// the file list done without questions: --catalog (F8), --resize (F1),
// --purge-offline (the missing-file half of CTRL-U) and --sort (the batch
// sort). Each prints one line per change, "AREA<TAB>WHAT<TAB>ENTRY", and a
// summary line after changes or areas left alone (always, when verbose): a
// run with nothing to do prints nothing, as cron wants it. A dry run prints
// the same and writes nothing. Every rewrite holds the directory lock and
// takes the no-loss path of the batch sort. Each answers the exit status:
// 0, or 1 when an area was left alone (busy, refused, its listing full, or
// its directory out of reach; a CD-ROM area whose disc is not there is
// passed over).
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <unordered_set>

#include "listing/absent_drive.h"
#include "listing/area_scan.h"
#include "cli/area_transform.h"
#include "cli/command.h"
#include "cli/options.h"
#include "listing/entry_description.h"
#include "listing/entry_line.h"
#include "listing/listing.h"
#include "listing/area_batch.h"
#include "listing/listing_journal.h"
#include "listing/listing_save.h"
#include "listing/sort/listing_sort.h"
#include "listing/size_refresh.h"
#include "platform/dos/dir_index.h"
#include "platform/durable/directory_lock.h"
#include "platform/dos/dos_path.h"
#include "platform/durable/temp_files.h"
#include "records/area_reach.h"
#include "records/area_table.h"
#include "records/system_record.h"
#include "services/archive_description.h"
#include "text/format.h"

int RunOnAreas(const char* command, const AreaChoice& choice, bool refuse_cd_rom,
               const Transform& transform, Tally* counted, const std::string& summary_from) {
  Tally tally;
  const bool dry_run = choice.dry_run;
  BatchRules rules;
  rules.command = command;
  rules.named = choice.named;
  rules.refuse_cd_rom = refuse_cd_rom;
  AreaBatch batch(rules, [](const AreaSkip& skip) {
    std::fprintf(stderr, "orvanto: %s\n", SkipText(skip, PathsShown::kVisible).c_str());
  });
  // Each area's changes as its last make found them.
  std::map<int, std::vector<Change>> made;
  // A reason the transform gives is said once, however often it is made.
  std::set<std::pair<int, std::string>> said;
  batch.Walk(choice.areas, [&](BatchArea& area) {
    // What a killed ORVANTO left here goes whether or not the command
    // writes (a dry run leaves every file as it was).
    if (!dry_run) SweepStaleTempsIfFree(area.reach.host);
    const int index = area.index;
    const MappedPath dir = area.dir;
    auto make = [&, index, dir](NewListing& written, int) {
      std::vector<Change>& changes = made[index];
      changes.clear();
      AreaListing lines;
      if (!batch.ReadListing(index, lines) || !lines.present) return AreaBatch::Made::kLeftAlone;
      std::vector<Text> entries;
      std::string problem;
      const bool usable = transform(index, dir, lines, entries, changes, problem);
      if (!problem.empty() && said.emplace(index, problem).second)
        batch.Skip(index, SkipReason::kCommand, VisibleText(problem));
      if (!usable) {
        changes.clear();
        return AreaBatch::Made::kLeftAlone;
      }
      bool writes = false;
      for (const Change& c : changes) writes = writes || c.writes;
      if (!writes || dry_run) return AreaBatch::Made::kNothing;
      ListingTable table;
      for (const Text& e : entries)
        if (!table.Append(e)) {
          changes.clear();
          batch.Skip(index, SkipReason::kWouldHoldTooMany);
          return AreaBatch::Made::kLeftAlone;
        }
      const FileArea& a = AreaTable[static_cast<std::size_t>(index)];
      written = WriteNewListing(ListingFileName(index), a.path + "SFFILES.BAK", lines.header, &table);
      written.read_as = lines.read_as;
      if (!written.busy) {
        std::vector<std::string_view> before, after;
        before.reserve(lines.entries.size());
        for (const Text& e : lines.entries) before.push_back(e.view());
        after.reserve(entries.size());
        for (const Text& e : entries) after.push_back(e.view());
        JournalRewrite(written, command, index + 1, before, after,
                       std::string_view(command) == kSortCommand.name ? SortedSummary(a.sort_kind) : std::string());
        if (!summary_from.empty() && written.journal && written.journal->record)
          written.journal->record->summary += " from " + summary_from;
      }
      return AreaBatch::Made::kWritten;
    };
    batch.Rewrite(index, make, [&, index] {
      // Printed, an area's changes are let go: the run holds those of the
      // areas still on their way to disk, never the board's.
      const auto it = made.find(index);
      if (it == made.end()) return;
      const std::vector<Change> changes = std::move(it->second);
      made.erase(it);
      if (changes.empty()) return;
      int writes = 0;
      for (const Change& c : changes) {
        std::printf("%d\t%s\t%s%s%s\n", index + 1, c.what, VisibleText(c.entry).c_str(),
                    c.detail.empty() ? "" : "\t", VisibleText(c.detail).c_str());
        writes += c.writes;
        ++tally.lines[c.what];
      }
      tally.changes += writes;
      tally.areas_changed += writes > 0;
    });
  });
  tally.left_alone = batch.skipped();
  if (counted) {
    *counted = tally;
    return tally.left_alone ? 1 : 0;
  }
  if (tally.changes || tally.left_alone || choice.verbose)
    std::printf("%s: %d change%s in %d area%s%s%s\n", command, tally.changes,
                tally.changes == 1 ? "" : "s", tally.areas_changed,
                tally.areas_changed == 1 ? "" : "s", dry_run ? " (dry run: nothing written)" : "",
                tally.left_alone ? ", some areas left alone" : "");
  std::fflush(stdout);
  return tally.left_alone ? 1 : 0;
}

namespace {

// The area's files in one read of its directory. A directory that could
// not be read is never taken for one with nothing to change: false, with
// the area left alone aloud.
bool ScanArea(const MappedPath& dir, DirectoryScan& scan, std::string& problem) {
  scan = ScanDirectory(dir.host);
  if (scan.readable) return true;
  problem = std::string("its directory cannot be read (") + std::strerror(scan.error) +
            "); the area is left as it is";
  return false;
}

int SortAreas(const Options&, const AreaChoice& choice) {
  return RunOnAreas(kSortCommand.name, choice, false,
                    [](int index, const MappedPath&, const AreaListing& lines,
                       std::vector<Text>& entries, std::vector<Change>& changes, std::string&) {
                      ListingTable sorted;
                      for (const Text& e : lines.entries) sorted.Append(e);
                      SortByKind(sorted, AreaTable[static_cast<std::size_t>(index)].sort_kind,
                                 sorted.count());
                      for (int i = 1; i <= sorted.count(); ++i) entries.push_back(sorted[i].text);
                      if (entries != lines.entries)
                        changes.push_back({"sorted", ListingFileName(index).str()});
                      return true;
                    });
}

int ResizeAreas(const Options&, const AreaChoice& choice) {
  return RunOnAreas(kResizeCommand.name, choice, true,
                    [&choice](int index, const MappedPath& dir, const AreaListing& lines,
                              std::vector<Text>& entries, std::vector<Change>& changes,
                              std::string& problem) {
                      // The same lookups as F1, one read of the directory.
                      DirIndex files(AreaTable[static_cast<std::size_t>(index)].path, dir);
                      // Every entry OFFLINE: a drive that is not there is
                      // not marked so entry by entry.
                      bool none_there = !lines.entries.empty() && !choice.force;
                      for (const Text& entry : lines.entries)
                        if (none_there && OnlineSize(files, EntryName(entry))) none_there = false;
                      if (none_there) {
                        DirectoryScan scan;
                        if (!ScanArea(dir, scan, problem)) return false;
                        if (LooksUnmounted(lines.entries, scan, dir.host)) {
                          problem = UnmountedText(lines.entries.size()) +
                                    " (--force to mark them OFFLINE anyway)";
                          return false;
                        }
                      }
                      for (const Text& entry : lines.entries) {
                        Text resized = ResizedEntry(entry, OnlineSize(files, EntryName(entry)));
                        if (!(resized == entry))
                          changes.push_back({"resized", EntryName(entry).str() + ": " +
                                                            TrimBoth(entry.Copy(kSizeColumn, kSizeWidth)).str() +
                                                            " -> " +
                                                            TrimBoth(resized.Copy(kSizeColumn, kSizeWidth)).str()});
                        entries.push_back(resized);
                      }
                      return true;
                    });
}

int PurgeOfflineAreas(const Options&, const AreaChoice& choice) {
  return RunOnAreas(kPurgeOfflineCommand.name, choice, true,
                    [&choice](int, const MappedPath& dir, const AreaListing& lines,
                              std::vector<Text>& entries, std::vector<Change>& changes,
                              std::string& problem) {
                      DirectoryScan scan;
                      if (!ScanArea(dir, scan, problem)) return false;
                      // A drive that is not there is not purged on its word.
                      if (!choice.force && LooksUnmounted(lines.entries, scan, dir.host)) {
                        problem = UnmountedText(lines.entries.size()) + " (--force to purge anyway)";
                        return false;
                      }
                      for (const Text& entry : lines.entries) {
                        Text name = EntryName(entry);
                        if (AreaFile(scan, name) == nullptr)
                          changes.push_back({"purged", name.str()});
                        else
                          entries.push_back(entry);
                      }
                      return true;
                    });
}

int CatalogAreas(const Options&, const AreaChoice& choice) {
  // One archive reader describes the new files of every area.
  DescriptionRun descriptions;
  return RunOnAreas(
      kCatalogCommand.name, choice, true,
      [](int, const MappedPath& dir, const AreaListing& lines, std::vector<Text>& entries,
         std::vector<Change>& changes, std::string& problem) {
        DirectoryScan scan;
        if (!ScanArea(dir, scan, problem)) return false;
        entries = lines.entries;
        std::unordered_set<std::string> listed;
        for (const Text& entry : entries) listed.insert(EntryName(entry).str());
        for (const DosDirEntry& file : scan.files) {
          if (listed.count(file.name)) continue;
          if (static_cast<int>(entries.size()) >= ListingTable::kCapacity) {
            problem = "the listing is full; " + file.name + " and the files after it stay unlisted";
            break;
          }
          // A file that can no longer be looked up is not described from
          // a guess of where it is: the area is left as it is.
          const MappedPath mapped = MapNameIn(dir, file.name);
          if (mapped.error) {
            problem = file.name + " cannot be looked up (" +
                      (mapped.cause ? std::strerror(mapped.cause.value) : "no such directory") +
                      "); the area is left as it is";
            return false;
          }
          Text line = NewEntryLine(Text(file.name), file.size, ShortDate(), mapped.host);
          entries.push_back(line);
          listed.insert(file.name);
          changes.push_back({"catalogued", line.str()});
        }
        return true;
      });
}

}  // namespace

// Each rewrites listings: a dry run shows what it would write.
constexpr unsigned kRewriting = kTakesAreas | kTakesDryRun | kTakesVerbose;

const CommandEntry kCatalogCommand = {"--catalog", "[AREA...]",
                                      "add the unlisted files to the listings", kRewriting,
                                      CatalogAreas};
const CommandEntry kResizeCommand = {"--resize", "[AREA...]",
                                     "refresh the size fields, OFFLINE for missing files",
                                     kRewriting | kTakesForce, ResizeAreas};
const CommandEntry kPurgeOfflineCommand = {"--purge-offline", "[AREA...]",
                                           "remove the entries whose file is missing",
                                           kRewriting | kTakesForce, PurgeOfflineAreas};
const CommandEntry kSortCommand = {"--sort", "[AREA...]",
                                   "sort the listings by each area's preference", kRewriting,
                                   SortAreas};
