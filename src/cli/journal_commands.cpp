// The journal's commands: --history, one line per change ORVANTO made
// ("ID<TAB>YYYY-MM-DD HH:MM:SS<TAB>WHAT<TAB>AREA<TAB>SUMMARY", newest last),
// which only reads; and --undo ID, which reverses one change through the
// one area batch, as a change of its own, or names what stops it.
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/options.h"
#include "journal/journal_file.h"
#include "journal/journal_text.h"
#include "journal/kept_files.h"
#include "journal/record_checks.h"
#include "listing/area_batch.h"
#include "listing/area_scan.h"
#include "listing/listing_journal.h"
#include "listing/undo_change.h"
#include "platform/runtime_stop.h"
#include "records/area_table.h"

namespace {

std::string TimeText(int64_t seconds) {
  const time_t t = static_cast<time_t>(seconds);
  struct tm local {};
  localtime_r(&t, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

// The first second of the day DAYS-1 days before today.
int64_t DaysBack(int days) {
  const time_t now = time(nullptr);
  struct tm local {};
  localtime_r(&now, &local);
  local.tm_hour = local.tm_min = local.tm_sec = 0;
  // The day may fall to zero or below; mktime carries it into the month before. With DAYS 3 on 1
  // March the day becomes -1, which is 27 February in a common year, so the span is 27 and 28
  // February and 1 March.
  local.tm_mday -= days - 1;
  // Lets mktime work out whether daylight saving holds on that day. Today's flag would put the
  // result an hour off midnight when the clocks changed in between.
  local.tm_isdst = -1;
  return static_cast<int64_t>(mktime(&local));
}

int ShowHistory(const Options& options, const AreaChoice& choice) {
  JournalContents journal;
  if (Errno e = ReadJournal(journal, true))
    RunTimeStop(FromErrno(e), "cannot read", kJournalName, AbsoluteHostPath(kJournalName));
  int64_t since = 0;
  // std::stoi throws on text that is no number, so the option has to hold one by now. Without the
  // option since stays 0, the start of 1970.
  if (!options.since_days.empty()) since = DaysBack(std::stoi(options.since_days));
  std::set<int> areas;
  // The choice counts areas from 0, the journal from 1: index 4 is looked for as area 5.
  for (int index : choice.areas) areas.insert(index + 1);
  std::string out;
  for (const JournalRecord& r : journal.records) {
    if (r.state == RecordState::kNotDone || r.time < since) continue;
    if (choice.named) {
      const std::vector<int> touched = r.Areas();
      // One area in common is enough. none_of is true of an empty list, so a change that touched
      // no area is left out as soon as areas are named, and shown when none are.
      if (std::none_of(touched.begin(), touched.end(), [&](int a) { return areas.count(a) != 0; }))
        continue;
    }
    std::string summary = r.summary;
    if (r.state == RecordState::kPending) summary += " (being made)";
    if (r.state == RecordState::kPartly && r.judged) summary += " (partly: its run ended before the rest)";
    out += std::to_string(r.id) + "\t" + TimeText(r.time) + "\t" + VisibleText(r.what) + "\t" +
           std::to_string(r.area) + "\t" + VisibleText(summary) + "\n";
  }
  std::fputs(out.c_str(), stdout);
  std::fflush(stdout);
  return 0;
}

// One row of the undo's report. what points at a string literal and is never freed; entry is a
// copy, because the listing lines it was cut from may be gone by the time Print runs.
struct Shown {
  int area;
  const char* what;
  std::string entry;
};

// What a listing's undo does, line by line, from the change it makes.
void ShowLines(std::vector<Shown>& shown, int area, const Text& listing, const LineChanges& c) {
  // A new order gives one row for the whole listing, under its file name, not one for each entry
  // moved.
  if (!c.order.empty()) shown.push_back({area, "reordered", listing.str()});
  for (const auto& a : c.added) shown.push_back({area, "put-back", std::string(EntryKey(a.text))});
  for (const auto& r : c.removed) shown.push_back({area, "taken-out", std::string(EntryKey(r.text))});
  for (const auto& ch : c.changed) shown.push_back({area, "restored", ch.key});
}

void ShowFiles(std::vector<Shown>& shown, const std::vector<FilePart>& files) {
  for (const FilePart& f : files) {
    // The first test that holds decides: a file marked kept is shown as kept even when it comes
    // from the kept folder.
    const char* what = f.kind == FilePart::Kind::kErase ? "erased"
                       : f.kept                          ? "kept"
                       : InKeptFolder(f.from)        ? "file-back"
                                                         : "moved-back";
    shown.push_back({f.area, what, f.kept || f.kind == FilePart::Kind::kErase ? f.name : f.to_name});
  }
}

void Print(const std::vector<Shown>& shown) {
  for (const Shown& s : shown)
    std::printf("%d\t%s\t%s\n", s.area, s.what, VisibleText(s.entry).c_str());
}

// The order is fixed: plan, rewrite the listings through the batch, move the files, settle the
// journal record, report. A dry run leaves after comparing lines in memory. The answer is 2 for an
// argument that is no change number, 1 when the plan is refused or the undo is only partial, 0
// otherwise.
int UndoOne(const Options& options, const AreaChoice& choice) {
  int64_t id = 0;
  if (!ParseInt(options.pattern, id) || id < 1) {
    std::fprintf(stderr,
                 "orvanto: option '--undo' takes the number of a change (--history shows them), "
                 "not '%s'\nTry 'orvanto --help' for more information.\n",
                 VisibleText(options.pattern).c_str());
    return 2;
  }
  UndoPlan plan;
  std::vector<std::string> why;
  if (PlanUndo(id, plan, why, choice.dry_run) != UndoStart::kPlanned) {
    for (const std::string& line : why) std::fprintf(stderr, "orvanto: %s\n", line.c_str());
    return 1;
  }
  std::vector<Shown> shown;
  std::set<int> areas_changed;
  if (choice.dry_run) {
    // Goes through the same UndoListingLines and DiffLines as the real run, fed with the listing
    // as it is now, so the rows foretell what the undo would do.
    for (const UndoListing& listing : plan.listings) {
      AreaListing now = ReadAreaListing(listing.area_index);
      std::vector<std::string_view> views;
      for (const Text& line : now.entries) views.push_back(line.view());
      std::vector<std::string> lines;
      std::vector<std::string> unused;
      UndoListingLines(plan, listing, views, lines, unused);
      std::vector<std::string_view> after(lines.begin(), lines.end());
      ShowLines(shown, listing.area_index + 1, ListingFileName(listing.area_index),
                DiffLines(views, after, EntryKey));
    }
    ShowFiles(shown, plan.files);
    Print(shown);
    std::printf("--undo: %zu change%s (dry run: nothing written)\n", shown.size(),
                shown.size() == 1 ? "" : "s");
    return 0;
  }
  BatchRules rules;
  rules.command = kUndoCommand.name;
  rules.named = true;
  AreaBatch batch(rules, [](const AreaSkip& skip) {
    std::fprintf(stderr, "orvanto: %s\n", SkipText(skip, PathsShown::kVisible).c_str());
  });
  std::vector<int> indexes;
  for (const UndoListing& listing : plan.listings) indexes.push_back(listing.area_index);
  // unique drops only neighbours that are equal, hence the sort: 4, 2, 4 becomes 2, 4. Each area
  // is then walked once, and the loop inside finds all its listings.
  std::sort(indexes.begin(), indexes.end());
  indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
  // The undo's listing part of each area, made (and made again) by the batch.
  std::map<int, std::size_t> part_of;
  // Reasons already reported, by area, since the batch may call make again and would repeat them.
  std::set<std::pair<int, std::string>> said;
  batch.Walk(indexes, [&](BatchArea& area) {
    const int index = area.index;
    for (const UndoListing& listing : plan.listings) {
      if (listing.area_index != index) continue;
      auto make = [&, index](NewListing& written, int) {
        AreaListing lines;
        // The listing is read afresh at each try, so the undo is worked out on what it holds at
        // that moment.
        if (!batch.ReadListing(index, lines) || !lines.present) return AreaBatch::Made::kLeftAlone;
        std::vector<std::string> why_now;
        std::vector<std::string_view> now;
        for (const Text& line : lines.entries) now.push_back(line.view());
        std::vector<std::string> undone;
        if (!SameListingFile(index, listing.host)) why_now.push_back("its listing is another file now");
        if (why_now.empty()) UndoListingLines(plan, listing, now, undone, why_now);
        if (!why_now.empty()) {
          for (const std::string& line : why_now)
            if (said.emplace(index, line).second)
              batch.Skip(index, SkipReason::kCommand, "changed meanwhile, the undo leaves it: " + line);
          return AreaBatch::Made::kLeftAlone;
        }
        std::vector<std::string_view> after(undone.begin(), undone.end());
        // Lines are compared by content; when the undo would leave the listing as it is, nothing
        // is written and the record gets no part for it.
        if (after == now) return AreaBatch::Made::kNothing;
        ListingTable table;
        for (const std::string& line : undone)
          if (!table.Append(Text(line))) {
            batch.Skip(index, SkipReason::kWouldHoldTooMany);
            return AreaBatch::Made::kLeftAlone;
          }
        const FileArea& a = AreaTable[static_cast<std::size_t>(index)];
        written = WriteNewListing(ListingFileName(index), a.path + "SFFILES.BAK", lines.header, &table);
        written.read_as = lines.read_as;
        // Leaves before the record is touched, so a busy try adds no part to it.
        if (written.busy) return AreaBatch::Made::kWritten;
        // emplace keeps an entry that is already there. The first try takes the next free place,
        // say 0, and appends a part; a second try finds 0 again and overwrites that part, so
        // repeated tries do not record the area twice.
        auto [it, fresh] = part_of.emplace(index, plan.record->listings.size());
        if (fresh) plan.record->listings.emplace_back();
        ListingPart& part = plan.record->listings[it->second];
        part.area = index + 1;
        part.changes = DiffLines(now, after, EntryKey);
        JournalRewritePart(written, plan.record, it->second);
        return AreaBatch::Made::kWritten;
      };
      batch.Rewrite(index, make, [&, index] {
        auto it = part_of.find(index);
        if (it == part_of.end()) return;
        areas_changed.insert(index);
        ShowLines(shown, index + 1, ListingFileName(index), plan.record->listings[it->second].changes);
      });
    }
  });
  // One skipped area is enough to keep the files where they are; the undo then counts as partial
  // and exits with 1.
  bool whole = batch.skipped() == 0;
  std::string failure;
  if (whole && !plan.files.empty()) {
    // The record says what the files will do before the first moves.
    std::vector<JournalRecord*> records{plan.record.get()};
    if (JournalFailure failed = WriteRecords(records)) StopJournal(failed);
    whole = UndoFiles(plan, failure);
    ShowFiles(shown, plan.files);
  }
  if (plan.record->id != 0) {
    JudgeRecord(*plan.record);
    std::vector<JournalRecord*> records{plan.record.get()};
    if (JournalFailure failed = SettleRecords(records)) StopJournal(failed);
  }
  Print(shown);
  if (!failure.empty()) std::fprintf(stderr, "orvanto: change %lld: %s\n", static_cast<long long>(id), failure.c_str());
  // A full run reads like "--undo: change 12 undone: 3 changes, change 13", the last number being
  // the undo's own.
  std::printf("--undo: change %lld %s: %zu change%s", static_cast<long long>(id),
              whole ? "undone" : "only partly undone", shown.size(), shown.size() == 1 ? "" : "s");
  if (plan.record->id != 0) std::printf(", change %lld", static_cast<long long>(plan.record->id));
  std::printf("\n");
  std::fflush(stdout);
  return whole ? 0 : 1;
}

}  // namespace

const CommandEntry kHistoryCommand = {
    "--history", "[AREA...]",
    "one line per change ORVANTO made, newest last:\n"
    "its number, time, key or command, area and what\n"
    "changed (only those touching the areas named)",
    kTakesAreas | kTakesSince | kReadsOnly | kNeedsNoReach, ShowHistory};
// kTakesPattern goes with ID: UndoOne finds it as text in options.pattern and turns it into a
// number itself.
const CommandEntry kUndoCommand = {
    "--undo", "ID",
    "undo change ID where all it touched is still as\n"
    "it left it, or name the later change to undo\n"
    "first; the undo is a change of its own",
    kTakesPattern | kTakesDryRun | kFindsAreas, UndoOne};
