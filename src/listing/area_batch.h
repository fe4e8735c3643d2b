// The one walk over the chosen areas that every command takes, the screens'
// batch sort too: each area reached once, a CD-ROM area whose disc is out
// passed over, an area the command cannot work on left alone aloud for one
// list of reasons with one text each, each directory looked at once however
// many areas share it, and the listings rewritten through the one
// transaction in groups forced to disk together, each made again from a
// fresh read while the host writes to it meanwhile. A command is what it
// does to each area it is handed.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "listing/area_scan.h"
#include "listing/rewrite/rewrite_transaction.h"
#include "platform/dos/dir_reach.h"
#include "platform/dos/dos_path.h"
#include "platform/text.h"
#include "records/area_reach.h"

class WorkProgress;

// Why an area was left alone.
enum class SkipReason {
  kUnreachable,       // its directory cannot be reached on the host
  kCdRom,             // a CD-ROM area named for a command that writes
  kNotRegularFile,    // a directory, FIFO, device or socket in the listing's place
  kTooManyEntries,    // more entries than the Listing holds
  kTooLarge,          // larger than a listing can be
  kWouldHoldTooMany,  // the command's change would take it past the Listing's room
  kBusy,              // another ORVANTO kept rewriting in its directory
  kKeptChanging,      // the host rewrote it each time it was read
  kRewrittenAfter,    // the host rewrote the old file after the new one took its
                      // name, where names cannot be swapped: the backup holds it
  kCommand,           // the command's own reason, in detail
};

struct AreaSkip {
  int area_number = 0;  // index + 1, as the operator counts areas
  SkipReason reason = SkipReason::kCommand;
  Text listing_name;       // the listing's DOS path
  DirectoryReach reach;    // kUnreachable: what stopped the way
  std::string detail;      // kCdRom: the command; kCommand: the reason (visible text)
};

// The line for standard error without "orvanto: " and its end, as the
// operator reads it: "area 3 skipped: C:\A3\SFFILES.BBS is not a regular
// file". Paths as they are (for EndProgram's report, which shows them) or
// made visible.
std::string SkipText(const AreaSkip& skip, PathsShown shown);

// How many times a listing the host keeps writing to is made again.
constexpr int kBatchRounds = kRewriteRounds;

// One area as the walk hands it on.
struct BatchArea {
  int index = 0;
  int number = 0;  // index + 1
  // Where the walk reaches areas first: the area's directory, reached, and
  // the same as a directory mapped once for the run.
  DirectoryReach reach;
  MappedPath dir;
};

struct BatchRules {
  const char* command = "";    // named where a CD-ROM area is refused
  bool named = false;          // the operator named the areas
  bool refuse_cd_rom = false;  // CD-ROM areas are not the command's: named, said
  // Every area is reached before it is handed on. Without, the command
  // goes to the listing at once, and asks Reached only where it is not
  // there.
  bool reach_first = true;
  // A CD-ROM area whose disc is out is left alone aloud as any other area
  // out of reach, not passed over (--check: nothing is taken for clean).
  bool disc_out_is_unreachable = false;
};

class AreaBatch {
 public:
  using Skipped = std::function<void(const AreaSkip&)>;
  // skipped hears of each area left alone as it is left (the command says
  // it where it says such things); progress of each area walked.
  AreaBatch(BatchRules rules, Skipped skipped, WorkProgress* progress = nullptr);
  AreaBatch(const AreaBatch&) = delete;
  AreaBatch& operator=(const AreaBatch&) = delete;
  ~AreaBatch();

  // Hands each chosen area on in turn, then puts every rewrite still
  // pending in place. An area out of reach is left alone aloud, but a
  // CD-ROM area whose disc is not in is passed over; with refuse_cd_rom a
  // CD-ROM area is passed over, aloud where named.
  void Walk(const std::vector<int>& areas, const std::function<void(BatchArea&)>& visit);

  // Leaves an area alone aloud.
  void Skip(AreaSkip skip);
  void Skip(int area_index, SkipReason reason, std::string detail = {});
  // The areas left alone so far.
  int skipped() const { return skipped_; }

  // For a walk without reach_first, where the area's listing is not there:
  // true when its directory can be reached (an area without a listing);
  // otherwise it is left alone aloud, or passed over when a CD-ROM's disc
  // is out.
  bool Reached(int area_index);

  // True when the area's directory was not looked at before in this run
  // (areas may share one). One that cannot be looked at is never taken for
  // one seen: false, with its errno in error.
  bool FirstLookAt(const BatchArea& area, int* error = nullptr);

  // Reads the area's listing into lines (ReadAreaListing, keeping
  // keep_dropped of the lines a save would drop). False, the area left
  // alone aloud, when it cannot be worked on: something not a regular file
  // in its place, too many entries, too large. A listing that is not there
  // reads as one without entries (lines.present false).
  bool ReadListing(int area_index, AreaListing& lines, std::size_t keep_dropped = 0);

  // What a command's make did with the area's listing.
  enum class Made {
    kWritten,    // the new file is written (NewListing), not yet in place
    kNothing,    // nothing to change, or nothing to write (a dry run)
    kLeftAlone,  // the area is left alone (said through Skip)
  };
  // round: 1 for the first make, more for each make again.
  using Make = std::function<Made(NewListing& written, int round)>;
  // Rewrites the area's listing: make reads it afresh and writes the new
  // file; the file goes in place with others, forced to disk together,
  // and is made again while the host writes to the listing meanwhile (in
  // the last round what it appended goes at the end, and one it rewrote is
  // left as the host left it). done is told, in area order, once the
  // area's new listing is in place or nothing had to change.
  void Rewrite(int area_index, Make make, std::function<void()> done);
  // Puts every pending rewrite in place.
  void FinishRewrites();

 private:
  struct Pending;
  void Flush();
  bool Holds(const NewListing& listing) const;
  // make, once; the new file queued, or the area finished or left alone.
  // A make again keeps the journal id of the earlier make's record.
  void MakeAndQueue(int area_index, const Make& make, std::function<void()> done, int round,
                    const std::shared_ptr<RewriteJournal>& earlier = nullptr);
  // Puts the group in place; what the host wrote to meanwhile is made again.
  void PutInPlace(std::vector<Pending>& group, int round);

  BatchRules rules_;
  Skipped skipped_to_;
  WorkProgress* progress_;
  int skipped_ = 0;
  std::set<std::pair<dev_t, ino_t>> looked_at_;
  std::vector<Pending> pending_;
  std::set<std::string> pending_names_;  // listing_host and target_host of each
  std::size_t per_sync_;
  // done, kept until the group's rewrites are all in place, by area.
  std::vector<std::pair<int, std::function<void()>>> finished_;
};
