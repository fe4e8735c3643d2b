// The checks a TIC and its file pass before the file may go into an area,
// in the order a tosser makes them, each failure with its own reason word.
// Each check is a pure decision; CheckTicPair makes them all, with the looks
// into INBOUND (through the file seam) that they need.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "intake/tic_areas.h"
#include "intake/tic_file.h"

enum class TicVerdict {
  kPasses,
  kUnknownArea,   // the map has no route for the tag
  kBadPassword,   // the route gives a password the TIC's Pw does not match
  kNot83,         // File is no name an area can hold
  kWaiting,       // the file has not arrived yet: the TIC stays in INBOUND
  kNoFile,        // nor did it within the hold
  kSizeMismatch,  // Size is not the file's size
  kCrcMismatch,   // Crc is not the file's CRC-32
  kCannotRead,    // the file is there but cannot be read now: a fault of
                  // this run, not of the pair, which stays where it is
};

// "unknown-area", "bad-password", "not-8.3", "waiting", "no-file",
// "size-mismatch", "crc-mismatch", "cannot-read"; "" for kPasses.
const char* TicReasonWord(TicVerdict verdict);

struct TicCheck {
  TicVerdict verdict = TicVerdict::kPasses;
  // What the reason says more, for "REASON: detail", or "": the tag, the
  // name, the two sizes or CRCs. It may quote the TIC's values as they are
  // (make them visible); a password is never quoted.
  std::string detail;
  bool passes() const { return verdict == TicVerdict::kPasses; }
};

// The checks that need only the TIC and the map, in order: the tag has a
// route; the route's password, when it gives one, equals Pw in any letter
// case (a TIC without Pw fails it); File is a DOS 8.3 name (no path, no
// drive, no control byte) that an area may hold (not its listing's own).
// route (when given) receives the tag's route once it is found.
TicCheck CheckTicRoute(const TicFile& tic, const TicAreaMap& map,
                       const TicAreaRoute** route = nullptr);

// Whether a pair whose file is missing waits: until the TIC (received at
// tic_time, in seconds like now) is hold_days days old, then no-file.
TicVerdict CheckTicArrival(bool file_present, int64_t tic_time, int64_t now, int hold_days);

// The file's size against Size (passes when the TIC gives none).
TicCheck CheckTicSize(const TicFile& tic, uint64_t file_size);
// The file's CRC-32 against Crc.
TicCheck CheckTicCrc(const TicFile& tic, uint32_t file_crc);

// The spelling of the TIC's file among the names of INBOUND (PickSpelling:
// the exact one, else any letter case); the TIC's own name is never its
// file. Null when none.
const std::string* FindTicPayload(const TicFile& tic, const std::vector<std::string>& inbound_names,
                                  const std::string& tic_name);

struct TicPairCheck {
  TicCheck check;
  const TicAreaRoute* route = nullptr;  // into the map, once the area is known
  // The file's name in INBOUND, "" when it is not there. For a pair refused
  // by CheckTicRoute the name found, before anything is opened (so it may be
  // no regular file).
  std::string payload_name;
  uint64_t size = 0;  // the file's size and CRC-32, as far as measured
  uint32_t crc = 0;
  int err = 0;  // the errno for kCannotRead
};

// Every check in order, the first failure deciding. The file is looked
// up among inbound_names (the names of the directory inbound_dir, read by
// the caller; tic_name the TIC's own), opened once under the link rule of
// an area's files, and measured and summed through that one descriptor.
// A name that is no regular file (a directory, a FIFO) or that is gone by
// the time it is opened is no file of the pair. A file that changes size
// while it is summed, or cannot be opened or read, is kCannotRead.
TicPairCheck CheckTicPair(const TicFile& tic, const TicAreaMap& map, const std::string& inbound_dir,
                          const std::vector<std::string>& inbound_names,
                          const std::string& tic_name, int64_t tic_time, int64_t now,
                          int hold_days);
