// One area's part of a toss, done on the one area batch: the pairs bound
// for the area measured against its listing and directory and decided,
// their files placed, and the listing rewritten through the batch with
// their entry lines and without the entries their Replaces remove; once it
// is in place the replaced files and then the TICs go. The order keeps
// every payload whole and never lists a file that is not there: the file
// placed and forced to disk, the listing in place, the replaced files
// removed, the TIC removed. Each of those file operations is a part of the
// area's one record in the journal, with its listing's rewrite, written
// before the first file moves; what a toss removes is kept (the TICs in
// INBOUND's kept folder), so that an undo puts each pair back whole. A
// toss killed anywhere leaves each pair where the next one finishes it
// (DecideToss).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "intake/inbound_tics.h"
#include "intake/toss_plan.h"
#include "listing/area_batch.h"
#include "listing/inbound_files.h"
#include "platform/durable/directory_lock.h"
#include "platform/text.h"

struct TossPair {
  const InboundTic* tic = nullptr;  // read, its route found
  bool in_inbound = false;  // its file lies in INBOUND and passed the checks
  bool waiting = false;     // without its file, it still waits

  enum class State {
    kOpen,     // not decided yet
    kPending,  // decided to be tossed (or done): waits for the listing
    kTossed,   // listed with its file, its TIC removed (in a dry run: would be)
    kWaiting,  // stays in INBOUND for its file
    kBad,      // for the bad folder, with reason and detail
    kLeft,     // left in INBOUND by a fault of this run (problem says which)
  };
  State state = State::kOpen;
  TossDecision decision;
  std::string name;  // the file's name in the area, upper case
  const char* reason = "";
  std::string detail;
  std::string problem;  // for kLeft, when the area's own reason does not say it
  // For a pair to be listed: its entry line, and what its Replaces removed
  // in the last make of the listing.
  Text line;
  std::vector<std::string> replaced;
};

struct TossRun {
  std::string inbound;  // INBOUND's host path, with its slash
  bool dry_run = false;
  int64_t now = 0;
  int hold_days = 7;
  int line_count = 4;  // the system's description line count
  // INBOUND's names of the files this run moved away (or would have).
  std::set<std::string> consumed;
  // The files Replaces remove, as written down before their listings change.
  std::vector<ReplacedFile> replaced_files;
  // Each area's directory lock, held from the placing until the listing is
  // in place.
  std::map<int, DirectoryLock> locks;
  // Told, in area order, once an area's pairs are tossed.
  std::function<void(int area_index, const std::vector<TossPair*>& tossed)> tossed;
};

// Decides and places the pairs (in their order) bound for the area, and
// asks the batch to rewrite its listing. A pair whose file cannot be
// measured or moved is kLeft with its problem; an area the batch leaves
// alone leaves its pairs kOpen or kPending (the batch says why).
void TossIntoArea(AreaBatch& batch, const BatchArea& area, const std::vector<TossPair*>& pairs,
                  TossRun& run);
