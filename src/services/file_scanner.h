// A virus scanner (or any checker) run over one file of an area: the
// operator's command line split into words without a shell, "%f" replaced
// by the file's host path as one argument, run under a time limit, its
// exit telling clean (0), a finding (1) or a failure of its own (else).
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Splits the command line on blanks; '...' or "..." keep blanks (and the
// other quote) inside one word, with no escapes. False, with the mistake
// in error, for an unended quote, an empty command, or no "%f" in it.
bool SplitScanCommand(std::string_view text, std::vector<std::string>& words, std::string& error);

struct ScanOutcome {
  // kNotStarted: the command could not be started at all (not there, not
  // executable), which no other file would change.
  enum Kind { kClean, kFound, kError, kNotStarted } kind = kError;
  // kFound: the first line the command printed; kError and kNotStarted:
  // what went wrong.
  // Raw bytes: the caller makes them visible.
  std::string detail;
};

// Runs the words (the first a program, found on PATH when it holds no
// '/') with every "%f" replaced by host_path made absolute (a relative one
// is taken from the current directory), so that it never starts with '-';
// standard input from /dev/null and its output read here, never passed on,
// in a process group of its own. The outcome is its own exit, taken when it
// ends; then, or past timeout_ms, everything left in its group is killed
// (and past the time, it too). A process that left the group is not.
ScanOutcome ScanFile(const std::vector<std::string>& words, const std::string& host_path,
                     long timeout_ms);
