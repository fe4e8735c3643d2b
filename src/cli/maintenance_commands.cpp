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
#include <string>
#include <unordered_set>

#include "cli/area_scan.h"
#include "cli/command.h"
#include "cli/options.h"
#include "listing/entry_description.h"
#include "listing/entry_line.h"
#include "listing/listing.h"
#include "listing/listing_save.h"
#include "listing/listing_sort.h"
#include "listing/size_refresh.h"
#include "platform/dos/dir_index.h"
#include "platform/durable/directory_lock.h"
#include "platform/dos/dos_path.h"
#include "platform/durable/temp_files.h"
#include "records/area_reach.h"
#include "records/area_table.h"
#include "records/system_record.h"
#include "text/format.h"

namespace {

struct Change {
  const char* what;
  std::string entry;
};

// What a command makes of one area's listing, in its directory as it was
// found reachable (dir, mapped once for the command): the new entry lines
// and the changes to print. False leaves the area alone (with `problem`
// said).
using Transform = std::function<bool(int area_index, const MappedPath& dir,
                                     const AreaListing& lines, std::vector<Text>& entries,
                                     std::vector<Change>& changes, std::string& problem)>;

struct Tally {
  int changes = 0, areas_changed = 0, left_alone = 0;
};

// Puts the new entries in place of the area's listing, keeping its header.
// kReadAgain when the host wrote to the listing after it was read, or
// appended to it while the new file went in place; in the last round what
// it appended goes at the end instead, and a listing it changed otherwise
// is left as the host left it (kChanged).
enum class Rewritten { kDone, kReadAgain, kChanged, kRewrittenAfter, kBusy, kTooMany };

Rewritten Rewrite(int area_index, const AreaListing& lines, const std::vector<Text>& entries,
                  bool last_attempt) {
  const FileArea& area = AreaTable[static_cast<std::size_t>(area_index)];
  ListingTable table;
  for (const Text& e : entries)
    if (!table.Append(e)) return Rewritten::kTooMany;
  std::vector<NewListing> written;
  written.push_back(
      WriteNewListing(ListingFileName(area_index), area.path + "SFFILES.BAK", lines.header, &table));
  if (written.front().busy) return Rewritten::kBusy;
  written.front().read_as = lines.read_as;
  const Meanwhile policy = last_attempt ? Meanwhile::kCarryAppends : Meanwhile::kReadAgain;
  const Placed placed = PutListingsInPlace(written, policy).front();
  if (!placed.placed) return last_attempt ? Rewritten::kChanged : Rewritten::kReadAgain;
  if (written.front().changed_meanwhile) return Rewritten::kRewrittenAfter;
  if (placed.carried_late && !last_attempt) return Rewritten::kReadAgain;
  return Rewritten::kDone;
}

int RunOnAreas(const char* command, const AreaChoice& choice, bool refuse_cd_rom,
               const Transform& transform) {
  Tally tally;
  const bool dry_run = choice.dry_run;
  for (int index : choice.areas) {
    const FileArea& area = AreaTable[static_cast<std::size_t>(index)];
    const int number = index + 1;
    // An area on a drive that DOSBox mounts as a CD-ROM is one as well.
    if (refuse_cd_rom && (area.cd_rom != 0 || IsOnCdRomDrive(area.path.view()))) {
      // Every area: CD-ROM areas are simply not this command's; one named
      // on purpose is refused aloud.
      if (choice.named) {
        std::fprintf(stderr, "orvanto: area %d is a CD-ROM area; %s leaves it alone\n", number,
                     command);
        ++tally.left_alone;
      }
      continue;
    }
    // An area out of reach is never taken for one with nothing to do; only
    // a CD-ROM whose disc is not in is passed over, as the batch sort does.
    const DirectoryReach reach = ReachArea(index);
    if (!reach.reached()) {
      if (IsCdRomArea(index)) continue;
      std::fprintf(stderr, "orvanto: %s\n",
                   UnreachableAreaText(index, reach, PathsShown::kVisible).c_str());
      ++tally.left_alone;
      continue;
    }
    // A listing the host changes between the read and the rewrite is read
    // and worked on again. The rewrite itself holds the directory's lock.
    for (int attempt = 0;; ++attempt) {
      AreaListing lines = ReadAreaListing(index);
      if (lines.not_regular) {
        std::fprintf(stderr, "orvanto: area %d skipped: %s is not a regular file\n", number,
                     VisibleText(ListingFileName(index).view()).c_str());
        ++tally.left_alone;
      }
      if (!lines.present) break;
      // What a killed ORVANTO left here goes whether or not the command
      // writes (a dry run leaves every file as it was).
      if (attempt == 0 && !dry_run) SweepStaleTempsIfFree(reach.host);
      if (lines.refused != ListingRefusal::kNone) {
        // Worked on in part, the rest would be lost: left as it is.
        std::fprintf(stderr, "orvanto: area %d skipped: %s %s\n", number,
                     VisibleText(ListingFileName(index).view()).c_str(),
                     RefusalText(lines.refused).c_str());
        ++tally.left_alone;
        break;
      }
      std::vector<Text> entries;
      std::vector<Change> changes;
      std::string problem;
      MappedPath dir;
      dir.host = reach.host;
      dir.unix_path = !area.path.empty() && (area.path[0] == '/' || area.path[0] == '\\');
      bool usable = transform(index, dir, lines, entries, changes, problem);
      if (!problem.empty()) {
        std::fprintf(stderr, "orvanto: area %d: %s\n", number, VisibleText(problem).c_str());
        ++tally.left_alone;
      }
      if (!usable || changes.empty()) break;
      if (!dry_run) {
        Rewritten done = Rewrite(index, lines, entries, attempt + 1 >= kRewriteRounds);
        if (done == Rewritten::kReadAgain) continue;
        if (done == Rewritten::kChanged) {
          std::fprintf(stderr,
                       "orvanto: area %d skipped: %s was rewritten by another program each time "
                       "it was read; left as it was\n",
                       number, VisibleText(ListingFileName(index).view()).c_str());
          ++tally.left_alone;
          break;
        }
        if (done == Rewritten::kRewrittenAfter) {
          std::fprintf(stderr,
                       "orvanto: area %d: %s was rewritten by another program as it was "
                       "changed; SFFILES.BAK holds that version\n",
                       number, VisibleText(ListingFileName(index).view()).c_str());
          ++tally.left_alone;
        }
        if (done == Rewritten::kTooMany) {
          std::fprintf(stderr, "orvanto: area %d: %s would hold more than %d entries; left as it is\n",
                       number, VisibleText(ListingFileName(index).view()).c_str(),
                       ListingTable::kCapacity);
          ++tally.left_alone;
          break;
        }
        if (done == Rewritten::kBusy) {
          std::fprintf(stderr, "orvanto: area %d (%s) is busy: another ORVANTO is rewriting it\n",
                       number, VisibleText(area.path.view()).c_str());
          ++tally.left_alone;
          break;
        }
      }
      for (const Change& c : changes)
        std::printf("%d\t%s\t%s\n", number, c.what, VisibleText(c.entry).c_str());
      tally.changes += static_cast<int>(changes.size());
      ++tally.areas_changed;
      break;
    }
  }
  if (tally.changes || tally.left_alone || choice.verbose)
    std::printf("%s: %d change%s in %d area%s%s%s\n", command, tally.changes,
                tally.changes == 1 ? "" : "s", tally.areas_changed,
                tally.areas_changed == 1 ? "" : "s", dry_run ? " (dry run: nothing written)" : "",
                tally.left_alone ? ", some areas left alone" : "");
  std::fflush(stdout);
  return tally.left_alone ? 1 : 0;
}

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
                    [](int index, const MappedPath& dir, const AreaListing& lines,
                       std::vector<Text>& entries, std::vector<Change>& changes, std::string&) {
                      // The same lookups as F1, one read of the directory.
                      DirIndex files(AreaTable[static_cast<std::size_t>(index)].path, dir);
                      for (const Text& entry : lines.entries) {
                        Text resized = ResizedEntry(entry, OnlineSize(files, EntryName(entry)));
                        if (!(resized == entry))
                          changes.push_back({"resized", EntryName(entry).str() + ": " +
                                                            TrimBoth(entry.Copy(13, 9)).str() +
                                                            " -> " +
                                                            TrimBoth(resized.Copy(13, 9)).str()});
                        entries.push_back(resized);
                      }
                      return true;
                    });
}

int PurgeOfflineAreas(const Options&, const AreaChoice& choice) {
  return RunOnAreas(kPurgeOfflineCommand.name, choice, true,
                    [](int, const MappedPath& dir, const AreaListing& lines,
                       std::vector<Text>& entries, std::vector<Change>& changes,
                       std::string& problem) {
                      DirectoryScan scan;
                      if (!ScanArea(dir, scan, problem)) return false;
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
                                     kRewriting, ResizeAreas};
const CommandEntry kPurgeOfflineCommand = {"--purge-offline", "[AREA...]",
                                           "remove the entries whose file is missing", kRewriting,
                                           PurgeOfflineAreas};
const CommandEntry kSortCommand = {"--sort", "[AREA...]",
                                   "sort the listings by each area's preference", kRewriting,
                                   SortAreas};
