// Undoing one change of the journal: each part of it reversed only where
// it is still as the change left it, checked against the listings and the
// files as they are now before anything is done, with the later change
// that touched a part named where one is not (it can be undone first).
// Removed lines go back after the line that stood before them, added ones
// are taken out, changed ones get their old text, a new order the old one;
// every other line (the host's appends among them) stays. A file kept by
// an erase comes back under its name, a moved one moves back, a copy is
// taken away into its kept folder. The undo is itself a change of the
// journal, so that undoing it does the change again.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "journal/journal_file.h"
#include "journal/journal_record.h"

// One listing the undo rewrites, with what it takes from the change.
struct UndoListing {
  int area_index = -1;
  std::string host;  // the listing's file, as the change found it
  const ListingPart* part = nullptr;       // the rewrite reversed
  std::vector<const AppendPart*> appends;  // lines the change appended: taken out
  std::vector<const EntryPart*> entries;   // entries it took: put back where missing
};

struct UndoPlan {
  JournalContents journal;  // what the journal holds (the records planned from)
  const JournalRecord* change = nullptr;
  std::vector<UndoListing> listings;
  // The reverse of each file part of the change that happened, the
  // last part's first.
  std::vector<FilePart> files;
  // The undo's own record, its listing parts made as the listings are.
  std::shared_ptr<JournalRecord> record;
  // What the renames within a directory do to its record of long names:
  // an undo of --rename-long takes each pair out once its file has its
  // long name back, an undo of that undo puts it in before the rename.
  enum class LongNames : uint8_t { kAsThey, kForget, kRemember };
  LongNames long_names = LongNames::kAsThey;
};

// The key the journal knows --rename-long's changes by.
inline constexpr char kRenameLongWhat[] = "--rename-long";

enum class UndoStart {
  kPlanned,
  kJournalOff,    // ORVANTO_JOURNAL=0
  kNoSuchChange,  // never recorded, or pruned
  kNotDone,       // its run ended before any of it happened
  kCannotUndo,    // a file of it was erased for good
  kRefused,       // a part is no longer as it left it: why names each
};

// Plans the undo of change id: reads the journal and every listing and
// file the change touched. why holds the operator's lines for anything but
// kPlanned ("FOO.ZIP in area 3's listing was changed since by change 14
// (undo that first)").
// A dry run makes no kept folder.
UndoStart PlanUndo(int64_t id, UndoPlan& plan, std::vector<std::string>& why, bool dry_run);

// The lines the undo gives a listing that holds `now` (its entry lines):
// false, with why, where one the change touched is no longer as it left
// it.
bool UndoListingLines(const UndoPlan& plan, const UndoListing& listing,
                      const std::vector<std::string_view>& now, std::vector<std::string>& lines,
                      std::vector<std::string>& why);

// Whether the area's listing is, as the drives map it now, the file the
// change was made to.
bool SameListingFile(int area_index, const std::string& host);

// Renames the files back (or takes a copy away) as planned, once the
// listings are done. false, with the operator's line, at the first that
// fails: those after it are left as they are.
bool UndoFiles(const UndoPlan& plan, std::string& failure);
