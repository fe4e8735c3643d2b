// What a tosser does with a TIC pair whose checks passed (or whose file is
// not in INBOUND), given what the target area holds under the file's name:
// place it, list a file a killed toss placed already, or refuse it as a
// duplicate or a name taken. Pure decisions; the looks they need are the
// caller's.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "intake/tic_file.h"

// What the area holds under the pair's file name.
struct AreaNameState {
  bool listed = false;   // an entry of the listing names it
  bool present = false;  // a file of that name lies in the area's directory
  // The area's file is the very file INBOUND holds (a second name of it,
  // left by a move killed half-way), or a copy of it byte for byte that a
  // killed copy over the area's file of its name left.
  bool same_file = false;
  // The area's file's size and CRC-32, when present (measured).
  uint64_t size = 0;
  uint32_t crc = 0;
};

enum class TossKind {
  kToss,       // the file goes into the area (or is there) and is listed
  kDone,       // placed and listed already: only the TIC is left to remove
  kDuplicate,  // listed already with a file of the same content
  kNameTaken,  // the name is the area's, with other content, and nothing replaces it
  kWaiting,    // the file has not arrived: the TIC stays
  kNoFile,     // nor did it within the hold
};

// How the file gets into the area's directory.
enum class TossPlacement {
  kNone,     // it lies there already
  kNew,      // under a name that must not exist (never replacing)
  kReplace,  // over the area's file of that name
};

struct TossDecision {
  TossKind kind = TossKind::kToss;
  TossPlacement placement = TossPlacement::kNone;
  // The entry of the name is replaced by the new line (else a line is
  // added where the name is not listed yet).
  bool replace_entry = false;
  // INBOUND's name of the file is a second name of the area's: it goes.
  bool drop_inbound_name = false;
};

// Whether one of the TIC's Replaces names (DOS wildcards) is the name.
bool TicReplacesName(const TicFile& tic, const std::string& name);

// The decision for a pair of the area: in_inbound tells whether the TIC's
// file lies in INBOUND (its size and CRC checked), and waiting whether a
// pair without it still waits (else the hold ran out).
//   - the file in the area is INBOUND's own (a second name): it is listed
//     once (or it is done), INBOUND's name dropped;
//   - a file in INBOUND whose content the area lists under the name is a
//     duplicate; one the area holds unlisted with the same content goes
//     over it and is listed;
//   - a name the area lists or holds with other content is taken, unless
//     the TIC replaces it: then the file goes over it, the entry replaced;
//   - no file in INBOUND, but the area holds it with its size and CRC: a
//     toss that was killed placed it; it is listed, or done;
//   - otherwise the pair waits, or has no file.
TossDecision DecideToss(const TicFile& tic, bool in_inbound, bool waiting,
                        const AreaNameState& state);

// The reason word of a decision that makes the pair bad: "duplicate",
// "name-taken", "no-file"; "" otherwise.
const char* TossReasonWord(TossKind kind);

// The description lines a TIC gives its file: the Ldesc lines when they
// hold any text, else the Desc line; each line's control bytes made blanks
// and its trailing blanks dropped, as an archive's description is read.
// Empty when the TIC says nothing.
std::vector<std::string> TicDescriptionLines(const TicFile& tic);
