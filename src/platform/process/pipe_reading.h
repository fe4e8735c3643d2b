// Reading what a child process writes to a pipe, up to a deadline: the
// archive reader's answer, the tools it runs, the operator's scanner.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <string>

enum class PipeEnd {
  kClosed,    // every writer has closed its end
  kTimedOut,  // the deadline passed first
  kFull,      // the next bytes would pass the limit (with stop_at_limit)
  kFailed,    // the wait for the pipe failed
  kExited,    // (ReadPipeUntilExit) the child has ended
};

// Appends what arrives on fd to out until one of the ends above. With
// stop_at_limit, reading stops before out would hold more than limit
// bytes; without it, only the first limit bytes are kept and the rest is
// read and dropped, so that the writer is never held up.
PipeEnd ReadPipeUntil(int fd, std::chrono::steady_clock::time_point deadline, std::size_t limit,
                      bool stop_at_limit, std::string& out);

// As ReadPipeUntil, except that the end that counts is the exit of child (a
// child of the caller, not yet reaped), so that a process it started that
// keeps the pipe open holds nothing up: kExited once it has ended and what
// was in the pipe then has been read. The child is left unreaped, so that
// its pid, and the id of a process group it leads, stay its own until the
// caller reaps it. The pipe's end before the exit is waited past.
PipeEnd ReadPipeUntilExit(int fd, pid_t child, std::chrono::steady_clock::time_point deadline,
                          std::size_t limit, bool stop_at_limit, std::string& out);
