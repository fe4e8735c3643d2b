// The commands that rewrite listings as transforms on the one area batch:
// what a command makes of one area's listing, and the run that hands it
// each chosen area, rewrites the listing through the one transaction and
// prints the changes, "AREA<TAB>WHAT<TAB>ENTRY[<TAB>detail]", once the new
// listing is in place. (RunOnAreas lives with the maintenance commands.)
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "cli/command.h"
#include "listing/area_scan.h"
#include "platform/dos/dos_path.h"
#include "platform/text.h"

struct Change {
  const char* what;
  std::string entry;
  std::string detail = {};  // after a TAB, when there is one
  // False for a line that reports without changing the listing (a record
  // an import could not use): a make of nothing but such lines writes none.
  bool writes = true;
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
  std::map<std::string, int> lines;  // the lines printed, by their WHAT
};

// Runs the transform on each chosen area through the one area batch: the
// new listing goes in place with the others, and is made again from a
// fresh read while the host writes to it meanwhile. An area's changes are
// printed once its listing is in place (a dry run: once they are known).
// Without tally the summary line is printed (after changes or areas left
// alone, or always when verbose) and the exit status is 0, or 1 with an
// area left alone; with it the caller is handed the counts and says them.
// summary_from: where the lines came from, for the journal's summary
// ("2 entries added from FILES.BBS").
int RunOnAreas(const char* command, const AreaChoice& choice, bool refuse_cd_rom,
               const Transform& transform, Tally* tally = nullptr,
               const std::string& summary_from = {});
