// One record of the journal: a change ORVANTO made, with every part of it
// (listings rewritten, files renamed, copied or erased, lines appended,
// entries a later save takes out), and the one line of text it is written
// as. These lines are on disk in every board's journal: what a field is
// called and how it is written must not change.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "journal/line_changes.h"

// A file as the journal knows it: where it is and what it holds.
struct JournalFile {
  uint64_t device = 0, inode = 0;
  int64_t size = 0;
  int64_t modified_ns = 0;
  uint64_t hash = 0;  // of its bytes, where known
  bool known() const { return inode != 0; }
};

// A listing rewritten: the file it replaced (host, as a link leads) and the
// change from the entry lines read to those written. now is the new file
// as written (its size and hash before any line carried into it); unknown
// until the new file is made.
struct ListingPart {
  int area = 0;         // as the operator counts areas; 0: none
  std::string listing;  // its DOS path
  std::string host;     // absolute
  JournalFile was, now;
  LineChanges changes;
};

// A file renamed (on its own file system: a move, or into a kept folder),
// copied to another file system, or erased for good.
struct FilePart {
  enum class Kind : uint8_t { kRename, kCopy, kErase };
  Kind kind = Kind::kRename;
  int area = 0;
  std::string name;     // its DOS path where it was
  std::string from, to;  // absolute host paths (no `to` for an erase)
  std::string to_name;  // its DOS path where it went; empty for a kept folder
  bool kept = false;    // `to` lies in a kept folder
  JournalFile file;    // as it was before
};

// A line appended to a listing (a move's line in its target's listing).
struct AppendPart {
  int area = 0;
  std::string listing, host, line;
};

// An entry the screens took out of their open listing with its file (D,
// M), which the area's next save leaves out: an undo puts it back after
// the line before it (first, without one) where no entry of its key is
// there.
struct EntryPart {
  int area = 0;
  std::string listing, host, line;
  bool first = false;
  std::string after;
};

enum class RecordState : uint8_t {
  kPending,  // written; its outcome not (yet) known
  kDone,
  kNotDone,  // nothing of it happened
  kPartly,   // some of its parts happened (part_done says which)
};

struct JournalRecord {
  int64_t id = 0;
  int64_t time = 0;  // seconds since the epoch
  std::string what;  // the key or command: "D", "ALT-M", "save", "--sort"
  int area = 0;
  std::string summary;
  int64_t undoes = 0;  // the change this one undid
  std::vector<ListingPart> listings;
  std::vector<FilePart> files;
  std::vector<AppendPart> appends;
  std::vector<EntryPart> entries;
  // From its outcome (or a check against the files).
  RecordState state = RecordState::kPending;
  // For kPartly: one flag per part, listings, then files, then appends.
  std::vector<bool> part_done;
  bool judged = false;  // its outcome was told by a later run, from the files

  std::size_t parts() const { return listings.size() + files.size() + appends.size(); }
  // False when a file of it was erased for good.
  bool CanBeUndone() const;
  // Whether part i (as part_done counts) happened: all of a done record's,
  // none of a pending or not-done one's.
  bool PartDone(std::size_t i) const;
  // The areas it touched, its own first.
  std::vector<int> Areas() const;
};

// The record as one line (no line end).
std::string EncodeRecord(const JournalRecord& record);
// A record's line back; false for a line that is none (damaged, cut short).
bool DecodeRecord(std::string_view line, JournalRecord& record);
// Only the fields --history shows (id, time, what, area, summary, the
// parts' areas), for a quick reading of many.
bool DecodeRecordHead(std::string_view line, JournalRecord& record);

// The line that tells a record's outcome: "<id>\tdone", with the parts
// that happened for kPartly, "judged" when a later run told it, and the
// summary where the change turned out otherwise than it was written.
std::string EncodeOutcome(const JournalRecord& record, const std::string& summary = {});
// An outcome line: the id, and its state, parts, judged and summary into
// record (which must be that record). False for a line that is none.
bool DecodeOutcomeId(std::string_view line, int64_t& id);
bool ApplyOutcome(std::string_view line, JournalRecord& record);
