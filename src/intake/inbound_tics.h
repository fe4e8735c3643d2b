// The TIC files waiting in a mailer's inbound directory: every regular file
// whose name ends in .TIC (any letter case), oldest first, each read and
// its pair checked against the area map.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "intake/tic_areas.h"
#include "intake/tic_checks.h"
#include "intake/tic_file.h"

struct InboundTic {
  std::string name;     // the TIC's name in INBOUND, as spelled there
  int64_t time = 0;     // when it arrived (its modification time, seconds)
  int64_t time_ns = 0;  // the same to the nanosecond, for the order
  std::optional<TicFile> tic;  // null: the TIC is unreadable
  std::string unreadable;      // why not, for "unreadable: <detail>"
  TicPairCheck pair;           // the checks of the pair, when it was read
};

struct Inbound {
  int error = 0;  // 0, or the errno of a directory that could not be read
  std::vector<std::string> names;  // every name INBOUND held as it was read
  std::vector<InboundTic> tics;    // oldest first, then by name
};

// Whether a name is a TIC's: it ends in ".TIC" in any letter case.
bool IsTicName(const std::string& name);

// Reads INBOUND (a host directory, with or without its slash): its names,
// and every TIC among its regular files in order. Each is read (a file that
// cannot be read, over 64 KiB or with a NUL is unreadable) and, once read,
// checked (CheckTicPair) with now and hold_days.
Inbound ReadInbound(const std::string& inbound_dir, const TicAreaMap& map, int64_t now,
                    int hold_days);

// INBOUND's host path with its closing slash ("" stays "").
std::string WithSlash(const std::string& dir);
