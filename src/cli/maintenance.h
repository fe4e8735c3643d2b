// The maintenance commands of the command line, each the work of a key of
// the file list done without questions: --catalog (F8), --resize (F1),
// --purge-offline (the missing-file half of CTRL-U) and --sort (the batch
// sort). Each prints one line per change, "AREA<TAB>WHAT<TAB>ENTRY", and a
// summary line after changes or areas left alone (always, when verbose): a
// run with nothing to do prints nothing, as cron wants it. A dry run prints
// the same and writes nothing. Every rewrite holds the directory lock and
// takes the no-loss path of the batch sort.
#pragma once

#include <vector>

// The areas a command works on: indexes from 0, and whether the operator
// named them (a named area the command cannot work on is refused aloud).
struct AreaChoice {
  std::vector<int> areas;
  bool named = false;
  bool dry_run = false;
  bool verbose = false;
};

// Each answers the exit status: 0, or 1 when an area was left alone (busy,
// refused, its listing full, or its directory out of reach; a CD-ROM area
// whose disc is not there is passed over).
int SortAreas(const AreaChoice& choice);
int CatalogAreas(const AreaChoice& choice);
int ResizeAreas(const AreaChoice& choice);
int PurgeOfflineAreas(const AreaChoice& choice);
