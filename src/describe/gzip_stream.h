// gzip's own checks over a whole file, which libarchive's gzip filter
// leaves out (it reads past each member's trailer without comparing it):
// every member inflated to its end by zlib, its CRC-32 and length held
// against its trailer. What is unpacked is counted and dropped.
#pragma once

#include <cstdint>
#include <string>

#include "describe/archive_source.h"

// The verdict on a compressed stream read to its end.
enum class StreamVerdict {
  kWhole,
  kDamaged,     // `detail` says what is wrong
  kTooMuch,     // more than the cap unpacked
  kLate,        // the deadline passed
  kUnreadable,  // a read of the file failed
};
struct StreamCheck {
  StreamVerdict verdict = StreamVerdict::kWhole;
  std::string detail;
};

// Checks the gzip members of the open file from its start, one after
// another while the next bytes start one; what follows the last member is
// left alone, as gzip and libarchive leave it. More than cap bytes
// unpacked in all stops the check.
StreamCheck CheckGzipMembers(int fd, uint64_t cap, ReaderClock::time_point deadline);
