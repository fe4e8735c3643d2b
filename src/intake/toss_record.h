// The journal's record of a toss into one area: the parts that place each
// pair's file (the old file a same-name replacement takes kept first, a
// copy's source kept), the files the listing's Replaces take, planned again
// by each make of the listing, and what the history says of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "intake/area_toss.h"
#include "listing/file_changes.h"
#include "listing/inbound_files.h"
#include "platform/durable/file_moves.h"
#include "platform/text.h"

// A file of the area as the scan found it, for a removal later.
struct AreaFileSeen {
  std::string host_name;
  uint64_t device = 0, inode = 0;
};

constexpr std::size_t kNoPart = FileChange::kNoPlan;


// A pair decided to be listed, and the parts of the journal's record that
// place its file (the old file a same-name replacement keeps first) and
// take its TIC.
struct Placing {
  TossPair* pair = nullptr;
  std::string target;  // its host path in the area
  uint64_t size = 0;
  std::size_t place = kNoPart, keep_old = kNoPart, tic = kNoPart;
};

// What a toss's record shares between its placing and its listing's
// makes: the parts planned before the listing (the replaced files are
// planned afresh by each make, from there on) and the listing's part.
struct TossJournal {
  std::shared_ptr<FileChange> change;
  std::size_t planned = 0;
  std::size_t listing_part = kNoPart;
  std::map<std::string, std::size_t> replaced_parts;  // by name
  std::vector<std::string> tossed, replaced;
};

// What the history says of an area's toss: "FOO.ZIP tossed from
// /srv/fido/inbound, OLD.ZIP replaced".
std::string TossSummary(const TossJournal& journal, const std::string& inbound);

// Puts a pair's file in place as its record's parts say (without a record,
// change is null and the file is moved as it always was).
MoveResult Place(const Placing& placing, FileChange* change, const std::string& from);

// The part that takes away the replaced file of that name; kNoPart for none.
std::size_t ReplacedPart(const TossJournal* journal, const std::string& name);

// The files the listing's Replaces take, as parts of the toss's record
// (planned again by each make of the listing): each that is still the
// file the scan saw.
void PlanReplaced(TossJournal& journal, const std::vector<ReplacedFile>& removals,
                  const std::map<std::string, AreaFileSeen>& seen, const std::string& dir,
                  const Text& area_path, const std::vector<TossPair*>& pending,
                  const std::string& inbound);
