// --toss INBOUND: the files that arrive by file echo, each with its TIC,
// checked and put into the areas the map of file echoes routes them to, on
// the one area batch: one line per outcome ("AREA<TAB>tossed<TAB>NAME",
// "AREA<TAB>replaced<TAB>NAME", "-<TAB>waiting<TAB>TIC",
// "-<TAB>bad<TAB>TIC<TAB>REASON[: detail]"), a summary line after a change,
// quiet when INBOUND holds no TIC. Bad pairs go to the bad folder with
// their reason; nothing is ever deleted but a TIC whose file is listed and
// the files a Replaces names. Exit 0 when every pair was tossed or waits,
// 1 when one was bad or left in INBOUND, 2 when the run could not start.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/options.h"
#include "intake/area_toss.h"
#include "intake/inbound_tics.h"
#include "intake/tic_areas.h"
#include "listing/area_batch.h"
#include "listing/area_scan.h"
#include "listing/entry_file.h"
#include "listing/file_changes.h"
#include "listing/inbound_files.h"
#include "platform/cp437.h"
#include "platform/dos/dos_name.h"
#include "platform/dos/dos_path.h"
#include "platform/durable/directory_lock.h"
#include "platform/durable/file_directory.h"
#include "platform/durable/temp_files.h"
#include "platform/seam/file_ops.h"
#include "platform/visible_text.h"
#include "records/area_reach.h"
#include "records/area_table.h"
#include "records/system_record.h"

namespace {

using State = TossPair::State;

constexpr int kDefaultHoldDays = 7;

// A host name or path (INBOUND's, the operator's) made visible.
std::string Shown(std::string_view host) {
  static const bool utf8 = LocaleIsUtf8();
  return VisibleText(host, TextOrigin::kHost, utf8);
}

std::string Why(int err) { return std::string(" (") + std::strerror(err) + ")"; }

void SayProblem(const std::string& text) {
  std::fprintf(stderr, "orvanto: %s\n", text.c_str());
}

// "REASON" or "REASON: detail", the detail a TIC's bytes made visible.
std::string ReasonText(const TossPair& pair) {
  std::string text = pair.reason;
  if (!pair.detail.empty()) text += ": " + VisibleText(pair.detail);
  return text;
}

// What the bad folder keeps beside a pair, for the sysop who reads it later.
std::string BadReasonFile(const TossPair& pair) {
  char when[64] = "";
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (localtime_r(&now, &local)) std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &local);
  std::string text = pair.tic->name + ": " + pair.reason;
  if (!pair.detail.empty()) text += ": " + pair.detail;
  text += "\n";
  if (pair.tic->tic) text += "File: " + pair.tic->tic->file + "\n";
  text += std::string("Moved here by orvanto --toss on ") + when + "\n";
  return text;
}

// The files a killed toss meant to remove once their listings dropped
// them: each still there as it was seen and named by no entry goes now,
// kept as the toss keeps them (a change of its own in the journal).
void RemoveReplacedLeftOver(const std::string& inbound) {
  std::vector<ReplacedFile> files;
  if (ReadReplacedRecord(inbound, files)) return;
  for (const ReplacedFile& file : files) {
    if (file.area_index < 0 || static_cast<std::size_t>(file.area_index) >= AreaTable.size())
      continue;
    const DirectoryReach reach = ReachArea(file.area_index);
    if (!reach.reached()) continue;
    const AreaListing lines = ReadAreaListing(file.area_index);
    if (!lines.present || lines.not_regular || lines.refused != ListingRefusal::kNone) continue;
    bool listed = false;
    for (const Text& entry : lines.entries)
      listed = listed || UpperDosName(EntryName(entry).view()) == file.name;
    if (listed) continue;
    MappedPath dir;
    dir.host = reach.host;
    const MappedPath path = MapNameIn(dir, file.name);
    struct stat st;
    if (path.error || file_ops::Lstat(path.host.c_str(), &st) != 0) continue;
    if (static_cast<uint64_t>(st.st_dev) != file.device ||
        static_cast<uint64_t>(st.st_ino) != file.inode)
      continue;
    FileChange change(kTossCommand.name, file.area_index + 1);
    const Text dos = AreaTable[static_cast<std::size_t>(file.area_index)].path + Text(file.name);
    const std::size_t part = change.PlanTakeAway(dos, path.host);
    change.Summary(file.name + " replaced (left by a toss that was stopped)");
    change.Write();
    // Tidying: a file back after a crash is only left over.
    if (!change.TakeAwayPart(part)) (void)SyncDirectoryOf(path.host);
    change.Finish(file.name + " replaced (left by a toss that was stopped)");
  }
  (void)RemoveReplacedRecord(inbound);  // one left is taken again by the next toss
}

struct Tally {
  int tossed = 0, replaced = 0, bad = 0, waiting = 0, left = 0;
  std::set<int> areas;
};

int TossInbound(const Options& options, const AreaChoice& choice) {
  const bool dry_run = choice.dry_run;
  // The map first: a map that cannot be used tosses nothing.
  std::string map_path = options.tic_areas, map_shown = options.tic_areas;
  if (map_path.empty()) {
    map_shown = kTicAreasFileName;
    map_path = MapDosPath(kTicAreasFileName).host;
  }
  const TicAreasReading map = ReadTicAreas(map_path, TicAreaProblemInTable);
  if (!map.ok()) {
    SayProblem(TicAreasErrorText(Shown(map_shown), *map.error) + "; nothing tossed");
    return 2;
  }
  const int hold_days =
      options.hold_days.empty() ? kDefaultHoldDays : std::atoi(options.hold_days.c_str());

  const std::string inbound = WithSlash(options.pattern);
  struct stat st;
  if (file_ops::Stat(inbound.c_str(), &st) != 0) {
    SayProblem("INBOUND " + Shown(options.pattern) + ": " + std::strerror(errno) +
               "; nothing tossed");
    return 2;
  }
  if (!S_ISDIR(st.st_mode)) {
    SayProblem("INBOUND " + Shown(options.pattern) + ": not a directory; nothing tossed");
    return 2;
  }
  const std::string bad_dir = options.bad.empty() ? inbound + "BAD" : options.bad;
  // One toss of a folder at a time: a second waits for the first, then
  // gives up aloud.
  DirectoryLock inbound_lock;
  if (!inbound_lock.Acquire(inbound, LockWaitMs())) {
    if (errno == EWOULDBLOCK)
      SayProblem("INBOUND " + Shown(options.pattern) +
                 " is being tossed by another ORVANTO; nothing tossed");
    else
      SayProblem("INBOUND " + Shown(options.pattern) + " cannot be opened" + Why(errno));
    return 2;
  }
  if (!dry_run) {
    RemoveReplacedLeftOver(inbound);
    SweepStaleTempsIfFree(bad_dir);
  }

  const int64_t now = static_cast<int64_t>(std::time(nullptr));
  const Inbound in = ReadInbound(inbound, map.map, now, hold_days);
  if (in.error != 0) {
    SayProblem("INBOUND " + Shown(options.pattern) + " cannot be read" + Why(in.error));
    return 2;
  }

  std::vector<TossPair> pairs(in.tics.size());
  std::map<int, std::vector<TossPair*>> by_area;
  for (std::size_t i = 0; i < in.tics.size(); ++i) {
    TossPair& pair = pairs[i];
    const InboundTic& tic = in.tics[i];
    pair.tic = &tic;
    if (!tic.tic) {
      pair.state = State::kBad;
      pair.reason = kTicUnreadable;
      pair.detail = tic.unreadable;
      continue;
    }
    const TicVerdict verdict = tic.pair.check.verdict;
    switch (verdict) {
      case TicVerdict::kPasses:
      case TicVerdict::kWaiting:
      case TicVerdict::kNoFile:
        pair.in_inbound = verdict == TicVerdict::kPasses;
        pair.waiting = verdict == TicVerdict::kWaiting;
        by_area[tic.pair.route->area - 1].push_back(&pair);
        break;
      case TicVerdict::kCannotRead:
        pair.state = State::kLeft;
        pair.problem = tic.name + ": " + tic.tic->file + " cannot be read" + Why(tic.pair.err) +
                       "; the pair stays in INBOUND";
        break;
      default:
        pair.state = State::kBad;
        pair.reason = TicReasonWord(verdict);
        pair.detail = tic.pair.check.detail;
        break;
    }
  }

  Tally tally;
  TossRun run;
  run.inbound = inbound;
  run.dry_run = dry_run;
  run.now = now;
  run.hold_days = hold_days;
  run.line_count = DescriptionLineCount();
  std::set<int> areas_done;
  run.tossed = [&](int index, const std::vector<TossPair*>& tossed) {
    areas_done.insert(index);
    for (const TossPair* pair : tossed) {
      std::printf("%d\ttossed\t%s\n", index + 1, pair->name.c_str());
      for (const std::string& name : pair->replaced)
        std::printf("%d\treplaced\t%s\n", index + 1, name.c_str());
      ++tally.tossed;
      tally.replaced += static_cast<int>(pair->replaced.size());
      tally.areas.insert(index);
    }
  };
  BatchRules rules;
  rules.command = kTossCommand.name;
  rules.named = true;
  rules.refuse_cd_rom = true;
  AreaBatch batch(rules, [](const AreaSkip& skip) {
    SayProblem(SkipText(skip, PathsShown::kVisible));
  });
  std::vector<int> areas;
  for (const auto& [index, unused] : by_area) areas.push_back(index);
  batch.Walk(areas, [&](BatchArea& area) {
    TossIntoArea(batch, area, by_area[area.index], run);
  });
  run.locks.clear();
  // A TIC that comes back after a crash finds its file listed and goes again.
  if (!dry_run) (void)SyncDirectoryOf(inbound + ".");

  // The pairs that are not tossed, in the order they arrived.
  for (TossPair& pair : pairs) {
    const std::string tic_name = Shown(pair.tic->name);
    switch (pair.state) {
      case State::kOpen:
        // Its area could not be reached: a pair that waits waits on.
        if (!pair.in_inbound && pair.waiting) {
          std::printf("-\twaiting\t%s\n", tic_name.c_str());
          ++tally.waiting;
        } else {
          ++tally.left;
        }
        break;
      case State::kWaiting:
        std::printf("-\twaiting\t%s\n", tic_name.c_str());
        ++tally.waiting;
        break;
      case State::kBad: {
        std::printf("-\tbad\t%s\t%s\n", tic_name.c_str(), ReasonText(pair).c_str());
        ++tally.bad;
        if (dry_run) break;
        const BadMove moved = MoveToBadFolder(inbound, pair.tic->name, pair.tic->pair.payload_name,
                                              bad_dir, BadReasonFile(pair));
        if (moved.err != 0)
          SayProblem(tic_name + " cannot be moved into " + Shown(bad_dir) + " (" + moved.failed +
                     ": " + std::strerror(moved.err) + "); it stays in INBOUND");
        break;
      }
      case State::kLeft:
        if (!pair.problem.empty()) SayProblem(Shown(pair.problem));
        ++tally.left;
        break;
      case State::kPending:
        ++tally.left;  // its area was left alone, aloud
        break;
      case State::kTossed:
        if (!pair.problem.empty()) {
          SayProblem(Shown(pair.problem));
          ++tally.left;
        }
        break;
    }
  }
  // The record of files to replace is done with once every area that
  // wrote to it has its listing in place; otherwise the next toss takes it.
  bool record_done = true;
  for (const ReplacedFile& file : run.replaced_files)
    record_done = record_done && areas_done.count(file.area_index) != 0;
  if (!dry_run && !run.replaced_files.empty() && record_done)
    (void)RemoveReplacedRecord(inbound);  // one left is taken again by the next toss

  const bool left = tally.left > 0 || batch.skipped() > 0;
  if (tally.tossed || tally.bad || left || choice.verbose) {
    const int areas_tossed = static_cast<int>(tally.areas.size());
    std::printf("%s: %d tossed into %d area%s, %d replaced, %d bad, %d waiting%s%s\n",
                kTossCommand.name, tally.tossed, areas_tossed, areas_tossed == 1 ? "" : "s",
                tally.replaced, tally.bad, tally.waiting,
                dry_run ? " (dry run: nothing written)" : "",
                left ? ", some left in INBOUND" : "");
  }
  std::fflush(stdout);
  return tally.bad > 0 || left ? 1 : 0;
}

}  // namespace

const CommandEntry kTossCommand = {
    "--toss", "INBOUND",
    "put the files that arrived by file echo, each with\n"
    "its TIC, into the areas TICAREAS.CFG routes them to",
    kTakesPattern | kFindsAreas | kTakesToss | kTakesDryRun | kTakesVerbose, TossInbound};
