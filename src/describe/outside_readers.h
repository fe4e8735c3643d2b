// The Unarchiver's command-line tools, lsar and unar, as the archive reader
// runs them for the formats libarchive does not read (ARJ, ARC and PAK,
// ZOO, ...). The reader's environment is empty, so they are looked for on
// a fixed path, /usr/bin then /bin, where the distribution puts them; each
// is started with an argument vector (no shell), the archive as its
// standard input, which it opens by the name /dev/stdin.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "describe/archive_source.h"

struct OutsideTools {
  std::string lsar, unar;  // full paths; "" when not installed
  bool found() const { return !lsar.empty() && !unar.empty(); }
};
const OutsideTools& FindOutsideTools();

struct ToolRun {
  bool started = false;
  bool in_time = true;      // false: killed at the deadline
  bool overflowed = false;  // false: killed for writing more than it may
  int status = -1;          // its exit code; -1 when a signal ended it
  std::string output;
};

// Runs program with args (after argv[0]) on the archive open as archive_fd,
// reading at most max_output bytes of its standard output (and of its
// standard error too, with errors_too; otherwise that goes nowhere). It has
// no other descriptor and no environment, and it is killed at the deadline
// or when it writes more than max_output bytes.
ToolRun RunTool(const std::string& program, const std::vector<std::string>& args, int archive_fd,
                ReaderClock::time_point deadline, std::size_t max_output, bool errors_too);
